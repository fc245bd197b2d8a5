#include "api/auth_service.h"
#include "api/failed_request_reporter.h"
#include "api/http_request_logger.h"
#include "api/live_channel_logger.h"
#include "api/mail_service.h"
#include "api/match_service.h"
#include "api/rawg_service.h"
#include "api/redaction.h"
#include "api/session_services.h"
#include "api/user_service.h"
#include "api_test_support.h"
#include "core/debug_output.h"
#include "core/routing_logger.h"

using namespace ApiTestSupport;

namespace {

struct RecordingSink : FailedRequestSink {
    QList<FailedRequestReport> reports;
    void sendFailedRequest(const FailedRequestReport &report) override { reports.append(report); }
};

struct IdleChannel : LiveChannel {
    void start() override {}
};

struct IdleNotifications : DesktopNotifications {
    QCoro::Task<> initialize() override { co_return; }
};

QString reportText(const FailedRequestReport &report)
{
    QStringList parts{report.method, report.url, Redaction::text(report.requestBody),
                      Redaction::text(report.responseBody)};
    for (const auto &[name, value] : report.requestHeaders)
        parts << QString::fromUtf8(name + ": " + value);
    return parts.join(QLatin1Char('\n'));
}

QJsonObject fault(const QString &path, int status, const QJsonValue &body)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("status"), status},
            {QStringLiteral("body"), body},
            {QStringLiteral("times"), 1}};
}

} // namespace

// Runs the calls that carry secrets, successful and failing, and proves that
// no password, token, setup key or games-database key reaches the debug
// output, any logger's history or a failed-request report.
class TestSecretRedaction : public QObject {
    Q_OBJECT

private:
    DevserverProcess m_server;

private slots:
    void initTestCase()
    {
        useTestIdentity("tst_secret_redaction");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        configureFor(m_server.baseUrl());
        SessionServices::setLiveChannel(std::make_shared<IdleChannel>());
        SessionServices::setDesktopNotifications(std::make_shared<IdleNotifications>());
    }

