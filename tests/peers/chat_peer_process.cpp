/*
 * Drives a node process that plays the other user of a chat, exchanging one JSON object per line
 * with it. Commands go to its standard input; its output is gathered in m_pending and handed with
 * m_lines to takeJsonLines(). The queries filter m_lines, which is not emptied here, so they give
 * what has come since the start and not just what is new.
 */
#include "peers/chat_peer_process.h"

#include "peers/peer_process_lines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

namespace {

QString peerScript()
{
    return qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/tests/peers/chat_peer.js");
}

} // namespace

ChatPeerProcess::~ChatPeerProcess()
{
    endPeerProcess(m_process);
}

bool ChatPeerProcess::start(const QString &baseUrl, const QString &token)
{
    // Standard error goes straight to that of the test, which keeps it out of the lines read as
    // JSON.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("node"), {peerScript(), baseUrl, token});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("node did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Keeps the events of this process going during the wait, which blocks for at most 50 ms a
        // round.
        QCoreApplication::processEvents();
        m_process.waitForReadyRead(50);
        readLines();
        for (const QJsonObject &line : std::as_const(m_lines)) {
            if (line.value(QStringLiteral("ready")).toBool())
                return true;
            if (line.contains(QStringLiteral("error"))) {
                m_error = line.value(QStringLiteral("error")).toString();
                return false;
            }
        }
    }
    m_error = QStringLiteral("the chat peer did not connect");
    return false;
}

void ChatPeerProcess::emitEvent(const QString &name, const QJsonArray &args)
{
    const QJsonObject command{{QStringLiteral("emit"), name}, {QStringLiteral("args"), args}};
    // Compact JSON has no line breaks of its own, so the added one marks the end of the command.
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // QProcess buffers what is written; waiting here sends it without needing an event loop.
    m_process.waitForBytesWritten(3000);
}

QList<QJsonArray> ChatPeerProcess::received(const QString &name)
{
    readLines();
    QList<QJsonArray> found;
    for (const QJsonObject &line : std::as_const(m_lines)) {
        if (line.value(QStringLiteral("event")).toString() == name)
            found << line.value(QStringLiteral("args")).toArray();
    }
    return found;
}

QList<QJsonArray> ChatPeerProcess::acknowledgements(const QString &name)
{
    readLines();
    QList<QJsonArray> found;
    for (const QJsonObject &line : std::as_const(m_lines)) {
        if (line.value(QStringLiteral("ack")).toString() == name)
            found << line.value(QStringLiteral("values")).toArray();
    }
    return found;
}

void ChatPeerProcess::readLines()
{
    // A read can end in the middle of a line, so new bytes are added to those still pending.
    m_pending += m_process.readAllStandardOutput();
    takeJsonLines(m_pending, m_lines);
}
