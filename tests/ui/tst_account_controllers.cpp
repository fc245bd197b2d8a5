/*
 * Drives the sign-in, registration, recovery and reset controllers against a local service and
 * checks what they send, show and store and where they lead. The service starts and the locator is
 * filled once; before each test row the service, keyring, alerts and toasts are emptied. A typical
 * test scripts a reply with addFault or stallOnce, submits, waits until the controller is idle and
 * then compares request counts, alert texts, toast kinds, stored keys or the route. Alerts, toasts
 * and router are shared by all tests, so recorders and starting routes have to be set before the
 * step under test.
 */
#include "app/locator_registration.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_token.h"
#include "state/service_session.h"
#include "ui/account/forgot_password_controller.h"
#include "ui/account/login_controller.h"
#include "ui/account/recover_password_token_controller.h"
#include "ui/account/register_controller.h"
#include "ui/components/alerts.h"
#include "ui/components/toasts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

ServiceLocator &locator()
{
    return ServiceLocator::instance();
}

Router &router()
{
    return locator().get<Router>();
}

// Takes the expected text from the translations, so rewording one breaks no test: USERNAME_IN_USE
// is looked up as ERRORS.SERVER.USERNAME_IN_USE.
QString serverText(const QString &code)
{
    return TranslationProvider::instance().text(u"ERRORS.SERVER."_s + code);
}

// Reads through a SecureStore of its own, apart from the controller under test; the tests take
// nullopt as nothing stored under the key.
std::optional<QString> stored(const QString &key)
{
    return QTASK_VALUE(SecureStore().read(key));
}

// Where step one asks about the values verifyFreeValues() sends.
const QString freeValuesPath = u"/user/user-exists/nuevo/nuevo%40quorvane.test"_s;

// Makes values at the edge of a length rule, such as a password of 41 characters where 40 are
// still accepted.
QString repeated(char character, int times)
{
    return QString(times, QChar::fromLatin1(character));
}

// The texts of every alert opened while this lives, in order.
class OpenedAlerts {
public:
    OpenedAlerts()
    {
        // The signal is also heard when no alert is open, hence the isOpen() check. Each signal
        // with an open alert adds one text, so comparing the whole list also proves that no
        // further alert appeared.
        m_connection = QObject::connect(&Alerts::instance(), &Alerts::changed, [this] {
            if (Alerts::instance().isOpen())
                m_texts.append(Alerts::instance().text());
        });
    }
    // The lambda holds this and the connection has no receiver object to end it, so it must be cut
    // here; otherwise the next alert would write into a destroyed list.
    ~OpenedAlerts() { QObject::disconnect(m_connection); }
    // A copy would share the connection while the lambda still filled the first object's list, and
    // the copy's destructor would cut the recording for both.
    OpenedAlerts(const OpenedAlerts &) = delete;
    OpenedAlerts &operator=(const OpenedAlerts &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    QMetaObject::Connection m_connection;
    QStringList m_texts;
};

// Gives the kinds in row order, an empty list when no toast stands. Comparing the whole list
// checks both the kind and the number of toasts.
QList<Toasts::Kind> toastKinds()
{
    QList<Toasts::Kind> kinds;
    const Toasts &toasts = Toasts::instance();
    for (int row = 0; row < toasts.rowCount(); ++row)
        kinds.append(static_cast<Toasts::Kind>(toasts.data(toasts.index(row), Toasts::KindRole).toInt()));
    return kinds;
}

} // namespace

