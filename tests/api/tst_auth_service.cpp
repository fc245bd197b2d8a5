#include "api/auth_service.h"
#include "api/mail_service.h"
#include "api/session_services.h"
#include "api_test_support.h"
#include "core/debug_output.h"
#include "peers/raw_http_server.h"

#include <QTcpServer>

using namespace ApiTestSupport;

namespace {

// The session services' seams as start-up will register them; these record
// what the sign-in flow asks of them.
struct RecordingChannel : LiveChannel {
    // Counts calls, so a test can tell a single start from a repeated one.
    int starts = 0;
    void start() override { ++starts; }
};

struct RecordingNotifications : DesktopNotifications {
    int initializations = 0;
    // Set by a test before the call to make the set-up fail.
    bool fail = false;
    QCoro::Task<> initialize() override
    {
        // Counted before the possible failure, so a failed attempt is counted as well.
        ++initializations;
        if (fail)
            throw Exception(QStringLiteral("no notification client"));
        // Makes this function a coroutine even though it awaits nothing. The exception above is
        // therefore kept in the task and appears where the task is awaited, not at the call
        // itself.
        co_return;
    }
};

// Gives an address where nothing listens: port 0 lets the system pick a free port, and the local
// server closes when it goes out of scope. The port number must be read while the server is still
// listening.
QString closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

} // namespace

// Sign-in, sign-up, the availability check, the password reset and the
// recovery mail against the stand-in, with the session in the real test keyring.
class TestAuthService : public QObject {
    Q_OBJECT

private:
    DevserverProcess m_server;
    // Shared with SessionServices, so the test can read the counters after the sign-in flow has
    // used the object.
    std::shared_ptr<RecordingChannel> m_channel;
    std::shared_ptr<RecordingNotifications> m_notifications;
    // Whole debug lines in order of arrival. The contains() checks on this list compare complete
    // lines, not parts of them.
    QStringList m_debug;

    // Waits for the deletion to finish, so the next step cannot see a leftover token.
    void clearSession() { await(SecureStore().deleteAll()); }

private slots:
    void initTestCase()
    {
        useTestIdentity("tst_auth_service");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // One server process serves all tests; a failure here keeps them from running.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
        // The sink captures this object, so cleanupTestCase() has to remove it before the object
        // goes away.
        DebugOutput::setSink([this](const QString &line) { m_debug.append(line); });
    }

    void cleanupTestCase() { DebugOutput::setSink({}); }

    // Runs before each test function and each data row.
    void init()
    {
        // Needed each time because one test points the configuration to a closed port.
        configureFor(m_server.baseUrl());
        // Also undoes account changes: the password reset test gives the demo user a new password,
        // while a later test signs in with the original one.
        m_server.reset();
        clearSession();
        m_channel = std::make_shared<RecordingChannel>();
        m_notifications = std::make_shared<RecordingNotifications>();
        // New objects each time, so the counters start at zero and a failure flag set by an
        // earlier test is gone.
        SessionServices::setLiveChannel(m_channel);
        SessionServices::setDesktopNotifications(m_notifications);
        // Comes last, so lines written during the set-up are dropped too.
        m_debug.clear();
    }

    void signInStoresTheSessionAndStartsTheServices()
    {
        const QVariantMap reply =
            await(AuthService().login(QStringLiteral("ana"), QStringLiteral("ana-demo-pass")));
        const QJsonObject received = m_server.lastRequest();
        QCOMPARE(received.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(received.value(QStringLiteral("path")).toString(), QStringLiteral("/auth/sign-in"));
        // Compares the whole object, so an additional field in the body would fail as well.
        QCOMPARE(bodyOf(received),
                 (QJsonObject{{QStringLiteral("username"), QStringLiteral("ana")},
                              {QStringLiteral("password"), QStringLiteral("ana-demo-pass")}}));
        // Signing in must not carry a bearer header; there is no session yet.
        QVERIFY(!hasHeader(received, QStringLiteral("Authorization")));
        const QString token = reply.value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(stored(QStringLiteral("token")), std::optional<QString>(token));
        // The user id is taken from the nested user object of the reply, not from its top level.
        QCOMPARE(stored(QStringLiteral("userId")),
                 std::optional<QString>(
                     reply.value(QStringLiteral("user")).toMap().value(QStringLiteral("_id")).toString()));
        // One successful sign-in brings up each service exactly once.
        QCOMPARE(m_notifications->initializations, 1);
        QCOMPARE(m_channel->starts, 1);
        QVERIFY(m_debug.contains(QStringLiteral("Iniciando servicio con token disponible")));
        QVERIFY(m_debug.contains(QStringLiteral("Servicio iniciado automáticamente con token")));
    }

    // The service's own code reaches the caller in the map instead of an exception, and nothing is
    // stored or started.
    void refusedSignInGivesTheServiceCode()
    {
        const QVariantMap reply = await(AuthService().login(QStringLiteral("ana"), QStringLiteral("wrong")));
        QCOMPARE(reply, (QVariantMap{{QStringLiteral("error"), true},
                                     {QStringLiteral("message"), QStringLiteral("INVALID_CREDENTIALS")}}));
        QCOMPARE(stored(QStringLiteral("token")), std::nullopt);
        QCOMPARE(m_channel->starts, 0);
    }

    // A status of 200 does not by itself mean success: without a token the reply is handed on as
    // it came and no session is written.
    void signInReplyWithoutTokenIsReturnedUnchanged()
    {
        m_server.addFault({{QStringLiteral("path"), QStringLiteral("/auth/sign-in")},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("body"), QJsonObject{{QStringLiteral("error"), true},
                                                                {QStringLiteral("message"),
                                                                 QStringLiteral("INVALID_CREDENTIALS")}}}});
        const QVariantMap reply = await(AuthService().login(QStringLiteral("ana"), QStringLiteral("x")));
        QCOMPARE(reply, (QVariantMap{{QStringLiteral("error"), true},
                                     {QStringLiteral("message"), QStringLiteral("INVALID_CREDENTIALS")}}));
        QCOMPARE(stored(QStringLiteral("token")), std::nullopt);
    }

