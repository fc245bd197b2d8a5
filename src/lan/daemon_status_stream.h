#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

// One peer of the virtual network as the daemon reports it.
struct DaemonPeerReport {
    QString ip;
    QString fqdn;
    QString connectionType;
    bool direct = false;
};

// One report of the daemon's status stream.
struct DaemonStatusReport {
    QString state;
    QString localIp;
    QList<DaemonPeerReport> peers;
};

// One open status stream of the helper daemon. Reports and the stream's end
// are delivered on the UI thread as signals; `ended` comes exactly once, with
// an empty error text when the daemon closed the stream normally. Destroying
// the stream cancels it and delivers nothing more.
class DaemonStatusStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isEnded() const = 0;
    // Asks the daemon to end the stream; `ended` follows.
    virtual void cancel() = 0;
    // Cancels and waits for the end; the stream must stay alive meanwhile.
    virtual QCoro::Task<> cancelAndWait() = 0;

signals:
    void reportReceived(const DaemonStatusReport &report);
    void ended(const QString &error);
};
