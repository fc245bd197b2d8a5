/*
 * Runs a room server as a Node child process and talks to it in lines of JSON: orders go to its
 * standard input, reports come back on its standard output. The child gets the API key and secret
 * as arguments, and tokens are signed here with the same pair, so making one needs no exchange
 * with the child. url() is useful only after start() has returned true, since the child chooses
 * the port and reports it.
 */
#include "peers/livekit_peer_process.h"

#include "peers/peer_process_lines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace {

QString peerScript()
{
    return qEnvironmentVariable("QUORVANE_SOURCE_DIR") +
           QStringLiteral("/tests/peers/livekit/livekit_peer.js");
}

QByteArray base64Url(const QJsonObject &object)
{
    // The parts of a JWT use the URL-safe alphabet without "=" padding; compact JSON keeps line
    // breaks out of the encoded text.
    return QJsonDocument(object)
        .toJson(QJsonDocument::Compact)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

LivekitPeerProcess::~LivekitPeerProcess()
{
    endPeerProcess(m_process);
}

bool LivekitPeerProcess::start()
{
    // Standard error passes through to the test's own output, which keeps standard output free for
    // the JSON reports.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("node"),
                    {peerScript(), QString::fromLatin1(apiKey), QString::fromLatin1(apiSecret)});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("node did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    // The loop ends early if node exits, instead of using up the 15 s. Each wait is at most 50 ms,
    // so events of the test program are still handled in between.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QCoreApplication::processEvents();
        m_process.waitForReadyRead(50);
        const QList<QJsonValue> ports = reports(QStringLiteral("listening"));
        if (!ports.isEmpty()) {
            m_port = ports.first().toInt();
            return true;
        }
    }
    m_error = QStringLiteral("the room server did not listen");
    return false;
}

QString LivekitPeerProcess::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_port);
}

QString LivekitPeerProcess::token(const QString &identity, const QString &name, const QString &room)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject grant{{QStringLiteral("room"), room},
                            {QStringLiteral("roomJoin"), true},
                            {QStringLiteral("canPublish"), true},
                            {QStringLiteral("canSubscribe"), true}};
    const QJsonObject claims{{QStringLiteral("iss"), QString::fromLatin1(apiKey)},
                             {QStringLiteral("sub"), identity},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("nbf"), now},
                             {QStringLiteral("exp"), now + 3600},
                             {QStringLiteral("video"), grant}};
    const QByteArray content = base64Url({{QStringLiteral("alg"), QStringLiteral("HS256")},
                                          {QStringLiteral("typ"), QStringLiteral("JWT")}}) +
                               '.' + base64Url(claims);
    // The HMAC covers the encoded header and claims joined by the dot, exactly as sent, so the
    // text must not be encoded anew after signing.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(content, apiSecret, QCryptographicHash::Sha256);
    return QString::fromLatin1(
        content + '.' + signature.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void LivekitPeerProcess::endRoom(const QString &room)
{
    command({{QStringLiteral("endRoom"), room}});
}

void LivekitPeerProcess::refuse(const QString &identity)
{
    command({{QStringLiteral("refuse"), identity}});
}

void LivekitPeerProcess::admit(const QString &identity)
{
    command({{QStringLiteral("admit"), identity}});
}

void LivekitPeerProcess::addParticipant(const QString &room, const QString &identity, const QString &name)
{
    command({{QStringLiteral("addParticipant"), QJsonObject{{QStringLiteral("room"), room},
                                                            {QStringLiteral("identity"), identity},
                                                            {QStringLiteral("name"), name}}}});
}

void LivekitPeerProcess::removeParticipant(const QString &room, const QString &identity)
{
    command({{QStringLiteral("removeParticipant"),
              QJsonObject{{QStringLiteral("room"), room}, {QStringLiteral("identity"), identity}}}});
}

// Gives the values of one key from all lines kept so far, oldest first. Nothing here removes a
// line, so a later call returns earlier reports again, and a caller waiting for a new one has to
// compare counts.
QList<QJsonValue> LivekitPeerProcess::reports(const QString &key)
{
    readLines();
    QList<QJsonValue> found;
    for (const QJsonObject &line : std::as_const(m_lines)) {
        if (line.contains(key))
            found << line.value(key);
    }
    return found;
}

void LivekitPeerProcess::command(const QJsonObject &order)
{
    // Compact JSON escapes line breaks inside strings, so the newline marks the end of one order.
    // The wait pushes the bytes out without an event loop, but returns before the child has
    // necessarily acted on them.
    m_process.write(QJsonDocument(order).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(3000);
}

void LivekitPeerProcess::readLines()
{
    // This takes what QProcess has already buffered and does not wait. A read can stop in the
    // middle of a line, so the text is gathered in m_pending first.
    m_pending += m_process.readAllStandardOutput();
    takeJsonLines(m_pending, m_lines);
}
