/*
 * Runs the node server of the tests and talks to it over HTTP. start() launches it, waits for the
 * line that reports its port and keeps that port for baseUrl(), so it must succeed before the
 * other methods are used. These go through call(), which blocks in a local event loop until the
 * answer is there and returns the parsed body. The small methods on top of it pick a route and
 * take out the value they need, giving an empty one when it is absent.
 */
#include "peers/devserver_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Limit for one request; when it runs out, call() ends the whole test program.
constexpr std::chrono::seconds callLimit = 30s;

} // namespace

DevserverProcess::DevserverProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DevserverProcess::~DevserverProcess()
{
    // Asks the server to end and kills it if it has not done so within 3 seconds. The last wait
    // lets the process finish before the QProcess member is destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool DevserverProcess::start()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString source = qEnvironmentVariable("QUORVANE_SOURCE_DIR");
    if (node.isEmpty() || source.isEmpty()) {
        m_error = QStringLiteral("node or QUORVANE_SOURCE_DIR is missing");
        return false;
    }
    // Port 0 makes the system choose a free one, so servers of tests running side by side do not
    // collide. The real number is then known only from the output.
    m_process.start(node, {source + QStringLiteral("/devserver/server.js"), QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--test-routes")});
    // The group captures the port: a line that ends in ":40123" gives 40123.
    static const QRegularExpression ready(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(20000);
    // Also stops when node has ended, so a server that fails at its start is reported without
    // waiting out the 20 seconds.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        // The line may arrive in pieces, so the match runs on the output collected so far, which
        // also goes into the error text.
        output += m_process.readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
    }
    m_error = QStringLiteral("the stand-in did not report ready: ") + QString::fromUtf8(output);
    return false;
}

QString DevserverProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QJsonValue DevserverProcess::call(const QByteArray &method, const QString &path, const QJsonValue &body,
                                  const QByteArray &token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(baseUrl() + path));
    QByteArray data;
    if (!body.isUndefined()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // QJsonDocument takes an array or an object, so another value, such as a plain number,
        // goes out as an empty object.
        data =
            body.isArray() ? QJsonDocument(body.toArray()).toJson() : QJsonDocument(body.toObject()).toJson();
    }
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A set-up call that never ends would only show as the whole test's time-out
    // minutes later; it ends the test at once and names the call instead.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        qFatal("The stand-in did not answer %s %s within %d s (the stand-in is %s)", method.constData(),
               qPrintable(path), int(callLimit.count()),
               m_process.state() == QProcess::Running ? "still running" : "gone");
    });
    deadline.start(callLimit);
    // Returns when the reply has finished, whether it succeeded or not. The status code is not
    // passed on: the body of an error answer comes back like that of a good one.
    loop.exec();
    const QByteArray text = reply->readAll();
    reply->deleteLater();
    // A body that is empty or not JSON gives a null document, so the caller gets an empty object,
    // and toArray() on that gives an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isArray())
        return document.array();
    return document.object();
}

QJsonArray DevserverProcess::requests()
{
    return call("GET", QStringLiteral("/__test/requests")).toArray();
}

QJsonObject DevserverProcess::lastRequest()
{
    const QJsonArray all = requests();
    // Empty when nothing has been recorded, so a test can tell that from a request.
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

void DevserverProcess::clearRequests()
{
    call("DELETE", QStringLiteral("/__test/requests"));
}

void DevserverProcess::addFault(const QJsonObject &fault)
{
    call("POST", QStringLiteral("/__test/faults"), fault);
}

void DevserverProcess::clearFaults()
{
    call("DELETE", QStringLiteral("/__test/faults"));
}

void DevserverProcess::reset()
{
    call("POST", QStringLiteral("/__test/reset"));
}

QJsonObject DevserverProcess::data()
{
    return call("GET", QStringLiteral("/__test/data")).toObject();
}

QString DevserverProcess::resetToken()
{
    return call("GET", QStringLiteral("/__test/reset-token"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

QString DevserverProcess::createWaitingMatch(const QByteArray &ownerToken, const QString &title)
{
    // Takes the id from the server's own data, so it stays right when the seeds change. This costs
    // one extra request, which takes place before the match is created.
    const int game = data().value("games").toArray().at(0).toObject().value("gameId").toInt();
    const QJsonObject match =
        call("POST", QStringLiteral("/match/create"),
             QJsonObject{{"title", title},
                         {"description", "Bring your best"},
                         {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                         {"inviteds", QJsonArray()},
                         {"platform", 4},
                         {"duration", 60},
                         {"lanEnabled", false},
                         {"game", game}},
             ownerToken)
            .toObject();
    // Empty if the server refused the match, since the answer then has no id to read.
    return match.value("_id").toString();
}

QByteArray DevserverProcess::signIn(const QString &username)
{
    // The password follows from the user name, so this works for accounts seeded by the same
    // pattern.
    const QJsonObject reply =
        call("POST", QStringLiteral("/auth/sign-in"),
             QJsonObject{{QStringLiteral("username"), username},
                         {QStringLiteral("password"), username + QStringLiteral("-demo-pass")}})
            .toObject();
    // A refused sign-in gives an empty token. Passed on to call(), that means a request without an
    // Authorization header, not a failure at this point.
    return reply.value(QStringLiteral("token")).toString().toUtf8();
}
