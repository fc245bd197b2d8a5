/*
 * Runs a Node child process as a socket.io server and talks to it over its standard streams.
 * command() writes one JSON line to the child; readReports(), driven by the process's output
 * signal, turns the child's lines into a growing list of reports. take() keeps the event loop
 * running until findUntaken() hands out a matching report and marks it, so a method that needs an
 * answer sends its command first and then takes the report. start() has to succeed before url()
 * names a usable address.
 */
#include "socket_io_peer.h"

#include "peers/peer_process_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

SocketIoPeer::SocketIoPeer(QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
{
    // Standard error goes to the test's own output, so it does not mix with the report lines read
    // from standard output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SocketIoPeer::readReports);
}

SocketIoPeer::~SocketIoPeer()
{
    endPeerProcess(m_process);
}

bool SocketIoPeer::start()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString script =
        qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/tests/peers/socketio/server.js");
    if (node.isEmpty()) {
        qWarning("node is not on the PATH");
        return false;
    }
    m_process.start(node, QStringList{script} + m_arguments);
    // When no report comes, take() gives an empty object, the port reads as 0 and the start counts
    // as failed.
    const QJsonObject ready = take(QStringLiteral("ready"));
    m_port = quint16(ready.value(QStringLiteral("port")).toInt());
    m_up = m_port != 0;
    return m_up;
}

QUrl SocketIoPeer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void SocketIoPeer::command(const QJsonObject &command)
{
    // Compact JSON contains no line breaks, so the newline ends exactly one command.
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

QJsonObject SocketIoPeer::take(const QString &event, const Match &match, int timeoutMs)
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            // Reports that arrived before the call are searched too; readReports() adds new ones
            // while the wait runs the event loop.
            found = findUntaken(event, match);
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

QList<QJsonObject> SocketIoPeer::seen(const QString &event) const
{
    QList<QJsonObject> reports;
    for (const Report &report : m_reports) {
        if (report.fields.value(QStringLiteral("event")).toString() == event)
            reports.append(report.fields);
    }
    return reports;
}

void SocketIoPeer::emitTo(const QString &sid, const QString &name, const QJsonArray &args,
                          const QString &ackTag)
{
    command({{QStringLiteral("cmd"), QStringLiteral("emit")},
             {QStringLiteral("sid"), sid},
             {QStringLiteral("name"), name},
             {QStringLiteral("args"), args},
             {QStringLiteral("ack"), !ackTag.isEmpty()},
             {QStringLiteral("tag"), ackTag}});
}

void SocketIoPeer::silence(const QString &sid)
{
    command({{QStringLiteral("cmd"), QStringLiteral("silence")}, {QStringLiteral("sid"), sid}});
}

void SocketIoPeer::disconnectClient(const QString &sid)
{
    command({{QStringLiteral("cmd"), QStringLiteral("disconnect")}, {QStringLiteral("sid"), sid}});
}

bool SocketIoPeer::withholdAcks(bool on)
{
    command({{QStringLiteral("cmd"), QStringLiteral("withhold_acks")}, {QStringLiteral("on"), on}});
    return !take(QStringLiteral("acks")).isEmpty();
}

bool SocketIoPeer::releaseAcks()
{
    command({{QStringLiteral("cmd"), QStringLiteral("release_acks")}});
    return !take(QStringLiteral("acks")).isEmpty();
}

bool SocketIoPeer::goDown()
{
    command({{QStringLiteral("cmd"), QStringLiteral("down")}});
    m_up = false;
    return !take(QStringLiteral("down")).isEmpty();
}

bool SocketIoPeer::comeBack()
{
    command({{QStringLiteral("cmd"), QStringLiteral("up")}});
    // start() took the first ready report, so this waits for another. m_port is not read again:
    // url() keeps the port from start().
    m_up = !take(QStringLiteral("ready")).isEmpty();
    return m_up;
}

void SocketIoPeer::readReports()
{
    m_partialLine += m_process.readAllStandardOutput();
    qsizetype end = 0;
    // A read may end inside a line: of one whole line and half of the next, the first is parsed
    // and the half stays in m_partialLine until its newline comes.
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QByteArray line = m_partialLine.left(end);
        m_partialLine.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            m_reports.append({document.object()});
        else
            qWarning("socket.io peer wrote a line that is not a JSON object: %s", line.constData());
    }
}

QJsonObject SocketIoPeer::findUntaken(const QString &event, const Match &match)
{
    for (Report &report : m_reports) {
        // The list is searched oldest first, so repeated calls for one event return its reports in
        // the order they arrived.
        if (report.taken || report.fields.value(QStringLiteral("event")).toString() != event)
            continue;
        if (match && !match(report.fields))
            continue;
        report.taken = true;
        return report.fields;
    }
    return {};
}
