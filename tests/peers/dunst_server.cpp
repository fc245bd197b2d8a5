/*
 * Runs a real dunst notification server on a virtual X display of its own and asks it what it
 * shows. start() brings up the display, writes the configuration, waits until the service name on
 * the session bus is free, launches dunst and waits until the name has an owner. That owner is
 * kept in m_busName, by which kill() later tells that this server is gone. The display survives
 * kill(), so a second start() uses it again. The queries run dunstctl and parse its output.
 */
#include "peers/dunst_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");

QString ownerOfService()
{
    // An invalid reply means that nobody owns the name or that the bus could not answer; both
    // become an empty string.
    const QDBusReply<QString> owner = QDBusConnection::sessionBus().interface()->serviceOwner(service);
    return owner.isValid() ? owner.value() : QString();
}

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A polite request first, then a kill if the process is still there after 3 seconds. The
    // second wait collects the ended process.
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

} // namespace

bool DunstServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty();
}

DunstServer::DunstServer(Markup markup)
    : m_markup(markup)
{
}

DunstServer::~DunstServer()
{
    // dunst goes first because it is a client of the display and would lose its connection if the
    // display ended before it.
    endProcess(m_dunst);
    endProcess(m_display);
}

// The display picks a free number itself and writes it to its output.
bool DunstServer::startDisplay()
{
    // A display left from an earlier start() is kept, and m_displayName still holds its number.
    if (m_display.state() == QProcess::Running)
        return true;
    m_display.setProcessChannelMode(QProcess::SeparateChannels);
    m_display.setStandardErrorFile(QProcess::nullDevice());
    // The number is written to descriptor 1, which is standard output and is read below. The
    // display takes no TCP connections.
    m_display.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    if (!m_display.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(20000);
    QByteArray output;
    // The line break shows that the number is complete: a first read may bring just "1" of "12".
    while (!output.contains('\n') && !deadline.hasExpired() && m_display.state() == QProcess::Running) {
        m_display.waitForReadyRead(500);
        output += m_display.readAllStandardOutput();
    }
    // An output of "99" and a line break becomes ":99", the form that DISPLAY takes.
    m_displayName = QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    return output.contains('\n');
}

bool DunstServer::start()
{
    if (!m_dir.isValid() || !startDisplay())
        return false;
    const QString config = m_dir.filePath(QStringLiteral("dunstrc"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Nothing leaves the screen on its own, and equal notifications stay apart.
    file.write(QByteArrayLiteral("[global]\n    markup = ") +
               (m_markup == Markup::full ? QByteArrayLiteral("full") : QByteArrayLiteral("no")) +
               QByteArrayLiteral("\n    history_length = 100\n    idle_threshold = 0\n"
                                 "    stack_duplicates = false\n"
                                 "[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n"
                                 "[urgency_critical]\n    timeout = 0\n"));
    // Closing writes out what is still buffered, so dunst finds the whole configuration when it
    // starts.
    file.close();

    // A server that has just ended may hold the name for a moment longer.
    QDeadlineTimer released(20000);
    // Without this wait the loop further down could take the old owner for the new dunst and
    // report success too early.
    while (!ownerOfService().isEmpty() && !released.hasExpired())
        QThread::msleep(50);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points dunst at the virtual display. The Wayland variable is removed as well, because dunst
    // can also run on Wayland and could then appear on the user's own desktop.
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_dunst.setProcessEnvironment(environment);
    m_dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_dunst.setStandardOutputFile(QProcess::nullDevice());
    m_dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
    if (!m_dunst.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(20000);
    // A started process is not yet a server: it can take notifications once it owns the service
    // name. The loop gives up early if dunst ends.
    while (!deadline.hasExpired() && m_dunst.state() == QProcess::Running) {
        const QString owner = ownerOfService();
        if (!owner.isEmpty()) {
            // The owner is a unique bus name such as ":1.42". The bus does not give it out again,
            // so it identifies this one run of dunst.
            m_busName = owner;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

bool DunstServer::kill()
{
    // A hard kill gives dunst no chance to close its notifications or say goodbye, as in a crash.
    m_dunst.kill();
    m_dunst.waitForFinished(5000);
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // Compares with the remembered owner instead of checking for an empty name, so it also
        // succeeds when another server has already taken the service over.
        if (ownerOfService() != m_busName)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QByteArray DunstServer::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A program that cannot be started makes the wait fail at once, and the result is then empty.
    // Callers see just the output, not the exit code.
    if (!process.waitForFinished(20000))
        process.kill();
    return process.readAllStandardOutput();
}

int DunstServer::displayedCount() const
{
    bool ok = false;
    const int count = run(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")})
                          .trimmed()
                          .toInt(&ok);
    // -1 sets "no answer" apart from a true 0: "3" gives 3, while empty output is no number and
    // gives -1.
    return ok ? count : -1;
}

void DunstServer::closeAll() const
{
    run(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
}

// The history is a D-Bus answer written as JSON: every value is an object of
// its D-Bus type and its data.
QList<QVariantMap> DunstServer::history() const
{
    const QJsonObject answer =
        QJsonDocument::fromJson(run(QStringLiteral("dunstctl"), {QStringLiteral("history")})).object();
    QList<QVariantMap> entries;
    // The entries are in the first element of the outer "data" list. An entry {"summary": {"type":
    // "STRING", "data": "Hi"}} becomes the plain map {"summary": "Hi"}. If the answer is not JSON,
    // each step of the chain yields an empty value and the result is an empty list.
    for (const QJsonValue &entry : answer.value(QStringLiteral("data")).toArray().at(0).toArray()) {
        QVariantMap plain;
        const QJsonObject fields = entry.toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field)
            plain.insert(field.key(), field.value().toObject().value(QStringLiteral("data")).toVariant());
        entries << plain;
    }
    return entries;
}

QString DunstServer::describe() const
{
    // For a process that has ended, the exit code is added, which helps to explain why a test got
    // no answer.
    const auto state = [](const QProcess &process) {
        return process.state() == QProcess::Running
                   ? QStringLiteral("runs")
                   : QStringLiteral("has ended (%1)").arg(process.exitCode());
    };
    // The count stays text, so a query that failed leaves an empty place in the description.
    const auto count = [this](const QString &which) {
        return QString::fromLatin1(
            run(QStringLiteral("dunstctl"), {QStringLiteral("count"), which}).trimmed());
    };
    const QString owner = ownerOfService();
    // The texts are put in with one call of arg(), which fills the places in a single pass, so a
    // percent sign in an inserted value is not taken for another place.
    return QStringLiteral("dunst %1, its display %2 %3; the service's owner is %4, dunst's %5; "
                          "waiting %6, displayed %7, in history %8")
        .arg(state(m_dunst), m_displayName, state(m_display),
             owner.isEmpty() ? QStringLiteral("nobody") : owner, m_busName, count(QStringLiteral("waiting")),
             count(QStringLiteral("displayed")), count(QStringLiteral("history")));
}

uint DunstServer::notifyAsAnotherProgram(const QString &summary, const QString &body) const
{
    // notify-send prints the id that the server gave the notification, and the other application
    // name keeps it apart from those of the program under test. Output that is not a number gives
    // 0.
    return run(QStringLiteral("notify-send"),
               {QStringLiteral("--print-id"), QStringLiteral("--app-name=calendar"), summary, body})
        .trimmed()
        .toUInt();
}
