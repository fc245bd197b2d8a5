#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "shell/router.h"

#include <QProcess>

namespace {

QString textOf(const char *key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(QString::fromLatin1(key), params);
}

QString routerPath(Journey &journey) { return journey.app().router().path(); }

} // namespace

// The guest landing page and the password-reset link, from the command line and
// from a later launch.
class TestAccountJourney : public QObject {
    Q_OBJECT

private slots:
    void aRefusedResetLinkShowsTheErrorThenTheLandingPage()
    {
        Journey journey(QStringLiteral("account-reset-refused"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch({QStringLiteral("--open"), QStringLiteral("/auth/recover-password-token/not-a-token")}),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.ERROR_GETTING_INFO")));
        QVERIFY(journey.showsText(textOf("RECOVER_PASSWORD.HOME_PAGE_REDIRECTING")));
        journey.screenshot(QStringLiteral("refused-token"));
        QTRY_COMPARE_WITH_TIMEOUT(routerPath(journey), QStringLiteral("/welcome"), 10000);
        journey.screenshot(QStringLiteral("back-home"));
    }

    void aLinkOpenedByALaterLaunchReachesTheFirstWindow()
    {
        Journey journey(QStringLiteral("account-reset-link"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE(routerPath(journey), QStringLiteral("/welcome"));

        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                    {QStringLiteral("--config=") + journey.configurationPath(),
                     QStringLiteral("quorvane://auth/recover-password-token/not-a-token")});
        QVERIFY(later.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 20000);
        QCOMPARE(later.exitCode(), 0);
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.ERROR_GETTING_INFO")));
        QTRY_COMPARE_WITH_TIMEOUT(routerPath(journey), QStringLiteral("/welcome"), 10000);
    }

    void theLandingPageSpeaksSpanish()
    {
        Journey journey(QStringLiteral("account-landing"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEn")));
        QVERIFY(journey.waitForText(QStringLiteral("Schedule games. Find your squad.")));
        QVERIFY(journey.showsText(QStringLiteral("QUORVANE")));
        journey.screenshot(QStringLiteral("landing"));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEs")));
        QVERIFY(journey.waitForText(QStringLiteral("Arma partidas. Encuentra tu team.")));
        QVERIFY(journey.showsText(QStringLiteral("Ingresar")));
        QVERIFY(journey.showsText(QStringLiteral("QUORVANE")));
        journey.screenshot(QStringLiteral("landing-spanish"));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.find(QStringLiteral("loginForm")));
        journey.screenshot(QStringLiteral("login-spanish"));
        QVERIFY(journey.click(QStringLiteral("guestBack")));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEn")));
        QVERIFY(journey.waitForText(QStringLiteral("Schedule games. Find your squad.")));
    }
};

QUORVANE_JOURNEY_MAIN(TestAccountJourney)
#include "tst_journey_account.moc"
