#include "shell/single_instance_service.h"

#include "core/logger.h"
#include "core/private_folder.h"

#include <QCoroLocalSocket>
#include <QCoroTimer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr auto knockTimeout = 2s;
constexpr auto lockRetryPause = 100ms;
constexpr int lockAttempts = 30;
// A lock file whose content cannot be read is taken for garbage once it is this
// old; younger, it may belong to an instance that is still writing it.
constexpr qint64 unreadableLockAgeMs = 1000;

bool isOld(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() && qAbs(modified.msecsTo(QDateTime::currentDateTime())) > unreadableLockAgeMs;
}

// A knock's message is the route in UTF-8 followed by a line break; a plain
// knock sends nothing before it hangs up.
QCoro::Task<> knock(QString serverPath, QString route)
{
    QLocalSocket socket;
    if (!co_await qCoro(socket).connectToServer(serverPath, QIODevice::ReadWrite, knockTimeout))
        co_return;
    if (!route.isEmpty()) {
        socket.write(route.toUtf8() + '\n');
        while (socket.bytesToWrite() > 0) {
            if (!co_await qCoro(socket).waitForBytesWritten(knockTimeout))
                break;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        co_await qCoro(socket).waitForDisconnected(knockTimeout);
}

bool isRoute(const QString &route)
{
    return route.startsWith(u'/') && std::none_of(route.cbegin(), route.cend(), [](QChar c) {
               return c.category() == QChar::Other_Control;
           });
}

} // namespace

SingleInstanceService::SingleInstanceService(QString directory, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
{
}

SingleInstanceService::~SingleInstanceService() = default;

QString SingleInstanceService::defaultDirectory()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/quorvane");
}

QString SingleInstanceService::lockFilePath() const
{
    return m_directory + QStringLiteral("/instance.lock");
}

QString SingleInstanceService::serverPath() const
{
    return m_directory + QStringLiteral("/instance.socket");
}

QCoro::Task<bool> SingleInstanceService::ensureSingleInstance(Logger &logger, QString route)
{
    m_logger = &logger;
    return decide(std::move(route));
}

QCoro::Task<bool> SingleInstanceService::decide(QString route)
{
    if (m_first)
        co_return true;
    QString problem;
    LockOutcome outcome = LockOutcome::failed;
    // Without a private folder or a lock there is no safe guard: the instance
    // then runs unguarded rather than not at all.
    if (PrivateFolder::ensure(m_directory, &problem)) {
        QPointer<SingleInstanceService> self(this);
        outcome = co_await acquireLock();
        if (!self)
            co_return false;
        if (outcome == LockOutcome::failed)
            problem = QStringLiteral("cannot lock ") + lockFilePath();
    }
    if (outcome == LockOutcome::heldByAnother) {
        m_logger->debug(
            QStringLiteral("SingleInstanceService: Another instance is already running. Exiting."));
        co_await knock(serverPath(), route);
        co_return false;
    }
    m_first = true;
    m_logger->debug(QStringLiteral("SingleInstanceService: Primary instance registered."));
    if (outcome == LockOutcome::acquired)
        listen();
    else
        logBindingError(problem);
    co_return true;
}

QCoro::Task<SingleInstanceService::LockOutcome> SingleInstanceService::acquireLock()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Never stale by age: the lock lasts as long as the first instance. A lock
    // whose recorded process is gone is still taken over by tryLock.
    m_lock->setStaleLockTime(0);
    QPointer<SingleInstanceService> self(this);
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (m_lock->tryLock(0))
            co_return LockOutcome::acquired;
        if (m_lock->error() != QLockFile::LockFailedError)
            co_return LockOutcome::failed;
        qint64 pid = 0;
        QString host;
        QString application;
        // A readable lock names a process that tryLock found running.
        if (m_lock->getLockInfo(&pid, &host, &application))
            co_return LockOutcome::heldByAnother;
        if (isOld(lockFilePath()) && m_lock->removeStaleLockFile())
            continue;
        co_await QCoro::sleepFor(lockRetryPause);
        if (!self)
            co_return LockOutcome::heldByAnother;
    }
    co_return LockOutcome::heldByAnother;
}

void SingleInstanceService::listen()
{
    // Only the lock's holder gets here, so a socket file left at this path is
    // the remnant of a first instance that ended without cleaning up.
    QLocalServer::removeServer(serverPath());
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverPath())) {
        logBindingError(server->errorString());
        return;
    }
    m_server = std::move(server);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstanceService::answerKnocks);
}

void SingleInstanceService::answerKnocks()
{
    while (QLocalSocket *connection = m_server->nextPendingConnection()) {
        m_logger->debug(QStringLiteral(
            "SingleInstanceService: Another instance tried to start. Maximizing the current instance."));
        emit knocked();
        QCoro::connect(receiveKnock(connection), this, [] {});
    }
}

QCoro::Task<> SingleInstanceService::receiveKnock(QLocalSocket *connection)
{
    QPointer<SingleInstanceService> self(this);
    QPointer<QLocalSocket> socket(connection);
    QByteArray message;
    QDeadlineTimer deadline(knockTimeout);
    while (socket && message.size() <= maxRouteBytes && !message.contains('\n') && !deadline.hasExpired()) {
        message += socket->readAll();
        if (socket->state() != QLocalSocket::ConnectedState)
            break;
        if (!co_await qCoro(socket.data())
                 .waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime())))
            break;
    }
    if (socket) {
        message += socket->readAll();
        socket->abort();
        socket->deleteLater();
    }
    if (!self)
        co_return;
    const qsizetype end = message.indexOf('\n');
    if (end < 0 || end > maxRouteBytes) {
        if (!message.isEmpty())
            m_logger->warning(
                QStringLiteral("SingleInstanceService: A knock's route was cut off or too long; ignored."));
        co_return;
    }
    const QString route = QString::fromUtf8(message.left(end));
    if (!isRoute(route)) {
        m_logger->warning(
            QStringLiteral("SingleInstanceService: A knock carried something that is not a route; ignored."));
        co_return;
    }
    emit routeRequested(route);
}

void SingleInstanceService::logBindingError(const QString &error)
{
    m_logger->error(QStringLiteral("SingleInstanceService: Error binding IPC socket: ") + error);
}