    // Each row breaks one condition for a usable session: the user object, its id, a token that is
    // text, an id that is text, and a token that is not empty.
    void incompleteSessionIsNeverStored_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("token without user") << QJsonObject{{QStringLiteral("token"), QStringLiteral("t-1")}};
        QTest::newRow("user without id") << QJsonObject{{QStringLiteral("token"), QStringLiteral("t-1")},
                                                        {QStringLiteral("user"), QJsonObject()}};
        QTest::newRow("token not text") << QJsonObject{
            {QStringLiteral("token"), 5},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), QStringLiteral("u1")}}}};
        QTest::newRow("id not text") << QJsonObject{
            {QStringLiteral("token"), QStringLiteral("t-1")},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), 7}}}};
        QTest::newRow("empty token") << QJsonObject{
            {QStringLiteral("token"), QString()},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("_id"), QStringLiteral("u1")}}}};
    }

    // Sends the same broken reply to both sign-in and sign-up. Token and user id are stored
    // together or not at all, since half a session would look signed in without saying who is.
    void incompleteSessionIsNeverStored()
    {
        QFETCH(QJsonObject, reply);
        for (const QString &path : {QStringLiteral("/auth/sign-in"), QStringLiteral("/auth/sign-up")})
            m_server.addFault({{QStringLiteral("path"), path},
                               {QStringLiteral("status"), 200},
                               {QStringLiteral("body"), reply}});
        // Sign-in turns each of these replies into NETWORK_ERROR, even the one that has no user at
        // all.
        QCOMPARE(await(AuthService().login(QStringLiteral("ana"), QStringLiteral("x"))),
                 (QVariantMap{{QStringLiteral("error"), true},
                              {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
        // Sign-up differs: a reply without a "user" key comes back unchanged, so {"token": "t-1"}
        // stays as it is. With the key present but the session unusable, as in {"token": "t-1",
        // "user": {}}, it gives the error map. The key is "Error" with a capital here and "error"
        // for sign-in, and map keys are case-sensitive.
        const QVariantMap signUpExpected =
            reply.contains(QStringLiteral("user"))
                ? QVariantMap{{QStringLiteral("Error"), true},
                              {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}
                : reply.toVariantMap();
        const RegisterModel model{QStringLiteral("N"),
                                  QStringLiteral("n"),
                                  QStringLiteral("n@x.test"),
                                  QStringLiteral("password1"),
                                  {4}};
        QCOMPARE(await(AuthService().registerUser(model)), signUpExpected);
        // Checked after both calls, so neither of them may have left a part of the session behind.
        QCOMPARE(stored(QStringLiteral("token")), std::nullopt);
        QCOMPARE(stored(QStringLiteral("userId")), std::nullopt);
        QCOMPARE(m_channel->starts, 0);
    }

    void wrongShapeAndUnreachableGiveNetworkError()
    {
        // Valid JSON of the wrong kind: an array where an object is expected.
        m_server.addFault({{QStringLiteral("path"), QStringLiteral("/auth/sign-in")},
                           {QStringLiteral("status"), 200},
                           {QStringLiteral("body"), QJsonArray{1}}});
        const QVariantMap networkError{{QStringLiteral("error"), true},
                                       {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}};
        QCOMPARE(await(AuthService().login(QStringLiteral("ana"), QStringLiteral("x"))), networkError);
        // From here on the calls have nothing to connect to, so this has to follow the test of the
        // wrong shape, which needs the server.
        configureFor(closedPortUrl());
        QCOMPARE(await(AuthService().login(QStringLiteral("ana"), QStringLiteral("x"))), networkError);
        // An empty model is enough, since the request never arrives. Sign-up and the availability
        // check report under "Error", sign-in under "error".
        QCOMPARE(await(AuthService().registerUser({})),
                 (QVariantMap{{QStringLiteral("Error"), true},
                              {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
        QCOMPARE(await(AuthService().verifyUser(QStringLiteral("a"), QStringLiteral("b"))),
                 (QVariantMap{{QStringLiteral("Error"), true},
                              {QStringLiteral("message"), QStringLiteral("NETWORK_ERROR")}}));
    }

    void signUpStoresTheSessionAndStartsTheServices()
    {
        const RegisterModel model{QStringLiteral("Nora"),
                                  QStringLiteral("nora"),
                                  QStringLiteral("nora@quorvane.test"),
                                  QStringLiteral("nora-pass-1"),
                                  {4, 187}};
        const QVariantMap reply = await(AuthService().registerUser(model));
        const QJsonObject received = m_server.lastRequest();
        QCOMPARE(received.value(QStringLiteral("path")).toString(), QStringLiteral("/auth/sign-up"));
        QCOMPARE(header(received, QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        // The platform ids travel as JSON numbers in the order given, not as text.
        QCOMPARE(bodyOf(received).value(QStringLiteral("platforms")), QJsonValue(QJsonArray{4, 187}));
        QCOMPARE(bodyOf(received).value(QStringLiteral("email")),
                 QJsonValue(QStringLiteral("nora@quorvane.test")));
        QCOMPARE(stored(QStringLiteral("token")),
                 std::optional<QString>(reply.value(QStringLiteral("token")).toString()));
        // A successful sign-up leaves the user signed in, with the channel started as after
        // sign-in.
        QCOMPARE(m_channel->starts, 1);
    }

    void refusedSignUpGivesTheServiceCode()
    {
        // Only the username collides; the mail address is different, so the expected code can come
        // only from the name.
        const RegisterModel taken{QStringLiteral("Ana"),
                                  QStringLiteral("ana"),
                                  QStringLiteral("other@quorvane.test"),
                                  QStringLiteral("password1"),
                                  {}};
        // A code from the service comes under "error" in lower case, unlike the "Error" that
        // sign-up uses when the connection fails.
        QCOMPARE(await(AuthService().registerUser(taken)),
                 (QVariantMap{{QStringLiteral("error"), true},
                              {QStringLiteral("message"), QStringLiteral("USERNAME_IN_USE")}}));
        QCOMPARE(stored(QStringLiteral("token")), std::nullopt);
        // A created status with a token but no user: the reply is returned unchanged, yet the
        // token is not stored.
        m_server.addFault(
            {{QStringLiteral("path"), QStringLiteral("/auth/sign-up")},
             {QStringLiteral("status"), 201},
             {QStringLiteral("body"), QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}}}});
        QCOMPARE(await(AuthService().registerUser(taken)),
                 (QVariantMap{{QStringLiteral("token"), QStringLiteral("t")}}));
        QCOMPARE(stored(QStringLiteral("token")), std::nullopt);
    }

    void verifyUserEncodesBothSegments_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("result");
        // A space becomes %20 and a plus sign %2B, so neither can be mistaken for the other. An
        // empty map means that the name and address are available.
        QTest::newRow("free") << QStringLiteral("new one") << QStringLiteral("a+b@x.test")
                              << QStringLiteral("/user/user-exists/new%20one/a%2Bb%40x.test")
                              << QVariantMap();
        // The slash and question mark in the second value must stay inside its segment: "x/y?z"
        // arrives as "x%2Fy%3Fz". The taken name is reported through a normal reply, hence "error"
        // in lower case.
        QTest::newRow("taken") << QStringLiteral("ana") << QStringLiteral("x/y?z")
                               << QStringLiteral("/user/user-exists/ana/x%2Fy%3Fz")
                               << QVariantMap{{QStringLiteral("error"), true},
                                              {QStringLiteral("message"), QStringLiteral("USERNAME_IN_USE")}};
    }

    void verifyUserEncodesBothSegments()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, path);
        QFETCH(QVariantMap, result);
        QCOMPARE(await(AuthService().verifyUser(username, email)), result);
        // Compares the path in its encoded form; a decoded one would hide a missing escape.
        QCOMPARE(m_server.lastRequest().value(QStringLiteral("path")).toString(), path);
    }

    // With an error status the message is passed on in the shape it had, here a list with one
    // code, so callers must be ready for a list as well as a string. The key is "Error" in this
    // case.
    void refusedAvailabilityCheckGivesTheCode()
    {
        m_server.addFault(
            {{QStringLiteral("path"), QStringLiteral("/user/user-exists/a/b")},
             {QStringLiteral("status"), 400},
             {QStringLiteral("body"),
              QJsonObject{{QStringLiteral("message"), QJsonArray{QStringLiteral("EMAIL_INVALID")}}}}});
        QCOMPARE(await(AuthService().verifyUser(QStringLiteral("a"), QStringLiteral("b"))),
                 (QVariantMap{{QStringLiteral("Error"), true},
                              {QStringLiteral("message"), QVariantList{QStringLiteral("EMAIL_INVALID")}}}));
    }

    void passwordResetSendsTheResetToken()
    {
        // Has to come first: asking for the mail makes the server issue the reset token that is
        // read below.
        await(MailService().restorePassword(QStringLiteral("ana@quorvane.test")));
        const QJsonObject mail = m_server.lastRequest();
        QCOMPARE(mail.value(QStringLiteral("path")).toString(),
                 QStringLiteral("/auth/recover-password-email"));
        QCOMPARE(bodyOf(mail), (QJsonObject{{QStringLiteral("email"), QStringLiteral("ana@quorvane.test")}}));
        const QString resetToken = m_server.resetToken();
        await(AuthService().updatePassword(
            QJsonObject{{QStringLiteral("password"), QStringLiteral("brand-new-pass")}}, resetToken));
        // Read before the sign-in below, which would replace it as the last request.
        const QJsonObject received = m_server.lastRequest();
        QCOMPARE(received.value(QStringLiteral("method")).toString(), QStringLiteral("PATCH"));
        QCOMPARE(received.value(QStringLiteral("path")).toString(), QStringLiteral("/auth/update-password"));
        // The keyring is empty in this test, so the bearer value can come only from the token
        // passed in.
        QCOMPARE(header(received, QStringLiteral("Authorization")), QStringLiteral("Bearer ") + resetToken);
        QCOMPARE(header(received, QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        // Proves that the new password took effect: a refused sign-in would carry an "error" key.
        QVERIFY(!await(AuthService().login(QStringLiteral("ana"), QStringLiteral("brand-new-pass")))
                     .contains(QStringLiteral("error")));
    }

    // Unlike the calls that answer with a map, this one throws, and the caller gets the
    // HttpFailure with its status. The same failure is also written to the debug output.
    void failedPasswordResetIsPassedOn()
    {
        const auto failure = as<HttpFailure>(failureOf(AuthService().updatePassword(
            QJsonObject{{QStringLiteral("password"), QStringLiteral("brand-new-pass")}},
            QStringLiteral("bogus"))));
        QVERIFY(failure);
        QCOMPARE(failure->status(), std::optional<int>(401));
        QVERIFY(m_debug.contains(failure->toString()));
    }

    // The mail service replaces the HTTP failure with a plain Exception whose message begins with
    // the text of the original, so callers cannot read a status from it.
    void failedRecoveryMailIsWrapped()
    {
        const auto failure =
            as<Exception>(failureOf(MailService().restorePassword(QStringLiteral("nobody@x.test"))));
        QVERIFY(failure);
        // A second request is made to rule out the HttpFailure type itself, because catching by
        // the general type would also accept a derived one.
        QVERIFY(!as<HttpFailure>(failureOf(MailService().restorePassword(QStringLiteral("nobody@x.test")))));
        QVERIFY(failure->message().startsWith(QStringLiteral("HttpFailure [badResponse]")));
    }

    // init() has emptied the keyring, so the start must stop at the missing token, before the
    // notifications are touched, and say so only in the debug output.
    void servicesStayDownWithoutToken()
    {
        await(AuthService().initializeAndStartService());
        QCOMPARE(m_notifications->initializations, 0);
        QCOMPARE(m_channel->starts, 0);
        QVERIFY(m_debug.contains(QStringLiteral("No se puede iniciar servicio: token no encontrado")));
    }

    void failedNotificationSetUpKeepsTheChannelDown()
    {
        // Stores the session without going through login(), which would already have started the
        // services and raised the counters.
        storeSessionOf(m_server, QStringLiteral("ana"), QStringLiteral("ana-demo-pass"));
        m_notifications->fail = true;
        // Must not throw: the failure is caught inside and logged. Notifications are set up before
        // the channel starts, so when that step fails the channel stays down.
        await(AuthService().initializeAndStartService());
        QCOMPARE(m_channel->starts, 0);
        QVERIFY(m_debug.contains(
            QStringLiteral("Error al inicializar servicio: Exception: no notification client")));
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