// The guest forms' controllers against the stand-in, with the real keyring,
// the locator's holders and the router.
class TestAccountControllers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here ends the run: Qt Test runs no test function after a failed
        // initTestCase().
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        serviceLocatorInit();
        // router() fetches this instance from the locator, so it has to be registered before any
        // test navigates.
        locator().registerSingleton(std::make_shared<Router>(&getToken));
    }

    // Runs before every data row, not just before every test function. The route is not put back,
    // which is why tests that check it first go to a known page.
    void init()
    {
        m_session.reset();
        QVERIFY_TASK(SecureStore().deleteAll());
        Alerts::instance().close();
        // toastKinds() reads every toast standing, so one left by an earlier row would spoil the
        // comparison.
        Toasts::instance().clear();
    }

    void signInSendsOnlyValuesThatPassTheRules_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty name") << QString() << u"ana-demo-pass"_s << false;
        // Spaces alone count as no value, for the name here and for the password two rows below.
        QTest::newRow("blank name") << u"   "_s << u"ana-demo-pass"_s << false;
        QTest::newRow("empty password") << u"ana"_s << QString() << false;
        QTest::newRow("blank password") << u"ana"_s << u"    "_s << false;
        // The two last rows bracket the upper limit: 41 characters are refused, 40 are sent.
        QTest::newRow("41-character password") << u"ana"_s << repeated('p', 41) << false;
        QTest::newRow("40-character password") << u"ana"_s << repeated('p', 40) << true;
    }

    void signInSendsOnlyValuesThatPassTheRules()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        LoginController login;
        QCOMPARE(login.submit(username, password), sent);
        // Checked before the event loop runs again, so an accepted submit() must already be busy
        // when it returns. In refused rows the wait below ends at once.
        QCOMPARE(login.isBusy(), sent);
        QVERIFY(waitUntil([&] { return !login.isBusy(); }));
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/sign-in"_s), sent ? 1 : 0);
    }

    void aSecondSignInWhileTheFirstRunsSendsNothing()
    {
        // Holds the first answer back for 300 ms, so the second submit() surely meets a running
        // request.
        m_session.server().addFault(
            {{"method", "POST"}, {"path", "/auth/sign-in"}, {"delayMs", 300}, {"times", 1}});
        const OpenedAlerts alerts;
        LoginController login;
        QVERIFY(login.submit(u"ana"_s, u"not-her-password"_s));
        // Carries another password than the first call. Only the first one's refusal may show, and
        // no token may be stored, so a second request getting through would be noticed.
        QVERIFY(!login.submit(u"ana"_s, u"ana-demo-pass"_s));
        QVERIFY(waitUntil([&] { return !login.isBusy(); }));
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/sign-in"_s), 1);
        QCOMPARE(alerts.texts(), QStringList{serverText(u"INVALID_CREDENTIALS"_s)});
        QCOMPARE(stored(u"token"_s), std::nullopt);
    }

    void aSignInReplyWithoutSessionStillAsksForTheProfileAndGoesHome()
    {
        // A successful status with an empty object: neither token nor user is in the reply.
        m_session.server().addFault({{"method", "POST"},
                                     {"path", "/auth/sign-in"},
                                     {"status", 200},
                                     {"body", QJsonObject{}},
                                     {"times", 1}});
        // Starts from the sign-in page, so that /welcome below can only be reached by the sign-in
        // and is not left over from an earlier test.
        router().go(u"/login"_s);
        QVERIFY(waitUntil([] { return router().path() == u"/login"_s; }));
        LoginController login;
        QVERIFY(login.submit(u"ana"_s, u"ana-demo-pass"_s));
        QVERIFY(waitUntil([&] { return !login.isBusy(); }));
        QVERIFY(waitUntil([] { return router().path() == u"/welcome"_s; }));
        // Navigation and profile request are each waited for, since an idle controller does not
        // prove that either has happened yet.
        QVERIFY(waitUntil([&] { return m_session.requestCount(u"GET"_s, u"/user/info"_s) == 1; }));
        QCOMPARE(stored(u"token"_s), std::nullopt);
        QVERIFY(!Alerts::instance().isOpen());
    }

    // The first sign-in is answered sooner than the second; only the second
    // controller is still there to hear its answer.
    void aControllerGoneBeforeItsReplyShowsNothing()
    {
        // Both faults match the same request and serve one each: the first sign-in waits 200 ms,
        // the second 600 ms and gets the 404.
        m_session.server().addFault(
            {{"method", "POST"}, {"path", "/auth/sign-in"}, {"delayMs", 200}, {"times", 1}});
        m_session.server().addFault({{"method", "POST"},
                                     {"path", "/auth/sign-in"},
                                     {"delayMs", 600},
                                     {"status", 404},
                                     {"body", QJsonObject{{"message", "WRONG_PASSWORD"}}},
                                     {"times", 1}});
        const OpenedAlerts alerts;
        auto gone = std::make_unique<LoginController>();
        QVERIFY(gone->submit(u"ana"_s, u"not-her-password"_s));
        // The request must have reached the service before its controller goes. Otherwise the
        // first fault could still be unused and would answer the second sign-in.
        QVERIFY(waitUntil([&] { return m_session.requestCount(u"POST"_s, u"/auth/sign-in"_s) == 1; }));
        gone.reset();
        LoginController shown;
        QVERIFY(shown.submit(u"ana"_s, u"not-her-password"_s));
        // The second answer comes after the first was due, so by now an alert from the destroyed
        // controller would have been recorded.
        QVERIFY(waitUntil([&] { return !shown.isBusy(); }));
        // The two refusals differ in code, so the list shows whose answer was heard:
        // WRONG_PASSWORD belongs to the second.
        QCOMPARE(alerts.texts(), QStringList{serverText(u"WRONG_PASSWORD"_s)});
    }

    // Each row breaks one rule and keeps the other three values valid, so a row that fails points
    // to its rule.
    void stepOneSendsOnlyValuesThatPassTheRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty name") << QString() << u"nuevo"_s << u"nuevo@quorvane.test"_s << u"secret"_s;
        QTest::newRow("21-letter name")
            << repeated('n', 21) << u"nuevo"_s << u"nuevo@quorvane.test"_s << u"secret"_s;
        QTest::newRow("2-letter user name")
            << u"Nuevo"_s << u"nu"_s << u"nuevo@quorvane.test"_s << u"secret"_s;
        QTest::newRow("21-letter user name")
            << u"Nuevo"_s << repeated('u', 21) << u"nuevo@quorvane.test"_s << u"secret"_s;
        QTest::newRow("underscore") << u"Nuevo"_s << u"nu_evo"_s << u"nuevo@quorvane.test"_s << u"secret"_s;
        QTest::newRow("no address") << u"Nuevo"_s << u"nuevo"_s << QString() << u"secret"_s;
        QTest::newRow("bad address") << u"Nuevo"_s << u"nuevo"_s << u"nuevo@quorvane"_s << u"secret"_s;
        QTest::newRow("5-character password")
            << u"Nuevo"_s << u"nuevo"_s << u"nuevo@quorvane.test"_s << u"secre"_s;
        QTest::newRow("41-character password")
            << u"Nuevo"_s << u"nuevo"_s << u"nuevo@quorvane.test"_s << repeated('p', 41);
    }

    // A breach also clears an earlier verification: step two is closed again.
    void stepOneSendsOnlyValuesThatPassTheRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, password);
        RegisterController registration;
        QVERIFY(verifyFreeValues(registration));
        // Forgets the request of the successful verification, so the count of zero below covers
        // the refused attempt alone.
        m_session.server().clearRequests();
        QVERIFY(!registration.verify(name, username, email, password));
        QVERIFY(!registration.isVerifying());
        QVERIFY(!registration.isStepOneVerified());
        // The path stops before the name and address, so a request for any values would be
        // counted.
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/user-exists/"_s), 0);
    }

    void aTakenNameOrAddressKeepsTheValuesVerifiedBefore_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        // In each row one value belongs to the existing account ana and the other is free, so the
        // code tells which of the two was found taken.
        QTest::newRow("user name") << u"ana"_s << u"otro@quorvane.test"_s << u"USERNAME_IN_USE"_s;
        QTest::newRow("address") << u"otro"_s << u"ana@quorvane.test"_s << u"EMAIL_IN_USE"_s;
    }

    void aTakenNameOrAddressKeepsTheValuesVerifiedBefore()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, code);
        RegisterController registration;
        QVERIFY(verifyFreeValues(registration));
        // A copy taken before the second attempt; the refused values must not replace it in the
        // controller.
        const RegisterModel verified = registration.model();
        const OpenedAlerts alerts;
        // Created after the first verification, whose own signal would otherwise be counted.
        QSignalSpy moves(&registration, &RegisterController::verified);
        // The values pass the local rules, so this returns true and the request goes out; the
        // refusal comes only with the reply.
        QVERIFY(registration.verify(u"Otro"_s, username, email, u"secret2"_s));
        QVERIFY(waitUntil([&] { return !registration.isVerifying(); }));
        QCOMPARE(alerts.texts(), QStringList{serverText(code)});
        // Step two closes although the model keeps the earlier values: a kept model does not mean
        // a verified one.
        QVERIFY(!registration.isStepOneVerified());
        QCOMPARE(moves.count(), 0);
        QCOMPARE(registration.model(), verified);
    }

    void aSecondVerificationWhileTheFirstRunsSendsNothing()
    {
        // The delay keeps the first verification running while the second call is made; the values
        // are the same, so only the running request can be the reason for its refusal.
        m_session.server().addFault(
            {{"method", "GET"}, {"path", freeValuesPath}, {"delayMs", 300}, {"times", 1}});
        RegisterController registration;
        QSignalSpy moves(&registration, &RegisterController::verified);
        QVERIFY(registration.verify(u"Nuevo"_s, u"nuevo"_s, u"nuevo@quorvane.test"_s, u"secret"_s));
        QVERIFY(!registration.verify(u"Nuevo"_s, u"nuevo"_s, u"nuevo@quorvane.test"_s, u"secret"_s));
        QVERIFY(waitUntil([&] { return !registration.isVerifying(); }));
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/user-exists/"_s), 1);
        QCOMPARE(moves.count(), 1);
    }

    void aSilentServiceEndsStepOneWithTheNetworkAlert()
    {
        m_session.stallOnce(u"GET"_s, freeValuesPath);
        const OpenedAlerts alerts;
        RegisterController registration;
        QVERIFY(registration.verify(u"Nuevo Jugador"_s, u"nuevo"_s, u"nuevo@quorvane.test"_s, u"secret"_s));
        // With no answer coming, the wait ends only when the request is given up, so it gets a
        // longer limit of its own.
        QVERIFY(waitUntil([&] { return !registration.isVerifying(); }, 30000));
        QCOMPARE(alerts.texts(), QStringList{serverText(u"NETWORK_ERROR"_s)});
        QVERIFY(!registration.isStepOneVerified());
        // The stall held for one request. The same controller must be able to verify again after
        // the failure.
        QVERIFY(verifyFreeValues(registration));
    }

    void stepTwoRegistersOnlyWhatStepOneVerified()
    {
        RegisterController registration;
        // A platform is chosen from the start, so the refusal of signUp() below comes from the
        // cleared first step and not from a missing choice.
        registration.platforms()->toggle(4);
        QVERIFY(verifyFreeValues(registration));
        registration.clearStepOne();
        QVERIFY(!registration.signUp());
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/sign-up"_s), 0);

        QVERIFY(verifyFreeValues(registration));
        QVERIFY(registration.signUp());
        // Called directly after the accepted one, while that is still running; the count below
        // must stay at one.
        QVERIFY(!registration.signUp());
        // Waits for the route instead of the busy flag, then checks that the flag is already down
        // once the home page is reached.
        QVERIFY(waitUntil([] { return router().location() == u"/home-user"_s; }));
        QVERIFY(!registration.isSigningUp());
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/sign-up"_s), 1);
        QVERIFY(stored(u"token"_s).has_value());
        QVERIFY(stored(u"userId"_s).has_value());
    }

    void aRefusedSignUpStaysOnStepTwo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("refusal") << 409 << QJsonObject{{"message", "USERNAME_IN_USE"}}
                                 << u"USERNAME_IN_USE"_s;
        // A failure whose body names no code falls back to NETWORK_ERROR.
        QTest::newRow("no code") << 500 << QJsonObject{} << u"NETWORK_ERROR"_s;
    }

    void aRefusedSignUpStaysOnStepTwo()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, code);
        // Puts the router on the page first, so that finding it there at the end shows the refusal
        // did not navigate.
        router().go(u"/register"_s);
        QVERIFY(waitUntil([] { return router().path() == u"/register"_s; }));
        m_session.server().addFault(
            {{"method", "POST"}, {"path", "/auth/sign-up"}, {"status", status}, {"body", body}});
        RegisterController registration;
        registration.platforms()->toggle(4);
        QVERIFY(verifyFreeValues(registration));
        const OpenedAlerts alerts;
        QVERIFY(registration.signUp());
        QVERIFY(waitUntil([&] { return !registration.isSigningUp(); }));
        QCOMPARE(alerts.texts(), QStringList{serverText(code)});
        // Unlike a refused first step, a refused sign-up leaves step one verified, so signing up
        // can be tried again without going back.
        QVERIFY(registration.isStepOneVerified());
        QCOMPARE(router().path(), u"/register"_s);
        QCOMPARE(stored(u"token"_s), std::nullopt);
    }

    void recoverySendsOnlyAnAddress_data()
    {
        QTest::addColumn<QString>("email");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << u"  "_s;
        QTest::newRow("no domain") << u"ana@"_s;
        // A domain without a dot is not enough: the address needs a label after it, as in
        // quorvane.test.
        QTest::newRow("no top label") << u"ana@quorvane"_s;
    }

    void recoverySendsOnlyAnAddress()
    {
        QFETCH(QString, email);
        ForgotPasswordController recovery;
        QVERIFY(!recovery.submit(email));
        QVERIFY(!recovery.isBusy());
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/recover-password-email"_s), 0);
    }

    void aRefusedOrFailedRecoveryKeepsTheForm_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QList<Toasts::Kind>>("toasts");
        // A refusal inside a 200 reply shows as an alert with its code's text, while the two
        // failures below show as an error toast and open no alert.
        QTest::newRow("refusal answer")
            << QJsonObject{{"status", 200}, {"body", QJsonObject{{"error", true}, {"message", "NO_MESSAGE"}}}}
            << QStringList{serverText(u"NO_MESSAGE"_s)} << QList<Toasts::Kind>{};
        QTest::newRow("server failure")
            << QJsonObject{{"status", 500}} << QStringList{} << QList<Toasts::Kind>{Toasts::Error};
        // The empty fault means that nothing is scripted: the service itself answers for an
        // address it does not know.
        QTest::newRow("unknown address")
            << QJsonObject{} << QStringList{} << QList<Toasts::Kind>{Toasts::Error};
    }

    void aRefusedOrFailedRecoveryKeepsTheForm()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QStringList, alerts);
        QFETCH(QList<Toasts::Kind>, toasts);
        QString email = u"nadie@quorvane.test"_s;
        if (!fault.isEmpty()) {
            fault.insert(u"method"_s, u"POST"_s);
            fault.insert(u"path"_s, u"/auth/recover-password-email"_s);
            m_session.server().addFault(fault);
            // With a scripted fault the address is a known one, so the fault is the only reason
            // for the failure.
            email = u"ana@quorvane.test"_s;
        }
        const OpenedAlerts opened;
        ForgotPasswordController recovery;
        QSignalSpy sent(&recovery, &ForgotPasswordController::sent);
        QVERIFY(recovery.submit(email));
        QVERIFY(waitUntil([&] { return !recovery.isBusy(); }));
        // The signal must stay silent in all rows, whichever way the failure is shown.
        QCOMPARE(sent.count(), 0);
        QCOMPARE(opened.texts(), alerts);
        QCOMPARE(toastKinds(), toasts);
    }

    void aSilentServiceEndsTheRecoveryWithAnErrorToast()
    {
        m_session.stallOnce(u"POST"_s, u"/auth/recover-password-email"_s);
        ForgotPasswordController recovery;
        QSignalSpy sent(&recovery, &ForgotPasswordController::sent);
        QVERIFY(recovery.submit(u"ana@quorvane.test"_s));
        QVERIFY(waitUntil([&] { return !recovery.isBusy(); }, 30000));
        QCOMPARE(sent.count(), 0);
        // Here silence ends in a toast, whereas step one of the registration reports it with an
        // alert.
        QCOMPARE(toastKinds(), QList<Toasts::Kind>{Toasts::Error});
    }

    void aSecondRecoveryWhileTheFirstRunsSendsNothing()
    {
        m_session.server().addFault(
            {{"method", "POST"}, {"path", "/auth/recover-password-email"}, {"delayMs", 300}, {"times", 1}});
        ForgotPasswordController recovery;
        QSignalSpy sent(&recovery, &ForgotPasswordController::sent);
        QVERIFY(recovery.submit(u"ana@quorvane.test"_s));
        // Refused because the first is still held back by the delay; one signal, one toast and one
        // request prove that nothing was queued either.
        QVERIFY(!recovery.submit(u"ana@quorvane.test"_s));
        QVERIFY(waitUntil([&] { return !recovery.isBusy(); }));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(toastKinds(), QList<Toasts::Kind>{Toasts::Success});
        QCOMPARE(m_session.requestCount(u"POST"_s, u"/auth/recover-password-email"_s), 1);
    }

    void theResetPageAsksForItsOwnerOnce()
    {
        RecoverPasswordTokenController reset;
        // The first token wins. The two calls below offer another one, by setter and by route, and
        // must neither replace it nor load the owner again.
        reset.setRouteParameters({{u"token"_s, resetToken()}});
        reset.setToken(u"another"_s);
        reset.setRouteParameters({{u"token"_s, u"another"_s}});
        QVERIFY(waitUntil([&] { return reset.state() == RecoverPasswordTokenController::Ready; }));
        QCOMPARE(reset.userName(), u"Ana Torres"_s);
        // resetToken() clears the recorded requests, so this one is the page's own.
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), 1);
    }

    void aNewPasswordIsSentOnlyWhenItPassesTheRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << u"      "_s << false;
        QTest::newRow("5 characters") << repeated('p', 5) << false;
        QTest::newRow("41 characters") << repeated('p', 41) << false;
        // With the rows around it this marks the range: 5 and 41 characters are refused, 6 and 40
        // are sent.
        QTest::newRow("6 characters") << repeated('p', 6) << true;
        QTest::newRow("40 characters") << repeated('p', 40) << true;
    }

    void aNewPasswordIsSentOnlyWhenItPassesTheRules()
    {
        QFETCH(QString, password);
        QFETCH(bool, sent);
        RecoverPasswordTokenController reset;
        // A password that passes the rules is still refused while there is no token.
        QVERIFY(!reset.submit(u"secret"_s));
        reset.setToken(resetToken());
        QVERIFY(waitUntil([&] { return reset.state() == RecoverPasswordTokenController::Ready; }));
        QCOMPARE(reset.submit(password), sent);
        // Refused in every row: a bad password breaks the rules again, and a good one meets the
        // request already running.
        QVERIFY(!reset.submit(password));
        QVERIFY(waitUntil([&] { return !reset.isBusy(); }));
        QCOMPARE(m_session.requestCount(u"PATCH"_s, u"/auth/update-password"_s), sent ? 1 : 0);
    }

    // A reset link can name anyone's account: an accepted reset stores no
    // session, whole or not, and leads to the sign-in form with the account's
    // user name filled in, where the person signs in herself.
    void anAcceptedResetStoresNoSessionAndLeadsToSignIn_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        // An empty reply scripts no fault, so the service really changes the password and answers
        // by itself.
        QTest::newRow("the service's own reply") << QJsonObject();
        QTest::newRow("no user") << QJsonObject{{"token", "t-1"}};
        QTest::newRow("user without id")
            << QJsonObject{{"token", "t-1"}, {"user", QJsonObject{{"name", "Ana"}}}};
        QTest::newRow("empty token") << QJsonObject{{"token", ""}, {"user", QJsonObject{{"_id", "u-1"}}}};
        QTest::newRow("another account's session")
            << QJsonObject{{"token", "t-1"}, {"user", QJsonObject{{"_id", "u-1"}, {"username", "bruno"}}}};
    }

    void anAcceptedResetStoresNoSessionAndLeadsToSignIn()
    {
        QFETCH(QJsonObject, reply);
        // Any page but the sign-in form will do; reaching /login must be the work of the reset.
        router().go(u"/welcome"_s);
        QVERIFY(waitUntil([] { return router().path() == u"/welcome"_s; }));
        RecoverPasswordTokenController reset;
        reset.setToken(resetToken());
        QVERIFY(waitUntil([&] { return reset.state() == RecoverPasswordTokenController::Ready; }));
        if (!reply.isEmpty()) {
            m_session.server().addFault({{"method", "PATCH"},
                                         {"path", "/auth/update-password"},
                                         {"status", 200},
                                         {"body", reply},
                                         {"times", 1}});
        }
        const OpenedAlerts alerts;
        QVERIFY(reset.submit(u"fresh1"_s));
        QVERIFY(waitUntil([] { return router().path() == u"/login"_s; }));
        QVERIFY(!reset.isBusy());
        QCOMPARE(alerts.texts(), QStringList{});
        QCOMPARE(toastKinds(), QList<Toasts::Kind>{Toasts::Success});
        QCOMPARE(router().extra().toMap().value(u"username"_s).toString(), u"ana"_s);
        // Hands the route's extra to a new LoginController, as the two have to agree on its shape.
        // The name is ana even in the row whose reply names bruno, so it does not come from the
        // reply.
        QCOMPARE(LoginController().suggestedUsername(router().extra()), u"ana"_s);
        QCOMPARE(stored(u"token"_s), std::nullopt);
        QCOMPARE(stored(u"userId"_s), std::nullopt);
        // The one request was made when the token was set; an accepted reset does not load the
        // profile again.
        QCOMPARE(m_session.requestCount(u"GET"_s, u"/user/info"_s), 1);
    }

    void theSignInFormStartsWithTheUserNameAResetHandsOn_data()
    {
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("username");
        QTest::newRow("none") << QVariant() << QString();
        QTest::newRow("a reset's") << QVariant(QVariantMap{{u"username"_s, u"ana"_s}}) << u"ana"_s;
        // Inner spaces go too, not just those at the ends: " an a " becomes "ana".
        QTest::newRow("spaces removed") << QVariant(QVariantMap{{u"username"_s, u" an a "_s}}) << u"ana"_s;
        // An extra of another shape, here and in the row below, gives an empty name instead of an
        // error.
        QTest::newRow("not a map") << QVariant(u"ana"_s) << QString();
        QTest::newRow("not a text") << QVariant(QVariantMap{{u"username"_s, QVariantList{1, 2}}})
                                    << QString();
    }

    void theSignInFormStartsWithTheUserNameAResetHandsOn()
    {
        QFETCH(QVariant, extra);
        QTEST(LoginController().suggestedUsername(extra), "username");
    }

    void aRefusedResetKeepsTheFormAndStoresNothing_data()
    {
        QTest::addColumn<bool>("tokenUsedMeanwhile");
        QTest::addColumn<QString>("alert");
        QTest::newRow("refusal answer") << false << serverText(u"WRONG_PASSWORD"_s);
        // An empty alert column leaves the text open; the test then only demands that exactly one
        // alert was shown.
        QTest::newRow("token used meanwhile") << true << QString();
    }

    void aRefusedResetKeepsTheFormAndStoresNothing()
    {
        QFETCH(bool, tokenUsedMeanwhile);
        QFETCH(QString, alert);
        const QString token = resetToken();
        RecoverPasswordTokenController reset;
        reset.setToken(token);
        QVERIFY(waitUntil([&] { return reset.state() == RecoverPasswordTokenController::Ready; }));
        if (tokenUsedMeanwhile) {
            // Uses the token up behind the controller's back. It is still Ready and learns of this
            // only from the answer to its own submit().
            m_session.server().call("PATCH", u"/auth/update-password"_s, QJsonObject{{"password", "other1"}},
                                    token.toUtf8());
        } else {
            m_session.server().addFault(
                {{"method", "PATCH"},
                 {"path", "/auth/update-password"},
                 {"status", 200},
                 {"body", QJsonObject{{"error", true}, {"message", "WRONG_PASSWORD"}}},
                 {"times", 1}});
        }
        const OpenedAlerts alerts;
        QVERIFY(reset.submit(u"fresh1"_s));
        QVERIFY(waitUntil([&] { return !reset.isBusy(); }));
        QCOMPARE(alerts.texts().size(), 1);
        if (!alert.isEmpty())
            QCOMPARE(alerts.texts().first(), alert);
        // Back in Ready, not in an error state, so the form stays in use for another try.
        QCOMPARE(reset.state(), RecoverPasswordTokenController::Ready);
        QCOMPARE(stored(u"token"_s), std::nullopt);
        QCOMPARE(stored(u"userId"_s), std::nullopt);
    }

private:
    // Step one with values the stand-in has not seen, verified.
    bool verifyFreeValues(RegisterController &registration)
    {
        if (!registration.verify(u"Nuevo Jugador"_s, u"nuevo"_s, u"nuevo@quorvane.test"_s, u"secret"_s))
            return false;
        // The wait has to come first: until the reply is in, step one is not verified and the
        // check would fail too early.
        return waitUntil([&] { return !registration.isVerifying(); }) && registration.isStepOneVerified();
    }

    // A fresh reset token of ana's, as a recovery mail carries it.
    QString resetToken()
    {
        // Asks the service directly instead of through ForgotPasswordController, so no toast is
        // left behind for the tests that compare them.
        m_session.server().call("POST", u"/auth/recover-password-email"_s,
                                QJsonObject{{"email", "ana@quorvane.test"}});
        const QString token = m_session.server().resetToken();
        // Keeps this recovery out of the caller's counts. It also drops everything recorded
        // before, so fetch the token ahead of any request that is to be counted.
        m_session.server().clearRequests();
        return token;
    }

    ServiceSession m_session;
};

QTEST_MAIN(TestAccountControllers)
#include "tst_account_controllers.moc"
