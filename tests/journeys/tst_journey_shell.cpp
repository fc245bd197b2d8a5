#include "cache/repository_manager.h"
#include "cache/sql_statement.h"
#include "core/secure_store.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "shell/logout.h"
#include "shell/router.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

namespace {

int connectionsOf(const QJsonArray &liveLog, const QString &kind)
{
    int count = 0;
    for (const QJsonValue &entry : liveLog)
        count += entry.toObject().value(QStringLiteral("kind")).toString() == kind ? 1 : 0;
    return count;
}

qint64 rowsOf(const QString &table)
{
    const SqlStatement statement{QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table), {}};
    return QCoro::waitFor(RepositoryManager::instance().database().connection()->select(statement)).scalar().toLongLong();
}

QStringList cacheTables()
{
    return {QStringLiteral("chat_message"), QStringLiteral("conversation"), QStringLiteral("friendship"),
            QStringLiteral("game"),         QStringLiteral("match"),        QStringLiteral("user"),
            QStringLiteral("notification")};
}

int connectedSockets(Journey &journey)
{
    return journey.service().call("GET", QStringLiteral("/__test/live/sockets")).toArray().size();
}

} // namespace

// Start-up, the route by the stored session, the window's close button, a
// second launch and logout, as a person meets them.
class TestShellJourney : public QObject {
    Q_OBJECT

private slots:
    void aFreshStartLandsOnTheGuestLandingPage()
    {
        Journey journey(QStringLiteral("shell-guest"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        journey.screenshot(QStringLiteral("guest-landing"));
        QCOMPARE(connectionsOf(journey.liveLog(), QStringLiteral("connect")), 0);
    }

    void aStoredSessionLandsOnTheSignedInHomeAndConnectsTheChannel()
    {
        Journey journey(QStringLiteral("shell-signed-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/home-user"), 10000);
        journey.screenshot(QStringLiteral("signed-in-home"));
        QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(journey.liveLog(), QStringLiteral("connect")), 1, 20000);
    }

    void closingTheWindowHidesItAndKeepsTheChannel()
    {
        Journey journey(QStringLiteral("shell-close"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);

        journey.window()->close();
        QVERIFY(!journey.window()->isVisible());
        QTest::qWait(500);
        QCOMPARE(connectedSockets(journey), 1);
        QCOMPARE(connectionsOf(journey.liveLog(), QStringLiteral("disconnect")), 0);
    }

    void aSecondLaunchKnocksAndEndsWhileTheFirstWindowComesForward()
    {
        Journey journey(QStringLiteral("shell-second-launch"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        journey.window()->hide();

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                     {QStringLiteral("--config=") + journey.configurationPath()});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(journey.window()->isVisible(), 5000);
    }

    void logoutEndsOnTheGuestPagesWithNothingStored()
    {
        Journey journey(QStringLiteral("shell-logout"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/home-user"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        // The home has loaded the profile and its first pages.
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeSpinner"), 0), 20000);
        // The channel's chat catch-up has written its messages.
        QTRY_VERIFY_WITH_TIMEOUT(rowsOf(QStringLiteral("chat_message")) > 0, 20000);

        const auto userId = QCoro::waitFor(SecureStore().read(QStringLiteral("userId")));
        QVERIFY(userId);
        QCoro::waitFor(RepositoryManager::instance().user.getUserById(*userId));
        QVERIFY(rowsOf(QStringLiteral("user")) >= 1);

        QCoro::waitFor(logoutApp());
        journey.app().router().go(QStringLiteral("/"));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        journey.screenshot(QStringLiteral("after-logout"));
        QCOMPARE(QCoro::waitFor(SecureStore().read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(SecureStore().read(QStringLiteral("userId"))), std::nullopt);
        for (const QString &table : cacheTables())
            QVERIFY2(rowsOf(table) == 0, qPrintable(table));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 0, 10000);
    }
};

QUORVANE_JOURNEY_MAIN(TestShellJourney)
#include "tst_journey_shell.moc"
