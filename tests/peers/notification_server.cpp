/*
 * Runs python-dbusmock as a child process that takes the notification service's name on the
 * session bus, then talks to it over that same bus. The mock records the calls it receives, and
 * its own control interface hands that log back, empties it or makes it send a signal. Nothing of
 * the log is kept here: calls() fetches it anew with a blocking call and callsOf() filters what
 * that returns. start() has to succeed first, since the other methods need an owner of the name.
 */
#include "peers/notification_server.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

NotificationServer::NotificationServer() = default;

NotificationServer::~NotificationServer()
{
    // The polite request gets 3 s before the kill. The last wait collects the killed process, so
    // that the QProcess is not destroyed while its child still runs.
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

bool NotificationServer::start(const QStringList &capabilities)
{
    // Debian's python3 owns the dbusmock package, whatever python3 comes first on PATH.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server writes every call it logs to its output, a notice's picture
    // as a long list of bytes. Nothing reads that output, and once its pipe is
    // full the server stops answering, the test's own calls to it included.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                          QStringLiteral("notification_daemon")};
    // The template gets its parameters as one JSON text: the list "body", "actions" becomes
    // {"capabilities": "body actions"}. With an empty list the option is left out and the
    // template's defaults stand.
    if (!capabilities.isEmpty())
        arguments << QStringLiteral("--parameters")
                  << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities.join(u' '));
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    // A started interpreter does not own the name yet, so the bus is asked every 50 ms for up to
    // 10 s. On a timeout the process is left for the destructor to end.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(service))
            return true;
        QThread::msleep(50);
    }
    return false;
}

QList<NotificationServer::Call> NotificationServer::calls() const
{
    const auto request =
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("GetCalls"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request);
    QList<Call> calls;
    // A failed call gives the same empty list as a log without calls.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return calls;
    // The log is an array of structures: time, method name, array of arguments. The fields must be
    // read in that order, so the time is taken out although it is not kept.
    const QDBusArgument log = reply.arguments().value(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        Call call;
        quint64 timestamp = 0;
        log.beginStructure();
        log >> timestamp >> call.method;
        log.beginArray();
        while (!log.atEnd()) {
            // Each argument comes wrapped in a variant of its own. Plain values and string lists
            // are ready to use once unwrapped; a map stays a QDBusArgument that the caller has to
            // read further.
            QDBusVariant argument;
            log >> argument;
            call.arguments << argument.variant();
        }
        log.endArray();
        log.endStructure();
        calls << call;
    }
    log.endArray();
    return calls;
}

QList<NotificationServer::Call> NotificationServer::callsOf(const QString &method) const
{
    QList<Call> matching;
    for (const Call &call : calls()) {
        if (call.method == method)
            matching << call;
    }
    return matching;
}

void NotificationServer::clearCalls() const
{
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("ClearCalls")));
}

void NotificationServer::emitSignal(const QString &name, const QString &signature,
                                    const QVariantList &arguments) const
{
    auto request = QDBusMessage::createMethodCall(service, path, mockInterface, QStringLiteral("EmitSignal"));
    // The service name stands here for the signal's interface, which has the same text. The
    // arguments travel as one array of variants, and the signature tells the mock which types to
    // send.
    request << service << name << signature << QVariant(arguments);
    QDBusConnection::sessionBus().call(request);
}
