#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <functional>

// The real socket.io server of tests/peers/socketio/server.js in a child
// process on a free loopback port. It reports what it sees as JSON lines and
// takes commands as JSON lines; see the script for both.
class SocketIoPeer : public QObject {
    Q_OBJECT

public:
    using Match = std::function<bool(const QJsonObject &report)>;

    explicit SocketIoPeer(QStringList arguments = {}, QObject *parent = nullptr);
    ~SocketIoPeer() override;

    // Starts the server and waits for its ready line; false when it did not come.
    bool start();
    QUrl url() const;

    void command(const QJsonObject &command);
    // Waits for a report of that event that no earlier call returned and that
    // matches; an empty object when none came in time.
    QJsonObject take(const QString &event, const Match &match = {}, int timeoutMs = 10000);
    // Reports of that event seen so far, taken or not.
    QList<QJsonObject> seen(const QString &event) const;

    // Commands by name.
    void emitTo(const QString &sid, const QString &name, const QJsonArray &args, const QString &ackTag = {});
    void silence(const QString &sid);
    void disconnectClient(const QString &sid);
    // Leaves the acknowledgements that clients ask for unanswered (or answers them again).
    bool withholdAcks(bool on);
    // Answers the acknowledgements withheld so far and withholds no more.
    bool releaseAcks();
    bool goDown();
    bool comeBack();
    bool isUp() const { return m_up; }

private:
    struct Report {
        QJsonObject fields;
        bool taken = false;
    };

    void readReports();
    QJsonObject findUntaken(const QString &event, const Match &match);

    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_partialLine;
    QList<Report> m_reports;
    quint16 m_port = 0;
    bool m_up = false;
};