    void noSecretReachesAnyLogSink()
    {
        QStringList debug;
        DebugOutput::setSink([&debug](const QString &line) { debug.append(line); });
        const auto sink = std::make_shared<RecordingSink>();
        FailedRequestReporter::setSink(sink);
        QStringList secrets{QStringLiteral("ana-demo-pass"),       QStringLiteral("nora-secret-pass-1"),
                            QStringLiteral("renewed-secret-pass"), QStringLiteral("deleted-secret-pass"),
                            QStringLiteral("rawg-test-key-123"),   QStringLiteral("leaky-token-xyz"),
                            QStringLiteral("leaky-setup-key-xyz")};

        const AuthService auth;
        const MailService mail;
        const UserService users;
        const MatchService matches;
        const RawgService rawg;

        const QVariantMap session = await(auth.login(QStringLiteral("ana"), QStringLiteral("ana-demo-pass")));
        secrets << session.value(QStringLiteral("token")).toString();
        const RegisterModel nora{QStringLiteral("Nora"),
                                 QStringLiteral("nora"),
                                 QStringLiteral("nora@quorvane.test"),
                                 QStringLiteral("nora-secret-pass-1"),
                                 {4}};
        secrets << await(auth.registerUser(nora)).value(QStringLiteral("token")).toString();
        await(mail.restorePassword(QStringLiteral("ana@quorvane.test")));
        const QString resetToken = m_server.resetToken();
        secrets << resetToken;
        await(users.getUserInfoByExternalToken(resetToken));
        const QVariantMap renewed = await(auth.updatePassword(
            QJsonObject{{QStringLiteral("password"), QStringLiteral("renewed-secret-pass")}}, resetToken));
        secrets << renewed.value(QStringLiteral("token")).toString();
        const QVariantMap signedIn =
            await(auth.login(QStringLiteral("ana"), QStringLiteral("renewed-secret-pass")));
        secrets << signedIn.value(QStringLiteral("token")).toString();
        QVERIFY(secrets.last().size() > 10);

        const QString match = m_server.data()
                                  .value(QStringLiteral("matches"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("_id"))
                                  .toString();
        secrets << await(matches.getTokenForLiveMatchRoom({match, true, true}));
        const std::optional<QString> setupKey = await(matches.getNetbirdKey(match));
        QVERIFY(setupKey);
        secrets << *setupKey;
        await(rawg.searchGames(QStringLiteral("portal"), QStringLiteral("4")));
        await(users.getUserInfo());

        m_server.addFault(fault(QStringLiteral("/api/games"), 500,
                                QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}));
        QVERIFY(failureOf(rawg.getPlatformGames(QStringLiteral("4"))));
        m_server.addFault(fault(QStringLiteral("/user/info"), 500,
                                QJsonObject{{QStringLiteral("token"), QStringLiteral("leaky-token-xyz")},
                                            {QStringLiteral("message"), QStringLiteral("BOOM")}}));
        const auto rewritten = as<HttpFailure>(failureOf(users.getUserInfo()));
        QVERIFY(rewritten);
        QVERIFY(rewritten->message().startsWith(QStringLiteral("Backend Error [500]: ")));
        m_server.addFault(fault(QStringLiteral("/super/user"), 503,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("LATER")}}));
        QVERIFY(failureOf(users.deleteUser(QStringLiteral("deleted-secret-pass"))));
        m_server.addFault(
            fault(QStringLiteral("/match/netbird-key/") + match, 500,
                  QJsonObject{{QStringLiteral("setupKey"), QStringLiteral("leaky-setup-key-xyz")}}));
        QCOMPARE(await(matches.getNetbirdKey(match)), std::nullopt);
        m_server.addFault(fault(QStringLiteral("/auth/sign-in"), 500,
                                QJsonObject{{QStringLiteral("message"), QStringLiteral("BOOM")},
                                            {QStringLiteral("token"), QStringLiteral("leaky-token-xyz")}}));
        await(auth.login(QStringLiteral("ana"), QStringLiteral("renewed-secret-pass")));

        DebugOutput::setSink({});
        FailedRequestReporter::setSink(nullptr);
        QCOMPARE(sink->reports.size(), 2);

        QStringList everything = debug;
        for (const HttpClient *client : {&auth.httpClient(), &mail.httpClient(), &users.httpClient(),
                                         &matches.httpClient(), &rawg.httpClient()}) {
            QVERIFY(client->requestLogger());
            for (const LogEntry &entry : client->requestLogger()->log().history())
                everything << entry.formatted();
        }
        for (const Logger *logger : {&liveChannelLogger(), &routingLogger()}) {
            for (const LogEntry &entry : logger->history())
                everything << entry.formatted();
        }
        for (const FailedRequestReport &report : std::as_const(sink->reports))
            everything << reportText(report);
        QVERIFY(everything.size() > 20);
        QVERIFY(std::any_of(everything.cbegin(), everything.cend(),
                            [](const QString &line) { return line.contains(Redaction::mask); }));
        for (const QString &secret : std::as_const(secrets)) {
            QVERIFY(!secret.isEmpty());
            for (const QString &line : std::as_const(everything))
                QVERIFY2(!line.contains(secret),
                         qPrintable(QStringLiteral("a secret reached a log sink: ") + line));
        }
        QVERIFY(
            std::none_of(sink->reports.cbegin(), sink->reports.cend(), [](const FailedRequestReport &report) {
                return std::any_of(report.requestHeaders.cbegin(), report.requestHeaders.cend(),
                                   [](const HttpRequest::Header &h) {
                                       return h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
                                   });
            }));
    }

    void aLongReplyIsKeptCutInTheLog_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answered") << 200;
        QTest::newRow("failed") << 500;
    }

    // A reply carrying a name of a million characters: the request logger's
    // history keeps the start of its line, with its secrets still masked.
    void aLongReplyIsKeptCutInTheLog()
    {
        QFETCH(int, status);
        const auto previous = DebugOutput::setSink([](const QString &) {});
        const QString name = QStringLiteral("Bruno ") + QString(999994, QLatin1Char('W'));
        m_server.addFault(
            fault(QStringLiteral("/user/info"), status,
                  QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("leaky-token-xyz")},
                              {QStringLiteral("name"), name}}));
        const UserService users;
        failureOf(users.getUserInfo());
        DebugOutput::setSink(previous);

        const QList<LogEntry> &history = users.httpClient().requestLogger()->log().history();
        const auto reply = std::find_if(history.cbegin(), history.cend(), [](const LogEntry &entry) {
            return entry.message.startsWith(QStringLiteral("<--")) &&
                   entry.message.contains(QStringLiteral("/user/info"));
        });
        QVERIFY(reply != history.cend());
        QVERIFY2(reply->message.size() <= Logger::lineLimit + 40,
                 qPrintable(QString::number(reply->message.size())));
        QVERIFY(reply->message.contains(QStringLiteral("Bruno WWW")));
        QVERIFY(reply->message.contains(Redaction::mask));
        QVERIFY(!reply->message.contains(QStringLiteral("leaky-token-xyz")));
    }

    // A service that lives long (a repository's, a page's) logs every request
    // it makes; what it keeps of them is its newest lines only.
    void aServiceKeepsOnlyItsNewestLogLines()
    {
        const auto previous = DebugOutput::setSink([](const QString &) {});
        const UserService users;
        constexpr int reads = 100;
        for (int read = 0; read < reads; ++read)
            failureOf(users.getUserInfoById(QStringLiteral("%1").arg(read, 24, 10, QLatin1Char('0'))));
        DebugOutput::setSink(previous);

        const QList<LogEntry> &history = users.httpClient().requestLogger()->log().history();
        QCOMPARE(history.size(), HttpRequestLogger::historyLimit);
        QVERIFY(
            history.last().message.contains(QStringLiteral("%1").arg(reads - 1, 24, 10, QLatin1Char('0'))));
    }
};

QTEST_GUILESS_MAIN(TestSecretRedaction)
#include "tst_secret_redaction.moc"
