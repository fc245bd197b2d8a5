#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>

// The LiveKit-compatible room server (livekit/livekit_peer.js) on a loopback
// port, for as long as this object lives. It checks tokens signed with the
// stand-in's development key pair.
class LivekitPeerProcess {
public:
    static constexpr auto apiKey = "devkey";
    static constexpr auto apiSecret = "secret";

    LivekitPeerProcess() = default;
    ~LivekitPeerProcess();
    LivekitPeerProcess(const LivekitPeerProcess &) = delete;
    LivekitPeerProcess &operator=(const LivekitPeerProcess &) = delete;

    // Starts node and waits for the port; false with errorText() set otherwise.
    bool start();
    QString errorText() const { return m_error; }
    // The address a room client connects to ("ws://127.0.0.1:<port>").
    QString url() const;

    // A token for that user in that room, signed as the stand-in signs them.
    static QString token(const QString &identity, const QString &name, const QString &room);

    void endRoom(const QString &room);
    // A participant without media of its own joins or leaves the room.
    void addParticipant(const QString &room, const QString &identity, const QString &name);
    void removeParticipant(const QString &room, const QString &identity);
    // Every join of that user is refused as a bad token is, until admitted again.
    void refuse(const QString &identity);
    void admit(const QString &identity);

    // The server's reports so far under that key ("joined", "left",
    // "published", "muted", "forwarding", "ended", "error"), oldest first.
    QList<QJsonValue> reports(const QString &key);

private:
    void command(const QJsonObject &order);
    void readLines();

    QProcess m_process;
    QString m_error;
    int m_port = 0;
    QList<QJsonObject> m_lines;
    QByteArray m_pending;
};
