#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// The other user of a conversation as a real socket.io-client (chat_peer.js)
// connected to the stand-in, for as long as this object lives.
class ChatPeerProcess {
public:
    ChatPeerProcess() = default;
    ~ChatPeerProcess();
    ChatPeerProcess(const ChatPeerProcess &) = delete;
    ChatPeerProcess &operator=(const ChatPeerProcess &) = delete;

    // Starts node and waits for the connection; false with errorText() set otherwise.
    bool start(const QString &baseUrl, const QString &token);
    QString errorText() const { return m_error; }

    // Sends a client event with an acknowledgement.
    void emitEvent(const QString &name, const QJsonArray &args);
    // The server events received so far with that name, oldest first (reads what arrived).
    QList<QJsonArray> received(const QString &name);
    // The acknowledgements received for that event name.
    QList<QJsonArray> acknowledgements(const QString &name);

private:
    void readLines();

    QProcess m_process;
    QString m_error;
    QList<QJsonObject> m_lines;
    QByteArray m_pending;
};
