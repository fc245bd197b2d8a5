#include "api/failed_request_reporter.h"
#include "api/http_client.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "shell/crash_report_store.h"
#include "shell/error_reporter.h"
#include "shell/sentry_talker_observer.h"
#include "shell/shell_log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(LogLevel)

using namespace std::chrono_literals;

namespace {

using Outcome = SentryTransport::Outcome;

// One delivery as the endpoint received it.
struct Delivery {
    QByteArray requestLine;
    QJsonObject header;
    QJsonObject item;
    qsizetype payloadBytes = 0;
    QJsonObject event;

    QJsonObject context(const QString &name) const
    {
        return event.value(QStringLiteral("contexts")).toObject().value(name).toObject();
    }
    QJsonObject exception() const
    {
        return event.value(QStringLiteral("exception"))
            .toObject()
            .value(QStringLiteral("values"))
            .toArray()
            .at(0)
            .toObject();
    }
    QJsonArray breadcrumbs() const
    {
        return event.value(QStringLiteral("breadcrumbs"))
            .toObject()
            .value(QStringLiteral("values"))
            .toArray();
    }
};

Delivery deliveryOf(const QByteArray &request)
{
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = request.mid(headEnd + 4).split('\n');
    Delivery delivery;
    delivery.requestLine = request.left(request.indexOf("\r\n"));
    delivery.header = QJsonDocument::fromJson(lines.value(0)).object();
    delivery.item = QJsonDocument::fromJson(lines.value(1)).object();
    delivery.payloadBytes = lines.value(2).size();
    delivery.event = QJsonDocument::fromJson(lines.value(2)).object();
    return delivery;
}

QString dsnOf(const RawHttpServer &server)
{
    return server.baseUrl().replace(QStringLiteral("http://"), QStringLiteral("http://publickey@")) +
           QStringLiteral("/42");
}

// Nothing listens on the discard port of loopback: for tests that send nothing.
const QString unusedDsn = QStringLiteral("http://publickey@127.0.0.1:9/42");

int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

QStringList recordedQtMessages;
QtMessageHandler testFrameworkHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    recordedQtMessages << message;
    testFrameworkHandler(type, context, message);
}

} // namespace

class TestErrorReporter : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_debugLines;
    DebugOutput::Sink m_previousSink;

    // Timings off unless a test asks for them, so that only reports arrive.
    ErrorReporter::Options options(const QString &dsn) const
    {
        return {dsn, QStringLiteral("1.2.3"), m_dir->filePath(QStringLiteral("crash-reports")), false};
    }

    // Waits for the reporter's next delivery and gives what the endpoint received.
    Delivery nextDelivery(QSignalSpy &delivered, const RawHttpServer &server,
                          Outcome expected = Outcome::accepted)
    {
        const qsizetype before = delivered.size();
        if (!QTest::qWaitFor([&] { return delivered.size() > before; }, 20000)) {
            QTest::qFail("no delivery ended", __FILE__, __LINE__);
            return {};
        }
        const auto outcome = delivered.at(before).at(0).value<Outcome>();
        if (outcome != expected)
            QTest::qFail("unexpected delivery outcome", __FILE__, __LINE__);
        return server.received().isEmpty() ? Delivery{} : deliveryOf(server.received().last());
    }

