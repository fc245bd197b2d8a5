#include "core/configuration.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "lan/netbird_cli_service.h"
#include "peers/fake_daemon.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QTemporaryDir>

#include <unistd.h>

// The owner of a running LAN match starts the virtual LAN from the panel of the
// match room, sees the assigned address, copies it from the panel and from the
// side menu, which shows the session, and ends the session, with the driver
// against a fake daemon.
class TestLanJourney : public QObject {
    Q_OBJECT

private slots:
    void theOwnerStartsAndEndsTheLan()
    {
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        QTemporaryDir support;
        NetbirdCliService::Options options;
        options.daemonAddress = daemon.address();
        options.applicationSupportDirectory = support.path();
        options.assetDirectory = qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/assets");
        options.daemonOwner = ::getuid();
        options.programOwner = ::getuid();
        options.pkexecProgram = QStringLiteral("/bin/true");
        options.readinessPolls = 2;
        options.pollInterval = std::chrono::milliseconds(50);

        Journey journey(QStringLiteral("lan"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString matchId = lanMatch(journey);
        QVERIFY(!matchId.isEmpty());
        journey.service().call("POST", QStringLiteral("/__test/match-status"),
                               QJsonObject{{"match", matchId}, {"status", 1}});
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // Registered before start-up, which keeps a driver that is already there.
        ServiceLocator::instance().registerSingleton(std::make_shared<NetbirdCliService>(options));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/home-user"), 10000);
        QVERIFY(addManagementAddress(journey));

        journey.app().router().push(QStringLiteral("/match/") + matchId);
        QVERIFY(journey.find(QStringLiteral("lanSessionPanel"), 15000));
        QVERIFY(journey.waitForText(
            TranslationProvider::instance().text(QStringLiteral("LAN.STATUS.DISCONNECTED"))));
        journey.screenshot(QStringLiteral("panel-disconnected"));

        QVERIFY(journey.click(QStringLiteral("lanMainButton")));
        QTRY_COMPARE_WITH_TIMEOUT(daemon.openStreams(), 1, 10000);
        journey.screenshot(QStringLiteral("panel-waiting"));
        const QString key = QString::fromStdString(daemon.requests().at(1).connect.setupkey());
        QVERIFY(!key.isEmpty());
        QVERIFY(askedForTheKey(journey, matchId));
        // The controls keep their places as the session connects: the copy
        // button shows where it is drawn from its first moment, and where no
        // other control was, so a click on it as it appears copies instead of
        // ending the session.
        QVERIFY(journey.waitForLayout());
        QQuickItem *mainButton = journey.find(QStringLiteral("lanMainButton"));
        QVERIFY(mainButton);
        const QRectF mainWhileWaiting = sceneRect(mainButton);
        const QList<QQuickItem *> copies =
            Journey::itemsNamed(journey.window()->contentItem(), QStringLiteral("lanCopyIp"));
        QCOMPARE(copies.size(), 1);
        QQuickItem *copy = copies.first();
        QRectF copyAsItAppears;
        connect(copy, &QQuickItem::visibleChanged, this, [copy, &copyAsItAppears] {
            if (copy->isVisible() && copyAsItAppears.isNull())
                copyAsItAppears = sceneRect(copy);
        });
        daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.42"), 2);
        QVERIFY(journey.waitForText(TranslationProvider::instance().text(
            QStringLiteral("LAN.ASSIGNED_IP"), {{QStringLiteral("ip"), QStringLiteral("100.64.0.42")}})));
        QVERIFY(journey.find(QStringLiteral("lanCopyIp")));
        QVERIFY(journey.waitForLayout());
        QCOMPARE(copyAsItAppears, sceneRect(copy));
        QCOMPARE(sceneRect(mainButton), mainWhileWaiting);
        QVERIFY(!sceneRect(copy).intersects(mainWhileWaiting));
        journey.screenshot(QStringLiteral("connected"));

        const QString address = QStringLiteral("100.64.0.42");
        QGuiApplication::clipboard()->clear();
        QVERIFY(journey.click(QStringLiteral("lanCopyIp")));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, 5000);
        QVERIFY(journey.waitForText(TranslationProvider::instance().text(QStringLiteral("LAN.IP_COPIED"))));
        journey.screenshot(QStringLiteral("address-copied"));

        // The side menu shows the session: a badge while folded, the address and
        // its copy button once the pointer unfolds it.
        QVERIFY(journey.find(QStringLiteral("activeLanControls")));
        QVERIFY(journey.find(QStringLiteral("menuLanBadge")));
        QVERIFY(journey.hover(QStringLiteral("sideMenuBox")));
        // The copy button is pressed where it rests once the menu has unfolded.
        QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
        QVERIFY(menu);
        QTRY_COMPARE(menu->width(), 250.0);
        QQuickItem *menuAddress = journey.find(QStringLiteral("menuLanIp"));
        QVERIFY(menuAddress);
        QCOMPARE(menuAddress->property("text").toString(), address);
        journey.screenshot(QStringLiteral("side-menu-session"));
        QGuiApplication::clipboard()->clear();
        QVERIFY(journey.click(QStringLiteral("menuLanCopyIp")));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), address, 5000);

        QVERIFY(journey.click(QStringLiteral("lanMainButton")));
        QVERIFY(journey.waitForText(
            TranslationProvider::instance().text(QStringLiteral("LAN.STATUS.DISCONNECTED"))));
        QTRY_COMPARE(daemon.count(QStringLiteral("Disconnect")), 1);
        QVERIFY(!QFileInfo::exists(support.filePath(QStringLiteral("netbird/") + matchId)));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("activeLanControls"), 0), 5000);
        journey.screenshot(QStringLiteral("disconnected"));
    }

private:
    static QRectF sceneRect(const QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The configuration the journey starts with has no VPN management address.
    static bool addManagementAddress(Journey &journey)
    {
        QFile file(journey.configurationPath());
        if (!file.open(QIODevice::Append))
            return false;
        file.write("NETBIRD_URL=https://netbird.journey.test\n");
        file.close();
        Configuration::instance().load(journey.configurationPath());
        return true;
    }

    static bool askedForTheKey(Journey &journey, const QString &matchId)
    {
        for (const QJsonValue &request : journey.service().requests()) {
            if (request.toObject().value(QStringLiteral("path")).toString() ==
                QStringLiteral("/match/netbird-key/") + matchId)
                return true;
        }
        return false;
    }

    static QString lanMatch(Journey &journey)
    {
        const QJsonArray matches = journey.service().data().value(QStringLiteral("matches")).toArray();
        for (const QJsonValue &match : matches) {
            if (match.toObject().value(QStringLiteral("lanEnabled")).toBool())
                return match.toObject().value(QStringLiteral("_id")).toString();
        }
        return {};
    }
};

QUORVANE_JOURNEY_MAIN(TestLanJourney)
#include "tst_journey_lan.moc"
