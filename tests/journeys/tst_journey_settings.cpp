#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "room/fake_media_device_source.h"
#include "room/media_settings_keys.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString ana = QStringLiteral("ana");

QString textOf(const char *key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(QString::fromLatin1(key), params);
}

QJsonArray requestsTo(Journey &journey, const QString &method, const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value(u"method").toString() == method && request.value(u"path").toString() == path)
            found.append(request);
    }
    return found;
}

QJsonObject bodyOf(const QJsonValue &request)
{
    return QJsonDocument::fromJson(request.toObject().value(u"body").toString().toUtf8()).object();
}

QString currentPath(Journey &journey) { return journey.app().router().path(); }

// Waits with QTest::qWait, which lets the client's coroutines go on; the
// start-up's redirect does not advance inside QTest::qWaitFor.
template <typename Predicate>
bool waitUntil(Predicate predicate, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Turns the wheel over `over` until the item's centre rests inside the window
// (the wheel scrolls smoothly, so it waits for the view to stop).
bool scrollIntoView(Journey &journey, const QString &objectName, const QString &over)
{
    QQuickItem *item = journey.find(objectName);
    const auto centre = [item] { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
    for (int turn = 0; item && turn < 20; ++turn) {
        qreal before = centre();
        QTest::qWait(100);
        while (!qFuzzyCompare(1 + before, 1 + centre())) {
            before = centre();
            QTest::qWait(100);
        }
        if (before > 0 && before < journey.window()->height())
            return true;
        journey.wheel(over, before > 0 ? 2 : -2);
    }
    return false;
}

bool showShell(Journey &journey)
{
    return waitUntil([&journey] { return journey.app().router().location() == QStringLiteral("/home-user"); }, 15000) &&
           journey.find(QStringLiteral("menuSettings"), 20000) != nullptr;
}

bool openSettings(Journey &journey)
{
    return journey.prepare() && journey.storeSession(ana) && journey.launch() && showShell(journey) &&
           journey.click(QStringLiteral("menuSettings")) && journey.find(QStringLiteral("settingCard_profile")) != nullptr;
}

;

const MediaDevice journeyCamera{QStringLiteral("journey-cam"), QStringLiteral("Journey Camera"), MediaDevice::videoInput};

} // namespace

// The settings hub and its pages against the stand-in, as a signed-in user meets them.
class TestSettingsJourney : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_preferences;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_preferences.path());
    }

    void init() { QSettings().clear(); }

    void theHubOpensEachPageAndBackReturnsToIt()
    {
        Journey journey(QStringLiteral("settings-hub"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(QStringLiteral("Media Settings")));
        QVERIFY(journey.showsText(QStringLiteral("Configure camera and microphone")));
        journey.screenshot(QStringLiteral("hub"));
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings/platforms"));
        QVERIFY(journey.find(QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings"));
    }

    void changingPlatformsSendsTheChoiceAndAnEmptyChoiceNothing()
    {
        Journey journey(QStringLiteral("settings-platforms"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QVERIFY(journey.find(QStringLiteral("savePlatforms")));
        journey.screenshot(QStringLiteral("platforms"));
        QTRY_VERIFY(journey.find(QStringLiteral("savePlatforms"))->opacity() == 1);
        journey.service().clearRequests();

        // Ana plays on PC, PlayStation 5 and Xbox 360: switch all three off.
        for (const QString &toggle : {QStringLiteral("platformToggle4"), QStringLiteral("platformToggle187"),
                                      QStringLiteral("platformToggle7")})
            QVERIFY2(journey.click(toggle), qPrintable(toggle));
        QVERIFY(scrollIntoView(journey, QStringLiteral("savePlatforms"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("savePlatforms")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.SELECT_PLATFORMS")));
        journey.screenshot(QStringLiteral("platforms-empty"));
        QCOMPARE(requestsTo(journey, "PUT", QStringLiteral("/user/update")).size(), 0);

        QVERIFY(scrollIntoView(journey, QStringLiteral("platformToggle187"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("platformToggle187")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("savePlatforms"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("savePlatforms")));
        QVERIFY(journey.waitForText(textOf("PROFILE.PLATFORMS_PAGE.SUCCESS")));
        const QJsonArray updates = requestsTo(journey, "PUT", QStringLiteral("/user/update"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(bodyOf(updates.first()).value(u"platforms").toArray(), QJsonArray{187});
        QTRY_VERIFY(requestsTo(journey, "GET", QStringLiteral("/match/player-games-platforms")).size() >= 1);
    }

    void withoutACameraTheSwitchIsOffAndDisabled()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        auto source = std::make_shared<FakeMediaDeviceSource>();
        Journey journey(QStringLiteral("settings-media-none"));
        QVERIFY2(journey.prepare() && journey.storeSession(ana), qPrintable(journey.errorText()));
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(showShell(journey));
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_media"), 20000));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QVERIFY(journey.waitForText(QStringLiteral("No camera detected")));
        QVERIFY(journey.waitForText(QStringLiteral("No microphone detected")));
        QQuickItem *cameraSwitch = journey.find(QStringLiteral("cameraSwitch"));
        QVERIFY(!cameraSwitch->isEnabled());
        QVERIFY(!cameraSwitch->property("checked").toBool());
        QVERIFY(journey.find(QStringLiteral("mediaPreviewOff")));
        QTRY_COMPARE(QSettings().value(MediaSettingsKeys::enableVideo).toBool(), false);
        journey.screenshot(QStringLiteral("media-none"));
    }

    void aStoredCameraThatIsGoneGivesWayToTheFirst()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, QStringLiteral("unplugged-cam"));
        auto source = std::make_shared<FakeMediaDeviceSource>();
        const MediaDevice second{QStringLiteral("second-cam"), QStringLiteral("Second Camera"), MediaDevice::videoInput};
        source->cameras = {journeyCamera, second};
        Journey journey(QStringLiteral("settings-media-gone"));
        QVERIFY2(journey.prepare() && journey.storeSession(ana), qPrintable(journey.errorText()));
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(showShell(journey));
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_media"), 20000));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QQuickItem *cameras = journey.find(QStringLiteral("cameraList"));
        QVERIFY(cameras);
        QTRY_COMPARE(cameras->property("displayText").toString(), journeyCamera.label);
        QTRY_COMPARE(source->counters->running, 1);
        QCOMPARE(source->counters->startedOn.last(), journeyCamera.deviceId);
    }
};

QUORVANE_JOURNEY_MAIN(TestSettingsJourney)
#include "tst_journey_settings.moc"