private slots:
    void initTestCase()
    {
        // Installed before any reporter hooks in, so the reporter must chain to it.
        testFrameworkHandler = qInstallMessageHandler(recordingHandler);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_debugLines.clear();
        m_previousSink = DebugOutput::setSink([this](const QString &line) { m_debugLines << line; });
    }

    void cleanup() { DebugOutput::setSink(m_previousSink); }

    void sendsALoggedErrorAsAnEnvelope()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QVERIFY(reporter.isEnabled());
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        Logger logger(QStringLiteral("start-up"));
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));

        logger.debug(QStringLiteral("Current locale: en"));
        logger.handle(std::make_exception_ptr(StateError(QStringLiteral("broken"))));
        const Delivery delivery = nextDelivery(delivered, server);

        QCOMPARE(delivery.requestLine, QByteArray("POST /api/42/envelope/ HTTP/1.1"));
        QCOMPARE(
            server.rawHeader("X-Sentry-Auth"),
            QByteArray("Sentry sentry_version=7, sentry_key=publickey, sentry_client=quorvane-native/1.2.3"));
        QCOMPARE(server.rawHeader("Content-Type"), QByteArray("application/x-sentry-envelope"));
        QCOMPARE(delivery.header.value(QStringLiteral("dsn")).toString(), dsnOf(server));
        QCOMPARE(delivery.header.value(QStringLiteral("event_id")),
                 delivery.event.value(QStringLiteral("event_id")));
        QVERIFY(QDateTime::fromString(delivery.header.value(QStringLiteral("sent_at")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
        QCOMPARE(delivery.item.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(delivery.item.value(QStringLiteral("length")).toInteger(), delivery.payloadBytes);

        const QJsonObject &event = delivery.event;
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(event.value(QStringLiteral("event_id")).toString())
                    .hasMatch());
        QCOMPARE(event.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
        QCOMPARE(event.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        QCOMPARE(event.value(QStringLiteral("logger")).toString(), QStringLiteral("talker"));
        QCOMPARE(event.value(QStringLiteral("release")).toString(), QStringLiteral("quorvane@1.2.3"));
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(), QStringLiteral("StateError"));
        QCOMPARE(delivery.exception().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Bad state: broken"));
        QCOMPARE(event.value(QStringLiteral("tags")).toObject().value(QStringLiteral("talker")).toString(),
                 QStringLiteral("true"));
        const QString message =
            delivery.context(QStringLiteral("talker")).value(QStringLiteral("message")).toString();
        QVERIFY2(message.startsWith(QLatin1String("[error] | ")) &&
                     message.endsWith(QLatin1String("Bad state: broken")),
                 qPrintable(message));
        QCOMPARE(delivery.breadcrumbs().size(), 1);
        const QJsonObject crumb = delivery.breadcrumbs().at(0).toObject();
        QCOMPARE(crumb.value(QStringLiteral("category")).toString(), QStringLiteral("talker"));
        QCOMPARE(crumb.value(QStringLiteral("level")).toString(), QStringLiteral("debug"));
        QVERIFY(
            crumb.value(QStringLiteral("message")).toString().endsWith(QLatin1String("Current locale: en")));
    }

    void mapsLogLevels_data()
    {
        QTest::addColumn<LogLevel>("level");
        QTest::addColumn<QString>("breadcrumbLevel");
        QTest::newRow("debug") << LogLevel::debug << "debug";
        QTest::newRow("info") << LogLevel::info << "info";
        QTest::newRow("warning") << LogLevel::warning << "warning";
        QTest::newRow("error") << LogLevel::error << "error";
        QTest::newRow("critical") << LogLevel::critical << "fatal";
    }

    void mapsLogLevels()
    {
        QFETCH(LogLevel, level);
        ErrorReporter reporter;
        reporter.init(options(unusedDsn));
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));
        logger.log(level, QStringLiteral("a line"));
        QCOMPARE(reporter.breadcrumbs().size(), 1);
        QTEST(reporter.breadcrumbs().at(0).level, "breadcrumbLevel");
    }

    void aCriticalErrorIsAFatalReport()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));
        logger.critical(QStringLiteral("The cache is gone"),
                        std::make_exception_ptr(DatabaseError(QStringLiteral("disk"))));
        const Delivery delivery = nextDelivery(delivered, server);
        QCOMPARE(delivery.event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(),
                 QStringLiteral("DatabaseError"));
    }

    void removesBearerTokensFromEverythingSent_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("token");
        QTest::newRow("usual") << "Bearer"
                               << "eyJhbGciOi.J9-abc_~+/x";
        QTest::newRow("lower case") << "bearer"
                                    << "lowerCaseToken123";
        QTest::newRow("upper case") << "BEARER"
                                    << "UPPERCASETOKEN456";
        QTest::newRow("padding") << "Bearer"
                                 << "dG9rZW4tcGFkZGVk==";
    }

    void removesBearerTokensFromEverythingSent()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, token);
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));

        logger.info(QStringLiteral("Authorization: %1 %2 sent").arg(prefix, token));
        QVERIFY(reporter.breadcrumbs().at(0).message.endsWith(
            QLatin1String("Authorization: Bearer [REDACTED] sent")));
        logger.handle(std::make_exception_ptr(Exception(QStringLiteral("refused %1 %2").arg(prefix, token))));
        const Delivery delivery = nextDelivery(delivered, server);

        QVERIFY(!server.received().last().contains(token.toUtf8()));
        QVERIFY(!server.received().last().contains(token.left(8).toUtf8()));
        QCOMPARE(delivery.exception().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Exception: refused Bearer [REDACTED]"));
        QVERIFY(delivery.context(QStringLiteral("talker"))
                    .value(QStringLiteral("message"))
                    .toString()
                    .endsWith(QLatin1String("refused Bearer [REDACTED]")));
    }

    // A failed reply's body reaches the report only as its length and the
    // service's codes: a session, a bare token, an address or a name in it
    // stay behind.
    void carriesTheKeysOfAFailedReply_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QJsonValue>("backendMessage");
        QTest::addColumn<QJsonValue>("responseData");

        const auto summary = [](const QVariant &body, QJsonObject codes) {
            const QByteArray text = body.typeId() == QMetaType::QString
                                        ? body.toString().toUtf8()
                                        : QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
            codes.insert(QStringLiteral("length"), QString::fromUtf8(text).size());
            return QJsonValue(codes);
        };
        const QVariantMap both{{QStringLiteral("message"), QStringLiteral("EMAIL_TAKEN")},
                               {QStringLiteral("error"), QStringLiteral("Bad Request")}};
        QTest::newRow("message wins")
            << QVariant(both) << QJsonValue(QStringLiteral("EMAIL_TAKEN"))
            << summary(both, {{QStringLiteral("message"), QStringLiteral("EMAIL_TAKEN")},
                              {QStringLiteral("error"), QStringLiteral("Bad Request")}});
        const QVariantMap errorOnly{{QStringLiteral("error"), QStringLiteral("Unauthorized")},
                                    {QStringLiteral("statusCode"), 401}};
        QTest::newRow("error when message is absent")
            << QVariant(errorOnly) << QJsonValue(QStringLiteral("Unauthorized"))
            << summary(errorOnly, {{QStringLiteral("error"), QStringLiteral("Unauthorized")}});
        const QVariantMap list{
            {QStringLiteral("message"), QStringList{QStringLiteral("A"), QStringLiteral("B")}}};
        QTest::newRow("message list")
            << QVariant(list) << QJsonValue(QJsonArray{QStringLiteral("A"), QStringLiteral("B")})
            << summary(list,
                       {{QStringLiteral("message"), QJsonArray{QStringLiteral("A"), QStringLiteral("B")}}});
        const QVariantMap secret{{QStringLiteral("error"), QStringLiteral("Gone")},
                                 {QStringLiteral("token"), QStringLiteral("SECRET-token")}};
        QTest::newRow("secret keys left behind")
            << QVariant(secret) << QJsonValue(QStringLiteral("Gone"))
            << summary(secret, {{QStringLiteral("error"), QStringLiteral("Gone")}});
        const QVariantMap session{
            {QStringLiteral("message"), QStringLiteral("SIGNED_IN")},
            {QStringLiteral("session"), QStringLiteral("SECRET-session")},
            {QStringLiteral("user"),
             QVariantMap{{QStringLiteral("email"), QStringLiteral("SECRET@mail.test")}}}};
        QTest::newRow("session and person left behind")
            << QVariant(session) << QJsonValue(QStringLiteral("SIGNED_IN"))
            << summary(session, {{QStringLiteral("message"), QStringLiteral("SIGNED_IN")}});
        const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJTRUNSRVQiOjF9.SECRETsignature");
        QTest::newRow("bare token") << QVariant(jwt) << QJsonValue(QJsonValue::Undefined) << summary(jwt, {});
        const QVariantMap sentence{
            {QStringLiteral("message"), QStringLiteral("No user SECRET@mail.test, did you mean SECRET?")},
            {QStringLiteral("error"),
             QStringList{QStringLiteral("NOT_FOUND"), QStringLiteral("SECRET@x.test")}}};
        QTest::newRow("texts that are no codes")
            << QVariant(sentence) << QJsonValue(QStringLiteral("[REDACTED]"))
            << summary(sentence, {{QStringLiteral("message"), QStringLiteral("[REDACTED]")},
                                  {QStringLiteral("error"),
                                   QJsonArray{QStringLiteral("NOT_FOUND"), QStringLiteral("[REDACTED]")}}});
        QTest::newRow("text body") << QVariant(QStringLiteral("Bad gateway"))
                                   << QJsonValue(QJsonValue::Undefined)
                                   << summary(QStringLiteral("Bad gateway"), {});
        QTest::newRow("no body") << QVariant() << QJsonValue(QJsonValue::Undefined)
                                 << QJsonValue(QJsonValue::Null);
    }

    void carriesTheKeysOfAFailedReply()
    {
        QFETCH(QVariant, body);
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));
        const HttpFailure failure(
            HttpFailure::Kind::badResponse,
            {QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1:1/games?key=RAWGSECRET&page=2"))},
            QStringLiteral("Http status error [400]"), 400, body);
        logger.handle(std::make_exception_ptr(failure));
        const QJsonObject context = nextDelivery(delivered, server).context(QStringLiteral("talker"));

        QCOMPARE(context.value(QStringLiteral("response_statusCode")).toInt(), 400);
        QCOMPARE(context.value(QStringLiteral("request_url")).toString(),
                 QStringLiteral("http://127.0.0.1:1/games?key=[REDACTED]&page=2"));
        QTEST(context.value(QStringLiteral("backend_error_message")), "backendMessage");
        QTEST(context.value(QStringLiteral("response_data")), "responseData");
        QVERIFY(!server.received().last().contains("RAWGSECRET"));
        QVERIFY(!server.received().last().contains("SECRET"));
    }

    void aFailureWithoutReplyCarriesOnlyTheMessage()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));
        logger.handle(std::make_exception_ptr(HttpFailure(
            HttpFailure::Kind::connectionError, {QStringLiteral("GET"), QUrl(QStringLiteral("http://x/"))},
            QStringLiteral("The connection failed"))));
        const QJsonObject context = nextDelivery(delivered, server).context(QStringLiteral("talker"));
        QCOMPARE(context.keys(), QStringList{QStringLiteral("message")});
    }

    void failedRequestsOfTheApiBecomeReports()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        reporter.installProcessHooks();
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        HttpRequest request;
        request.method = "PATCH";
        request.url = QUrl(QStringLiteral("http://127.0.0.1:1/users/me"));
        request.setHeader("Authorization", "Bearer session-secret");
        request.json = QJsonObject{{QStringLiteral("password"), QStringLiteral("hunter2")}};
        HttpFailure failure(HttpFailure::Kind::badResponse, {QStringLiteral("PATCH"), request.url},
                            QStringLiteral("Http status error [503]"), 503,
                            QVariantMap{{QStringLiteral("message"), QStringLiteral("DB_DOWN")}});
        FailedRequestReporter().onError(failure, request);
        const Delivery delivery = nextDelivery(delivered, server);

        const QJsonObject context = delivery.context(QStringLiteral("http"));
        QCOMPARE(context.value(QStringLiteral("response_statusCode")).toInt(), 503);
        QCOMPARE(context.value(QStringLiteral("backend_error_message")).toString(),
                 QStringLiteral("DB_DOWN"));
        QCOMPARE(context.value(QStringLiteral("request_url")).toString(),
                 QStringLiteral("http://127.0.0.1:1/users/me"));
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(),
                 QStringLiteral("HttpFailure"));
        QVERIFY(!server.received().last().contains("session-secret"));
        QVERIFY(!server.received().last().contains("hunter2"));
    }

    // The paths of the service's routes that name a person or hold what she
    // typed reach the report with their variable segments as placeholders,
    // in the breadcrumb of the exchange and in the failed request's report.
    void personalPathsReachTheReportAsPlaceholders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reported");
        QTest::newRow("user exists") << "/user/user-exists/ana_SECRET/ana%40SECRET.test"
                                     << "/user/user-exists/:username/:email";
        QTest::newRow("search") << "/user/search/Ana%20SECRET"
                                << "/user/search/:text";
        QTest::newRow("search with a slash") << "/user/search/a%2FSECRET"
                                             << "/user/search/:text";
        QTest::newRow("search to invite") << "/user/search-to-invite/SECRET"
                                          << "/user/search-to-invite/:text";
        QTest::newRow("behind a base path") << "/api/v1/user/search/SECRET"
                                            << "/api/v1/user/search/:text";
        QTest::newRow("query kept apart") << "/user/search/SECRET?page=2"
                                          << "/user/search/:text?page=2";
        QTest::newRow("own profile") << "/user/info"
                                     << "/user/info";
        QTest::newRow("a friend's profile") << "/user/info/SECRET-42"
                                            << "/user/info/:id";
        QTest::newRow("several profiles, ids in the body") << "/user/info/multiple"
                                                           << "/user/info/multiple";
        QTest::newRow("a direct chat's friendship") << "/friendship/get?id=SECRET-7"
                                                    << "/friendship/get?id=:id";
        QTest::newRow("the friendship with a user") << "/friendship/with?user=SECRET-42"
                                                    << "/friendship/with?user=:user";
        QTest::newRow("friends, a page") << "/friendship/all?page=2"
                                         << "/friendship/all?page=2";
        QTest::newRow("a match") << "/match/info/m-1"
                                 << "/match/info/m-1";
        QTest::newRow("longer than the route") << "/user/search/SECRET/b"
                                               << "/user/search/:text";
    }

    void personalPathsReachTheReportAsPlaceholders()
    {
        QFETCH(QString, path);
        QFETCH(QString, reported);
        RawHttpServer service;
        QVERIFY(service.listen());
        service.setReply(503, "application/json", R"({"message":"DB_DOWN"})");
        RawHttpServer endpoint;
        QVERIFY(endpoint.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(endpoint)));
        reporter.installProcessHooks();
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        HttpClient client;
        client.addInterceptor(std::make_shared<FailedRequestReporter>());
        HttpRequest request;
        request.url = QUrl(service.baseUrl() + path, QUrl::StrictMode);
        QVERIFY_THROWS_EXCEPTION(HttpFailure, await(client.send(request)));
        const Delivery failed = nextDelivery(delivered, endpoint);
        QCOMPARE(failed.context(QStringLiteral("http")).value(QStringLiteral("request_url")).toString(),
                 service.baseUrl() + reported);

        reporter.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("later"))));
        const Delivery later = nextDelivery(delivered, endpoint);
        QStringList urls;
        for (const QJsonValue &crumb : later.breadcrumbs())
            urls << crumb.toObject()
                        .value(QStringLiteral("data"))
                        .toObject()
                        .value(QStringLiteral("url"))
                        .toString();
        QVERIFY2(urls.contains(service.baseUrl() + reported), qPrintable(urls.join(u' ')));
        if (reported != path)
            QVERIFY(!endpoint.received().join().contains("SECRET"));
    }

    // A sampled start sends the time spent on each route and each request as
    // transactions, with the addresses redacted as in reports; any other start
    // sends none. The decision is forced here both ways.
    void timingsAreSentForASampledStart_data()
    {
        QTest::addColumn<bool>("sampled");
        QTest::newRow("sampled") << true;
        QTest::newRow("not sampled") << false;
    }

    void timingsAreSentForASampledStart()
    {
        QFETCH(bool, sampled);
        RawHttpServer service;
        QVERIFY(service.listen());
        service.setReply(200, "application/json", "[]");
        RawHttpServer endpoint;
        QVERIFY(endpoint.listen());
        ErrorReporter reporter;
        ErrorReporter::Options settings = options(dsnOf(endpoint));
        settings.sampleTraces = sampled;
        reporter.init(settings);
        reporter.installProcessHooks();
        QCOMPARE(reporter.tracesSampled(), sampled);
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);

        reporter.enterRoute(QStringLiteral("search"));
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(service.baseUrl() + QStringLiteral("/user/search/SECRET?page=2"));
        await(client.send(request));
        reporter.enterRoute(QStringLiteral("/user/:id"));
        reporter.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("marker"))));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), sampled ? 3 : 1, 20000);
        QTest::qWait(300);
        QCOMPARE(endpoint.received().size(), sampled ? 3 : 1);

        QMap<QString, QJsonObject> transactions;
        for (const QByteArray &received : endpoint.received()) {
            const Delivery delivery = deliveryOf(received);
            if (delivery.item.value(QStringLiteral("type")).toString() == QLatin1String("transaction"))
                transactions.insert(delivery.event.value(QStringLiteral("transaction")).toString(),
                                    delivery.event);
        }
        QVERIFY(!endpoint.received().join().contains("SECRET"));
        if (!sampled) {
            QVERIFY(transactions.isEmpty());
            return;
        }
        const QString requestName =
            QStringLiteral("GET ") + service.baseUrl() + QStringLiteral("/user/search/:text");
        QCOMPARE(transactions.keys(), (QStringList{requestName, QStringLiteral("search")}));
        const QJsonObject timed = transactions.value(requestName);
        const QJsonObject trace = timed.value(u"contexts").toObject().value(u"trace").toObject();
        QCOMPARE(trace.value(u"op").toString(), QStringLiteral("http.client"));
        QCOMPARE(trace.value(u"status").toString(), QStringLiteral("ok"));
        QCOMPARE(trace.value(u"data").toObject().value(u"http.status_code").toInt(), 200);
        QCOMPARE(trace.value(u"trace_id").toString().size(), 32);
        QCOMPARE(timed.value(u"release").toString(), QStringLiteral("quorvane@1.2.3"));
        QVERIFY(timed.value(u"start_timestamp").toDouble() <= timed.value(u"timestamp").toDouble());
        const QJsonObject route = transactions.value(QStringLiteral("search"));
        QCOMPARE(route.value(u"contexts").toObject().value(u"trace").toObject().value(u"op").toString(),
                 QStringLiteral("navigation"));
        QVERIFY(route.value(u"start_timestamp").toDouble() <= timed.value(u"start_timestamp").toDouble());
        QVERIFY(route.value(u"timestamp").toDouble() >= timed.value(u"timestamp").toDouble());
    }

    // Without a DSN nothing is timed, whatever the sampling says.
    void timingsStayOffWithoutADsn()
    {
        ErrorReporter reporter;
        ErrorReporter::Options settings = options({});
        settings.sampleTraces = true;
        reporter.init(settings);
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        QVERIFY(!reporter.tracesSampled());
        reporter.enterRoute(QStringLiteral("search"));
        reporter.enterRoute(QStringLiteral("chat"));
        QTest::qWait(200);
        QVERIFY(delivered.isEmpty());
    }

    // Left to chance, about one start in ten sends timings.
    void aboutOneStartInTenIsSampled()
    {
        int sampled = 0;
        for (int start = 0; start < 400; ++start) {
            ErrorReporter reporter;
            ErrorReporter::Options settings = options(unusedDsn);
            settings.sampleTraces.reset();
            reporter.init(settings);
            sampled += reporter.tracesSampled() ? 1 : 0;
        }
        QVERIFY2(sampled > 10 && sampled < 80, qPrintable(QString::number(sampled)));
    }

    void everyHttpExchangeLeavesABreadcrumb()
    {
        RawHttpServer service;
        QVERIFY(service.listen());
        service.setReply(404, "application/json", R"({"message":"NOT_FOUND"})");
        ErrorReporter reporter;
        reporter.init(options(unusedDsn));
        reporter.installProcessHooks();
        HttpClient client;
        HttpRequest request;
        request.url = QUrl(service.baseUrl() + QStringLiteral("/games?key=RAWGSECRET"));
        QVERIFY_THROWS_EXCEPTION(HttpFailure, await(client.send(request)));

        QList<Breadcrumb> http;
        for (const Breadcrumb &crumb : reporter.breadcrumbs()) {
            if (crumb.category == QLatin1String("http"))
                http << crumb;
        }
        QCOMPARE(http.size(), 1);
        QCOMPARE(http.at(0).level, QStringLiteral("warning"));
        QCOMPARE(http.at(0).data.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
        QCOMPARE(http.at(0).data.value(QStringLiteral("url")).toString(),
                 service.baseUrl() + QStringLiteral("/games?key=[REDACTED]"));
        QCOMPARE(http.at(0).data.value(QStringLiteral("status_code")).toInt(), 404);
    }

    void rateLimitsSuppressLaterSends_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("secondSent");
        QTest::newRow("429 with Retry-After") << 429 << QByteArray("Retry-After: 60\r\n") << false;
        QTest::newRow("429 without header") << 429 << QByteArray() << false;
        QTest::newRow("quota on an accepted send")
            << 200 << QByteArray("X-Sentry-Rate-Limits: 60:error:organization\r\n") << false;
        QTest::newRow("quota for other categories")
            << 200 << QByteArray("X-Sentry-Rate-Limits: 60:transaction:organization\r\n") << true;
        QTest::newRow("no limit") << 200 << QByteArray() << true;
    }

    void rateLimitsSuppressLaterSends()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(bool, secondSent);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(status, "application/json", "{}", headers);
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);

        QVERIFY(
            !reporter.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("one")))).isEmpty());
        nextDelivery(delivered, server, status == 429 ? Outcome::rateLimited : Outcome::accepted);
        reporter.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("two"))));
        nextDelivery(delivered, server, secondSent ? Outcome::accepted : Outcome::rateLimited);
        QCOMPARE(server.received().size(), secondSent ? 2 : 1);
    }

    void aDeliveryFollowsNoRedirectToAnotherOrigin_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<int>("status");
        QTest::newRow("another host, 302") << "127.0.0.2" << 302;
        QTest::newRow("another host, 307") << "127.0.0.2" << 307;
        QTest::newRow("another host, 308") << "127.0.0.2" << 308;
        QTest::newRow("another port, 307") << "127.0.0.1" << 307;
    }

    void aDeliveryFollowsNoRedirectToAnotherOrigin()
    {
        QFETCH(QString, elsewhere);
        QFETCH(int, status);
        RawHttpServer other;
        QVERIFY(other.listen(QHostAddress(elsewhere)));
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(status, "text/plain", "moved",
                        "Location: " + other.baseUrl().toUtf8() + "/api/42/envelope/\r\n");
        const SentryTransport transport(*SentryDsn::parse(dsnOf(server)), QStringLiteral("1.2.3"));
        QCOMPARE(await(transport.send("{}\n")), Outcome::failed);
        QCOMPARE(server.received().size(), 1);
        QVERIFY2(other.received().isEmpty(), other.received().value(0).constData());
    }

    void aDeliveryReadsLittleOfTheReplyAndEndsInTime_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("drips");
        QTest::addColumn<Outcome>("outcome");
        const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        QTest::newRow("a short reply") << status + "Content-Length: 2048\r\nConnection: close\r\n\r\n"
                                       << qint64(2048) << false << Outcome::accepted;
        QTest::newRow("a large reply") << status + "Connection: close\r\n\r\n"
                                       << qint64(96 * 1024 * 1024) << false << Outcome::failed;
        QTest::newRow("a reply that drips") << status + "Content-Length: 60\r\nConnection: close\r\n\r\n"
                                            << qint64(60) << true << Outcome::failed;
    }

    void aDeliveryReadsLittleOfTheReplyAndEndsInTime()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, drips);
        QFETCH(Outcome, outcome);
        RawHttpServer server;
        QVERIFY(server.listen());
        if (drips)
            server.setDrippingReply(head, bodyBytes, 50ms);
        else
            server.setStreamedReply(head, bodyBytes);
        const SentryTransport transport(*SentryDsn::parse(dsnOf(server)), QStringLiteral("1.2.3"),
                                        SentryTransportLimits{300ms, 4096});
        QCOMPARE(await(transport.send("{}\n")), outcome);
        QTRY_VERIFY(server.allClosed());
        if (outcome == Outcome::failed)
            QVERIFY2(server.bytesWritten() < head.size() + bodyBytes,
                     qPrintable(QString::number(server.bytesWritten())));
    }

    void inertWithoutAValidAddress_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << ""
                               << "Error reporting is off: no SENTRY_DSN is configured.";
        QTest::newRow("malformed") << "https://example.com/42"
                                   << "Error reporting is off: SENTRY_DSN is not a valid address.";
    }

    void inertWithoutAValidAddress()
    {
        QFETCH(QString, dsn);
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter inert;
        inert.init(options(dsn));
        QVERIFY(!inert.isEnabled());
        QTEST(m_debugLines.join(QLatin1Char('\n')), "line");

        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(inert));
        logger.info(QStringLiteral("a line"));
        QVERIFY(inert.breadcrumbs().isEmpty());
        QVERIFY(
            inert.captureLogEntry({LogLevel::error, QStringLiteral("x"), QDateTime::currentDateTime(), {}})
                .isEmpty());
        QVERIFY(inert.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("x")))).isEmpty());
        QVERIFY(inert.writeCrashReport(std::make_exception_ptr(StateError(QStringLiteral("x")))).isEmpty());
        QVERIFY(!QDir(m_dir->filePath(QStringLiteral("crash-reports"))).exists());

        // A working reporter's report is the only one the endpoint ever sees.
        ErrorReporter working;
        working.init(options(dsnOf(server)));
        QSignalSpy delivered(&working, &ErrorReporter::delivered);
        const QString eventId =
            working.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("y"))));
        const Delivery delivery = nextDelivery(delivered, server);
        QCOMPARE(server.received().size(), 1);
        QCOMPARE(delivery.event.value(QStringLiteral("event_id")).toString(), eventId);
    }

    void linesBeforeInitLeaveNoBreadcrumbs()
    {
        ErrorReporter reporter;
        Logger logger;
        logger.addObserver(std::make_shared<SentryTalkerObserver>(reporter));
        logger.debug(QStringLiteral("early"));
        reporter.init(options(unusedDsn));
        logger.debug(QStringLiteral("late"));
        QCOMPARE(reporter.breadcrumbs().size(), 1);
        QVERIFY(reporter.breadcrumbs().at(0).message.endsWith(QLatin1String("late")));
    }

    void theTrailKeepsTheNewest100()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        for (int i = 0; i < 150; ++i)
            reporter.addBreadcrumb(QStringLiteral("navigation"), QStringLiteral("crumb %1").arg(i));
        QCOMPARE(reporter.breadcrumbs().size(), 100);
        QCOMPARE(reporter.breadcrumbs().first().message, QStringLiteral("crumb 50"));
        QCOMPARE(reporter.breadcrumbs().last().message, QStringLiteral("crumb 149"));

        reporter.reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("z"))));
        const QJsonArray sent = nextDelivery(delivered, server).breadcrumbs();
        QCOMPARE(sent.size(), 100);
        QCOMPARE(sent.first().toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("crumb 50"));
        QCOMPARE(sent.first().toObject().value(QStringLiteral("type")).toString(),
                 QStringLiteral("navigation"));
    }

    void qtMessagesBecomeBreadcrumbs_data()
    {
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("category");
        QTest::newRow("warning") << QtWarningMsg << "warning"
                                 << "";
        QTest::newRow("critical") << QtCriticalMsg << "error"
                                  << "";
        QTest::newRow("qml warning") << QtWarningMsg << "warning"
                                     << "qml";
    }

    void qtMessagesBecomeBreadcrumbs()
    {
        QFETCH(QtMsgType, type);
        QFETCH(QString, category);
        ErrorReporter reporter;
        reporter.init(options(unusedDsn));
        reporter.installProcessHooks();
        recordedQtMessages.clear();

        const QString text = QStringLiteral("Binding loop with Bearer qt-token");
        const QByteArray categoryName = category.isEmpty() ? QByteArray("default") : category.toUtf8();
        const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, categoryName.constData());
        qt_message_output(type, context, text);
        qt_message_output(QtDebugMsg, context, QStringLiteral("debug lines are left out"));

        QCOMPARE(reporter.breadcrumbs().size(), 1);
        const Breadcrumb crumb = reporter.breadcrumbs().at(0);
        QCOMPARE(crumb.category, QStringLiteral("qt"));
        QTEST(crumb.level, "level");
        QCOMPARE(crumb.message, QStringLiteral("Binding loop with Bearer [REDACTED]"));
        QCOMPARE(crumb.data.value(QStringLiteral("category")).toString(), category);
        // The handler that was there before still sees every message.
        QVERIFY(recordedQtMessages.contains(text));
        QVERIFY(recordedQtMessages.contains(QStringLiteral("debug lines are left out")));
    }

    // A logger's warning printed to the console passes Qt's message handler
    // under the layer's category; it is no Qt breadcrumb of its own.
    void consoleCopiesOfLogLinesAreNoBreadcrumbs()
    {
        ErrorReporter reporter;
        reporter.init(options(unusedDsn));
        reporter.installProcessHooks();
        recordedQtMessages.clear();
        DebugOutput::setSink({});

        Logger logger(shellLog(), QStringLiteral("probe"));
        logger.warning(QStringLiteral("a warning of ours"));
        logger.error(QStringLiteral("an error of ours"));

        QVERIFY(reporter.breadcrumbs().isEmpty());
        QCOMPARE(recordedQtMessages.size(), 2);
        QVERIFY(recordedQtMessages.first().endsWith(QStringLiteral("a warning of ours")));
    }

    void reportsUncaughtErrors()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter reporter;
        reporter.init(options(dsnOf(server)));
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        reporter.reportUncaught(std::make_exception_ptr(RangeError(QStringLiteral("index 5"))));
        const Delivery delivery = nextDelivery(delivered, server);
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(), QStringLiteral("RangeError"));
        QCOMPARE(delivery.exception()
                     .value(QStringLiteral("mechanism"))
                     .toObject()
                     .value(QStringLiteral("handled")),
                 QJsonValue(false));
        QCOMPARE(delivery.event.value(QStringLiteral("logger")).toString(), QStringLiteral("uncaught"));
    }

    void aCrashReportWaitsForTheNextStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << 200 << Outcome::accepted << false;
        QTest::newRow("rejected for good") << 400 << Outcome::rejected << false;
        QTest::newRow("server failure") << 503 << Outcome::failed << true;
        QTest::newRow("rate limited") << 429 << Outcome::rateLimited << true;
    }

    void aCrashReportWaitsForTheNextStart()
    {
        QFETCH(int, status);
        QFETCH(Outcome, outcome);
        QFETCH(bool, kept);
        ErrorReporter crashing;
        crashing.init(options(unusedDsn));
        crashing.addBreadcrumb(QStringLiteral("navigation"), QStringLiteral("to /chat"));
        const QString path =
            crashing.writeCrashReport(std::make_exception_ptr(StateError(QStringLiteral("fatal thing"))));
        QVERIFY(QFile::exists(path));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QCOMPARE(written.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
        QCOMPARE(QFileInfo(path).fileName(),
                 written.value(QStringLiteral("event_id")).toString() + QStringLiteral(".json"));

        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(status, "application/json", "{}");
        ErrorReporter nextStart;
        QSignalSpy delivered(&nextStart, &ErrorReporter::delivered);
        nextStart.init(options(dsnOf(server)));
        const Delivery delivery = nextDelivery(delivered, server, outcome);
        QCOMPARE(delivery.header.value(QStringLiteral("event_id")),
                 written.value(QStringLiteral("event_id")));
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(), QStringLiteral("StateError"));
        QCOMPARE(delivery.breadcrumbs().at(0).toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("to /chat"));
        QCOMPARE(QFile::exists(path), kept);
        if (!kept)
            return;

        server.setReply(200, "application/json", "{}");
        ErrorReporter thirdStart;
        QSignalSpy deliveredLater(&thirdStart, &ErrorReporter::delivered);
        thirdStart.init(options(dsnOf(server)));
        nextDelivery(deliveredLater, server);
        QVERIFY(!QFile::exists(path));
    }

    void aCrashReportNeedsAWholeEventId_data()
    {
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<bool>("written");
        const QString id = QString(32, u'a');
        QTest::newRow("well formed") << id << true;
        QTest::newRow("trailing line break") << id + QLatin1Char('\n') << false;
        QTest::newRow("upper case") << QString(32, u'A') << false;
    }

    void aCrashReportNeedsAWholeEventId()
    {
        QFETCH(QString, eventId);
        QTemporaryDir folder;
        const CrashReportStore store(folder.filePath(QStringLiteral("reports")));
        const QString path = store.write(QJsonObject{{QStringLiteral("event_id"), eventId}});
        QTEST(!path.isEmpty(), "written");
        QTEST(store.pending().size() == 1, "written");
    }

    void unreadableCrashReportsAreDropped()
    {
        ErrorReporter crashing;
        crashing.init(options(unusedDsn));
        const QString good = crashing.writeCrashReport({});
        const QString bad = QFileInfo(good).path() + QStringLiteral("/0000.json");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();

        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter nextStart;
        QSignalSpy delivered(&nextStart, &ErrorReporter::delivered);
        nextStart.init(options(dsnOf(server)));
        const Delivery delivery = nextDelivery(delivered, server);
        QCOMPARE(delivery.exception().value(QStringLiteral("type")).toString(),
                 QStringLiteral("std::terminate"));
        QVERIFY(!QFile::exists(bad));
        QVERIFY(!QFile::exists(good));
        QVERIFY(m_debugLines.contains(
            QStringLiteral("Error reporting dropped an unreadable crash report: 0000.json")));
    }

    void anErrorThatEndsTheProcessIsSentAtTheNextStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("previousHandlerOutput");
        QTest::newRow("exception out of main")
            << "throw"
            << "StateError"
            << "Bad state: helper gave up"
            << "terminate called after throwing an instance of 'StateError'";
        QTest::newRow("qFatal") << "fatal"
                                << "qFatal"
                                << "helper hit a fatal error with Bearer [REDACTED]"
                                << "helper hit a fatal error";
    }

    void anErrorThatEndsTheProcessIsSentAtTheNextStart()
    {
        QFETCH(QString, mode);
        QFETCH(QString, previousHandlerOutput);
        const QString directory = m_dir->filePath(QStringLiteral("crash-reports"));
        QProcess helper;
        helper.start(QStringLiteral(CRASH_REPORT_HELPER), {mode, directory});
        QVERIFY(helper.waitForFinished(60000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QVERIFY2(helper.readAllStandardError().contains(previousHandlerOutput.toUtf8()),
                 "the previous handler did not run");

        const QStringList reports = QDir(directory).entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        const QString path = QDir(directory).filePath(reports.first());
        QCOMPARE(modeOf(path), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("helper-secret"));
        file.close();

        RawHttpServer server;
        QVERIFY(server.listen());
        ErrorReporter nextStart;
        QSignalSpy delivered(&nextStart, &ErrorReporter::delivered);
        nextStart.init(options(dsnOf(server)));
        const Delivery delivery = nextDelivery(delivered, server);
        QTEST(delivery.exception().value(QStringLiteral("type")).toString(), "type");
        QTEST(delivery.exception().value(QStringLiteral("value")).toString(), "value");
        QCOMPARE(delivery.event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
        QCOMPARE(delivery.event.value(QStringLiteral("release")).toString(),
                 QStringLiteral("quorvane@9.9.9"));
        QCOMPARE(delivery.breadcrumbs().at(0).toObject().value(QStringLiteral("message")).toString(),
                 QStringLiteral("before the end"));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestErrorReporter)
#include "tst_error_reporter.moc"
