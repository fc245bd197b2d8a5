#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class Logger;
class QLocalServer;
class QLocalSocket;
class QLockFile;

// Lets one instance of the client run per user. The first instance holds a lock
// file and listens on a local socket, both in a folder only the user can enter;
// a later instance knocks on that socket and is told to end. A plain knock
// carries nothing and only asks the first instance to come forward; a knock
// may also carry one route (an in-app location such as a password-reset link)
// for the first instance to open.
class SingleInstanceService : public QObject {
    Q_OBJECT

public:
    explicit SingleInstanceService(QString directory = defaultDirectory(), QObject *parent = nullptr);
    ~SingleInstanceService() override;

    // "quorvane" in $XDG_RUNTIME_DIR, or in the toolkit's runtime location when
    // the variable is unset.
    static QString defaultDirectory();

    // Completes with true in the first instance, which from then on holds the
    // lock and the listener for the life of this object and logs every knock on
    // `logger`. In a later instance it knocks (two seconds at most, failures
    // ignored) and completes with false: the caller then ends the process with
    // status 0. `logger` must outlive this object. A later instance passes
    // `route` (when not empty) with its knock; routes are never logged, since a
    // reset link carries its token.
    QCoro::Task<bool> ensureSingleInstance(Logger &logger, QString route = {});

    // The longest route a knock carries; a longer message is dropped whole.
    static constexpr int maxRouteBytes = 4096;

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A later instance knocked: the window is to be restored, shown and focused.
    void knocked();
    // The knock carried a route: a path beginning with "/" without control characters.
    void routeRequested(const QString &route);

private:
    enum class LockOutcome { acquired, heldByAnother, failed };

    QCoro::Task<bool> decide(QString route);
    QCoro::Task<LockOutcome> acquireLock();
    void listen();
    void answerKnocks();
    QCoro::Task<> receiveKnock(QLocalSocket *connection);
    void logBindingError(const QString &error);

    QString m_directory;
    Logger *m_logger = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_first = false;
};
