#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

namespace {

bool accessibilityBusUp()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
}

// Six messages of ana and bruno on two days long before the stand-in's own:
// "History 1" to "History 3" three days ago and "History 4" to "History 6" two
// days ago.
void seedTwoDays(Journey &journey)
{
    const QJsonObject data = journey.service().data();
    const QString ana = StandInData::userId(data, "ana");
    const QString bruno = StandInData::userId(data, "bruno");
    QJsonArray messages;
    const QDate today = QDate::currentDate();
    for (int number = 1; number <= 6; ++number) {
        const QDate day = today.addDays(number <= 3 ? -3 : -2);
        messages << QJsonObject{
            {"conversation", StandInData::friendshipId(data, ana, bruno)},
            {"creator", number % 2 == 0 ? ana : bruno},
            {"content", QStringLiteral("History %1").arg(number)},
            {"date", QDateTime(day, QTime(12, number)).toUTC().toString(Qt::ISODateWithMs)},
            {"status", 2}};
    }
    journey.service().call("POST", QStringLiteral("/__test/messages"), QJsonObject{{"messages", messages}});
}
} // namespace

// The real client, in a process of its own on the X display, read over the
// AT-SPI bus the way Orca reads it: a private accessibility bus (the Debian
// at-spi-bus-launcher and its registry on this test's session bus) and a
// pyatspi script that walks the client's tree, checks roles, states and
// reading order, and acts through the bus alone.
class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (accessibilityBusUp())
            return;
        m_bus.setProcessChannelMode(QProcess::ForwardedChannels);
        m_bus.start(qEnvironmentVariable("QUORVANE_ATSPI_BUS_LAUNCHER"),
                    {QStringLiteral("--launch-immediately")});
        QVERIFY2(m_bus.waitForStarted(), qPrintable(m_bus.errorString()));
        QVERIFY2(waitUntil(accessibilityBusUp, 15000), "the accessibility bus never came up");
    }

    void cleanupTestCase()
    {
        if (m_bus.state() == QProcess::NotRunning)
            return;
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void cleanup()
    {
        if (m_client.state() == QProcess::NotRunning)
            return;
        m_client.terminate();
        if (!m_client.waitForFinished(10000))
            m_client.kill();
        m_client.waitForFinished(5000);
    }

    // The sign-in page's links are links, and the eye is a toggle the bus checks.
    void theSignInPageReadsItsLinksAndTheEyeOverTheBus()
    {
        Journey journey(QStringLiteral("screen-reader-sign-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        startClient(journey, QStringLiteral("/login"));
        QVERIFY(walk(QStringLiteral("sign-in")));
    }

    // A conversation opened through the bus reads oldest first, each day's
    // header before its messages.
    void aConversationReadsOldestFirstOverTheBus()
    {
        Journey journey(QStringLiteral("screen-reader-chat"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        seedTwoDays(journey);
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        startClient(journey, QStringLiteral("/chat"));
        QVERIFY(walk(QStringLiteral("chat")));
    }

    // The registration's second step, out of view, is not in the tree.
    void theRegistrationReadsOnlyTheStepOnScreen()
    {
        Journey journey(QStringLiteral("screen-reader-register"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        startClient(journey, QStringLiteral("/register"));
        QVERIFY(walk(QStringLiteral("register")));
    }

    // The landing page's buttons and the back bar move by their Press action.
    void theGuestButtonsMoveByTheirPressAction()
    {
        Journey journey(QStringLiteral("screen-reader-welcome"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        startClient(journey, QStringLiteral("/welcome"));
        QVERIFY(walk(QStringLiteral("welcome")));
    }

    // Each side-menu entry opens its page by its Press action, Logout included.
    void theSideMenuMovesByItsPressAction()
    {
        Journey journey(QStringLiteral("screen-reader-menu"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        startClient(journey, QStringLiteral("/home-user"));
        QVERIFY(walk(QStringLiteral("menu")));
    }

private:
    void startClient(Journey &journey, const QString &route)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        m_client.setProcessEnvironment(environment);
        m_client.setProcessChannelMode(QProcess::ForwardedChannels);
        m_client.start(
            qEnvironmentVariable("QUORVANE_CLIENT"),
            {QStringLiteral("--config=") + journey.configurationPath(), QStringLiteral("--open"), route});
        QVERIFY2(m_client.waitForStarted(), qPrintable(m_client.errorString()));
    }

    // Runs the walker's step against the client; its output shows in the test's.
    bool walk(const QString &step)
    {
        QProcess walker;
        walker.setProcessChannelMode(QProcess::ForwardedChannels);
        walker.start(qEnvironmentVariable("QUORVANE_PYTHON"),
                     {qEnvironmentVariable("QUORVANE_ATSPI_WALK"), step, QStringLiteral("--pid"),
                      QString::number(m_client.processId())});
        if (!walker.waitForStarted() || !walker.waitForFinished(240000)) {
            walker.kill();
            walker.waitForFinished(5000);
            qWarning("the walker did not finish");
            return false;
        }
        return walker.exitStatus() == QProcess::NormalExit && walker.exitCode() == 0;
    }

    QProcess m_bus;
    QProcess m_client;
};

QUORVANE_JOURNEY_MAIN(TestScreenReader)
#include "tst_screen_reader.moc"
