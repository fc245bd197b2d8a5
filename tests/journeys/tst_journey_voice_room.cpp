#include "app/app_startup.h"
#include "call/fake_media_device_source.h"
#include "call/media_settings_keys.h"
#include "core/preference_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/livekit_peer_process.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The room joins and leaves through the room server: its answers take longer
// than a page's.
constexpr int roomWaitMs = 30000;
// The side menu's width folded, and once its widening has ended.
constexpr qreal foldedMenuWidth = 80;
constexpr qreal expandedMenuWidth = 250;

QString textOf(const char *key)
{
    return TranslationProvider::instance().text(QString::fromLatin1(key));
}

// A match of ana's that has started: its players may talk.
QString runningMatch(Journey &journey, const QString &title)
{
    const int game =
        journey.service().data().value("games").toArray().at(0).toObject().value("gameId").toInt();
    const QJsonObject match =
        journey.service()
            .call("POST", QStringLiteral("/match/create"),
                  QJsonObject{
                      {"title", title},
                      {"description", "Voices on"},
                      {"date", QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODateWithMs)},
                      {"inviteds", QJsonArray()},
                      {"platform", 4},
                      {"duration", 120},
                      {"lanEnabled", false},
                      {"game", game}},
                  journey.service().signIn("ana"))
            .toObject();
    const QString id = match.value("_id").toString();
    journey.service().call("POST", "/__test/match-status", QJsonObject{{"match", id}, {"status", 1}});
    return id;
}

QList<QJsonObject> requestsTo(Journey &journey, const QByteArray &method, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue &request : journey.service().requests()) {
        const QJsonObject entry = request.toObject();
        if (entry.value("method").toString() == QLatin1String(method) &&
            entry.value("path").toString() == path)
            found << entry;
    }
    return found;
}

QJsonObject bodyOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
}

// The room server's reports under that key about that participant of that room.
QList<QJsonObject> peerReports(LivekitPeerProcess &peer, const QString &key, const QString &room,
                               const QString &identity)
{
    QList<QJsonObject> found;
    for (const QJsonValue &report : peer.reports(key)) {
        if (report["room"].toString() == room && report["identity"].toString() == identity)
            found << report.toObject();
    }
    return found;
}

QString publishedTrack(LivekitPeerProcess &peer, const QString &room, const QString &identity,
                       const QString &source)
{
    for (const QJsonObject &report : peerReports(peer, "published", room, identity)) {
        if (report.value("source").toString() == source)
            return report.value("trackSid").toString();
    }
    return {};
}

// The item with that name inside `parent`'s visual tree, shown or not.
QQuickItem *childNamed(QQuickItem *parent, const QString &name)
{
    for (QQuickItem *child : parent->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = childNamed(child, name))
            return found;
    }
    return nullptr;
}

// Whether the window shows a picture at the item's right half, beside the
// waveform drawn over its middle: the room page's own background there means
// the video is not drawn.
bool showsPicture(QQuickWindow *window, QQuickItem *item)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QPoint probe(int(area.right()) - 15, int(area.center().y()));
    const QColor seen = window->grabWindow().pixelColor(probe * window->devicePixelRatio());
    const QColor background(0x0f, 0x0f, 0x1a);
    return std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green()) +
               std::abs(seen.blue() - background.blue()) >
           60;
}

QRectF sceneArea(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The toasts shown with these texts, each with all of its area clear of `bar`;
// false while any of them is missing or lies over the bar.
bool toastsStandClearOf(Journey &journey, const QStringList &texts, const QQuickItem *bar)
{
    const QRectF barArea = sceneArea(bar);
    for (const QString &text : texts) {
        const QList<QQuickItem *> labels = journey.textItemsShowing(text);
        if (labels.size() != 1)
            return false;
        QQuickItem *toast = labels.first();
        while (toast && toast->objectName() != QStringLiteral("toast"))
            toast = toast->parentItem();
        if (!toast || sceneArea(toast).intersects(barArea))
            return false;
    }
    return true;
}

// The labels of the checked entries of the device menu shown.
QStringList checkedDevices(Journey &journey)
{
    QStringList labels;
    QQuickItem *entry = journey.find(QStringLiteral("deviceItem"), 0);
    if (!entry)
        return labels;
    for (QQuickItem *item : entry->parentItem()->childItems()) {
        if (item->objectName() != QStringLiteral("deviceItem") || !item->isVisible())
            continue;
        QQuickItem *row = item->property("contentItem").value<QQuickItem *>();
        const QList<QQuickItem *> parts = row ? row->childItems() : QList<QQuickItem *>();
        if (parts.size() == 2 &&
            parts.at(0)->property("name").toString() == QStringLiteral("radio_button_checked"))
            labels << parts.at(1)->property("text").toString();
    }
    return labels;
}

// Widens the side menu under the pointer and waits until it has its full width.
bool unfoldSideMenu(Journey &journey)
{
    QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
    if (!menu || !journey.hover(QStringLiteral("sideMenuBox")))
        return false;
    return waitUntil([menu] { return menu->width() >= expandedMenuWidth; }, 5000);
}

// Moves the pointer off the side menu, which folds back.
bool foldSideMenu(Journey &journey)
{
    QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
    if (!menu)
        return false;
    QQuickWindow *window = journey.window();
    QTest::mouseMove(window, QPoint(window->width() - 10, window->height() / 2));
    return waitUntil([menu] { return menu->width() <= foldedMenuWidth; }, 5000);
}

// Her media settings have the camera and the microphone on while this lives;
// later journeys of the session find them as they were.
// The browser engine's processes this process has started (the engine runs
// its pages in helper processes of its own).
int browserEngineProcesses()
{
    const QString parent = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/") + entry + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(status.readAll());
        if (text.startsWith(QStringLiteral("Name:\tQtWebEngineProc")) &&
            text.contains(QStringLiteral("\nPPid:\t") + parent + QLatin1Char('\n')))
            ++count;
    }
    return count;
}

class CameraAndMicrophoneOn {
public:
    CameraAndMicrophoneOn()
    {
        m_preferences.setBool(MediaSettingsKeys::enableVideo, true);
        m_preferences.setBool(MediaSettingsKeys::enableAudio, true);
    }
    ~CameraAndMicrophoneOn()
    {
        m_preferences.remove(MediaSettingsKeys::enableVideo);
        m_preferences.remove(MediaSettingsKeys::enableAudio);
    }
    CameraAndMicrophoneOn(const CameraAndMicrophoneOn &) = delete;
    CameraAndMicrophoneOn &operator=(const CameraAndMicrophoneOn &) = delete;

private:
    PreferenceStore m_preferences;
};

// Her media settings choose this camera and this microphone, both switched on,
// while this lives: the settings list them (through `source`), the room's
// browser engine has what Chromium's fake devices carry.
class ChosenDevices {
public:
    ChosenDevices(FakeMediaDeviceSource &source, const MediaDevice &camera, const MediaDevice &microphone)
    {
        source.cameras = {camera};
        source.others = [microphone] { return QList<MediaDevice>{microphone}; };
        m_preferences.setString(MediaSettingsKeys::videoDeviceId, camera.deviceId);
        m_preferences.setString(MediaSettingsKeys::audioDeviceId, microphone.deviceId);
    }
    ~ChosenDevices()
    {
        m_preferences.remove(MediaSettingsKeys::videoDeviceId);
        m_preferences.remove(MediaSettingsKeys::audioDeviceId);
    }
    ChosenDevices(const ChosenDevices &) = delete;
    ChosenDevices &operator=(const ChosenDevices &) = delete;

private:
    CameraAndMicrophoneOn m_on;
    PreferenceStore m_preferences;
};

} // namespace

// The voice and video room of a running match. Ana, its owner, joins from the
// match room against the room server of the test peers (which checks the
// stand-in's token), sees her own camera, mutes from the side menu on another
// page and leaves; Chromium's fake camera and microphone stand in for hers.
// An outsider is offered no room, and a refused token opens none.
class TestVoiceRoomJourney : public QObject {
    Q_OBJECT

private slots:
    void theOwnerJoinsMutesFromTheSideMenuAndLeaves()
    {
        LivekitPeerProcess peer;
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        Journey journey(QStringLiteral("voice_room"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.setLiveRoomUrl(peer.url());
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString match = runningMatch(journey, QStringLiteral("Friday voices"));
        QVERIFY(!match.isEmpty());
        const CameraAndMicrophoneOn mediaChoices;
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));

        // The match room offers its voice room.
        QVERIFY(journey.waitForText(QStringLiteral("Friday voices"), 15000));
        QVERIFY(journey.find(QStringLiteral("voiceJoinPanel"), 15000));
        QVERIFY(journey.waitForText(textOf("LIVE_ROOM.MATCH_ROOM_ACTIVE")));
        QVERIFY(!journey.find(QStringLiteral("activeCallControls"), 0));
        // Until a room is joined, the client carries no browser engine.
        QCOMPARE(browserEngineProcesses(), 0);
        journey.screenshot(QStringLiteral("join-panel"));

        // Joining: one token request, then the room server admits her with it.
        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/room"); },
                          roomWaitMs));
        const QList<QJsonObject> tokenRequests =
            requestsTo(journey, "POST", QStringLiteral("/match/join-live-room"));
        QCOMPARE(tokenRequests.size(), 1);
        QCOMPARE(bodyOf(tokenRequests.first()),
                 (QJsonObject{{"match", match}, {"audio", true}, {"video", true}}));
        QVERIFY(waitUntil([&] { return !peerReports(peer, "joined", match, ana).isEmpty(); }, roomWaitMs));
        QVERIFY(waitUntil([&] { return !publishedTrack(peer, match, ana, "CAMERA").isEmpty(); }, roomWaitMs));
        QVERIFY(
            waitUntil([&] { return !publishedTrack(peer, match, ana, "MICROPHONE").isEmpty(); }, roomWaitMs));

        // Alone in the room: her own camera in the preview column, the call in the side menu.
        QQuickItem *column = journey.find(QStringLiteral("previewColumn"), roomWaitMs);
        QVERIFY(column);
        QQuickItem *video = nullptr;
        QVERIFY(waitUntil(
            [&] {
                video = childNamed(column, QStringLiteral("tileVideo"));
                return video && video->isVisible();
            },
            roomWaitMs));
        QVERIFY(waitUntil([&] { return showsPicture(journey.window(), video); }, roomWaitMs));
        QVERIFY(journey.waitForText(textOf("LIVE_ROOM.WAITING_PARTICIPANTS")));
        QVERIFY(journey.find(QStringLiteral("controlsWidget")));
        QVERIFY(journey.find(QStringLiteral("callBadge")));
        QVERIFY(browserEngineProcesses() > 0);
        journey.screenshot(QStringLiteral("room-with-preview"));

        // The screen picker offers the one screen the engine shares; cancelled, nothing is shared.
        QVERIFY(journey.click(QStringLiteral("screenShareButton")));
        QVERIFY(journey.find(QStringLiteral("screenChoice")));
        QVERIFY(journey.waitForText(textOf("UTILS.CANCEL")));
        journey.screenshot(QStringLiteral("screen-picker"));
        QVERIFY(journey.click(QStringLiteral("screenPickerCancel")));
        // Until its fade has ended, the picker takes the next click.
        QObject *picker = journey.window()->findChild<QObject *>(QStringLiteral("screenPicker"));
        QVERIFY(picker);
        QVERIFY(waitUntil([picker] { return !picker->property("visible").toBool(); }, 5000));
        QVERIFY(publishedTrack(peer, match, ana, "SCREEN_SHARE").isEmpty());

        // On another page the side menu still holds the call, and mutes it.
        QVERIFY(journey.click(QStringLiteral("menuHome")));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/home-user"); },
                          15000));
        QVERIFY(!journey.find(QStringLiteral("liveRoomPage"), 0));
        QVERIFY(unfoldSideMenu(journey));
        QQuickItem *microphone = journey.find(QStringLiteral("callMicrophone"));
        QVERIFY(microphone);
        QQuickItem *icon = childNamed(microphone, QStringLiteral("callIcon"));
        QVERIFY(icon);
        QCOMPARE(icon->property("text").toString(), QStringLiteral("mic"));
        journey.screenshot(QStringLiteral("call-in-side-menu"));
        QVERIFY(journey.click(QStringLiteral("callMicrophone")));
        const QString microphoneTrack = publishedTrack(peer, match, ana, "MICROPHONE");
        QVERIFY(waitUntil(
            [&] {
                const QList<QJsonObject> mutes = peerReports(peer, "muted", match, ana);
                return !mutes.isEmpty() && mutes.last().value("trackSid").toString() == microphoneTrack &&
                       mutes.last().value("muted").toBool();
            },
            roomWaitMs));
        QVERIFY(waitUntil([&] { return icon->property("text").toString() == QStringLiteral("mic_off"); },
                          roomWaitMs));
        journey.screenshot(QStringLiteral("muted-from-side-menu"));

        // Back in the room, the control bar shows the mute; leaving asks first.
        QVERIFY(journey.click(QStringLiteral("callHeader")));
        QVERIFY(waitUntil(
            [&] { return journey.app().router().location().startsWith(QStringLiteral("/room")); }, 15000));
        QVERIFY(foldSideMenu(journey));
        QVERIFY(journey.find(QStringLiteral("controlsWidget")));
        QQuickItem *microphoneButton = journey.find(QStringLiteral("microphoneButton"));
        QVERIFY(microphoneButton);
        const QString unmute = textOf("LIVE_ROOM.CONTROLS.UNMUTE_MIC");
        QVERIFY(waitUntil(
            [&] {
                for (QQuickItem *button : microphoneButton->childItems()) {
                    if (button->isVisible() && button->property("tooltip").toString() == unmute)
                        return true;
                }
                return false;
            },
            roomWaitMs));
        QVERIFY(journey.click(QStringLiteral("leaveButton")));
        QVERIFY(journey.find(QStringLiteral("disconnectConfirm")));
        QVERIFY(journey.waitForText(textOf("LIVE_ROOM.DIALOGS.DISCONNECT_CONTENT")));
        journey.screenshot(QStringLiteral("leave-question"));
        QVERIFY(journey.click(QStringLiteral("disconnectConfirm")));

        // She is out of the room, back on the page before it, and may join again.
        QVERIFY(waitUntil([&] { return !peerReports(peer, "left", match, ana).isEmpty(); }, roomWaitMs));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/home-user"); },
                          15000));
        QVERIFY(
            waitUntil([&] { return !journey.find(QStringLiteral("activeCallControls"), 0); }, roomWaitMs));
        journey.app().router().push("/match/" + match);
        QVERIFY(journey.find(QStringLiteral("voiceJoinPanel"), 15000));
        journey.screenshot(QStringLiteral("left"));
        QCOMPARE(peer.reports("error"), QList<QJsonValue>());
    }

    // The room server turns her away while she has already gone back from the
    // room page's spinner: the match offers the room again, and a second join
    // gets in.
    void aJoinTheRoomServerRefusesLeavesTheRoomOnOffer()
    {
        LivekitPeerProcess peer;
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        Journey journey(QStringLiteral("voice_room_turned_away"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.setLiveRoomUrl(peer.url());
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString match = runningMatch(journey, QStringLiteral("Crowded voices"));
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("joinRoomButton"), 15000));

        peer.refuse(ana);
        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/room"); },
                          roomWaitMs));
        QQuickWindow *window = journey.window();
        QTest::mouseClick(window, Qt::BackButton, {}, QPoint(window->width() / 2, window->height() / 2));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == "/match/" + match; }, 15000));
        QVERIFY(waitUntil([&] { return !peer.reports("error").isEmpty(); }, roomWaitMs));
        QVERIFY(peer.reports("error").first().toString().startsWith(QStringLiteral("refused join")));

        QQuickItem *button = journey.find(QStringLiteral("joinRoomButton"), roomWaitMs);
        QVERIFY(button);
        QVERIFY(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, roomWaitMs));
        QVERIFY(!journey.find(QStringLiteral("activeCallControls"), 0));
        journey.screenshot(QStringLiteral("offered-again"));

        peer.admit(ana);
        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        QVERIFY(waitUntil([&] { return !peerReports(peer, "joined", match, ana).isEmpty(); }, roomWaitMs));
        QVERIFY(journey.find(QStringLiteral("controlsWidget"), roomWaitMs));
        journey.screenshot(QStringLiteral("joined-at-second-try"));
    }

    // The camera and the microphone chosen in her settings are not among the
    // room's devices: the room says so once for each, and goes on with the
    // default ones.
    void chosenDevicesTheRoomLacksAreAnnounced()
    {
        LivekitPeerProcess peer;
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        Journey journey(QStringLiteral("voice_room_devices_missing"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.setLiveRoomUrl(peer.url());
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString match = runningMatch(journey, QStringLiteral("Borrowed voices"));
        auto source = std::make_shared<FakeMediaDeviceSource>();
        const MediaDevice unpluggedCamera{QStringLiteral("usb-cam"), QStringLiteral("Unplugged Camera"),
                                          MediaDevice::videoInput};
        const MediaDevice unpluggedMicrophone{
            QStringLiteral("usb-mic"), QStringLiteral("Unplugged Microphone"), MediaDevice::audioInput};
        const ChosenDevices choices(*source, unpluggedCamera, unpluggedMicrophone);
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("joinRoomButton"), 15000));

        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        const QString camera = textOf("LIVE_ROOM.CAMERA_UNAVAILABLE");
        const QString microphone = textOf("LIVE_ROOM.MICROPHONE_UNAVAILABLE");
        QVERIFY(!camera.isEmpty() && !microphone.isEmpty());
        QVERIFY(journey.waitForText(camera, roomWaitMs));
        QVERIFY(journey.waitForText(microphone, roomWaitMs));
        QCOMPARE(journey.textItemsShowing(camera).size(), 1);
        QCOMPARE(journey.textItemsShowing(microphone).size(), 1);
        // The toasts stand above the room's control bar, not over its buttons.
        // They are said while the tracks are made, before the room connects,
        // and close after their time: the bar may come after them. Every toast
        // stands in the toast column, so the column's lower edge above the bar
        // places them all; those still shown are looked at too.
        QQuickItem *bar = journey.find(QStringLiteral("controlsWidget"), roomWaitMs);
        QVERIFY(bar);
        QQuickItem *column = journey.find(QStringLiteral("toastColumn"));
        QVERIFY(column);
        const auto toastsClear = [&] {
            const bool shown = !journey.textItemsShowing(camera).isEmpty() ||
                               !journey.textItemsShowing(microphone).isEmpty();
            return bar->height() > 0 && sceneArea(column).bottom() <= sceneArea(bar).top() &&
                   (!shown || toastsStandClearOf(journey, {camera, microphone}, bar));
        };
        QVERIFY2(waitUntil(toastsClear, roomWaitMs), "a toast lies over the room's control bar");
        journey.screenshot(QStringLiteral("devices-unavailable"));

        // The room goes on with the default camera and microphone.
        QVERIFY(waitUntil([&] { return !publishedTrack(peer, match, ana, "CAMERA").isEmpty(); }, roomWaitMs));
        QVERIFY(
            waitUntil([&] { return !publishedTrack(peer, match, ana, "MICROPHONE").isEmpty(); }, roomWaitMs));
        QVERIFY(journey.find(QStringLiteral("controlsWidget"), roomWaitMs));
        journey.screenshot(QStringLiteral("room-with-default-devices"));
        QVERIFY(journey.textItemsShowing(camera).size() <= 1);
        QVERIFY(journey.textItemsShowing(microphone).size() <= 1);
        QCOMPARE(peer.reports("error"), QList<QJsonValue>());
    }

    // Chosen devices the room has give no notice, and the room's menu checks
    // the microphone she chose.
    void chosenDevicesTheRoomHasGiveNoNotice()
    {
        LivekitPeerProcess peer;
        QVERIFY2(peer.start(), qPrintable(peer.errorText()));
        Journey journey(QStringLiteral("voice_room_devices_found"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.setLiveRoomUrl(peer.url());
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString match = runningMatch(journey, QStringLiteral("Own voices"));
        auto source = std::make_shared<FakeMediaDeviceSource>();
        // The labels of Chromium's fake camera and of its second fake microphone.
        const MediaDevice fakeCamera{QStringLiteral("qt-cam"), QStringLiteral("fake_device_0"),
                                     MediaDevice::videoInput};
        const MediaDevice fakeMicrophone{QStringLiteral("qt-mic"), QStringLiteral("Fake Audio Input 1"),
                                         MediaDevice::audioInput};
        const ChosenDevices choices(*source, fakeCamera, fakeMicrophone);
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("joinRoomButton"), 15000));

        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        // A missing device is said before its track is published.
        QVERIFY(waitUntil([&] { return !publishedTrack(peer, match, ana, "CAMERA").isEmpty(); }, roomWaitMs));
        QVERIFY(
            waitUntil([&] { return !publishedTrack(peer, match, ana, "MICROPHONE").isEmpty(); }, roomWaitMs));
        QVERIFY(journey.find(QStringLiteral("controlsWidget"), roomWaitMs));
        QVERIFY(!journey.find(QStringLiteral("toast"), 0));
        journey.screenshot(QStringLiteral("devices-found"));

        // The microphone's menu has her choice checked, not the default one.
        QQuickItem *microphoneButton = journey.find(QStringLiteral("microphoneButton"));
        QVERIFY(microphoneButton);
        QQuickItem *opener = childNamed(microphoneButton, QStringLiteral("splitOpener"));
        QVERIFY(opener);
        QTest::mouseClick(journey.window(), Qt::LeftButton, {},
                          opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2)).toPoint());
        QVERIFY(waitUntil([&] { return !checkedDevices(journey).isEmpty(); }, roomWaitMs));
        QCOMPARE(checkedDevices(journey), QStringList{fakeMicrophone.label});
    }

    // Neither the owner nor a player: the running match offers her no room.
    void anOutsiderOfARunningMatchIsOfferedNoRoom()
    {
        Journey journey(QStringLiteral("voice_room_outsider"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = runningMatch(journey, QStringLiteral("Closed voices"));
        QVERIFY2(journey.launchSignedInTo("diego", "/match/" + match), qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(QStringLiteral("Closed voices"), 15000));
        QVERIFY(journey.find(QStringLiteral("matchRoomHeader")));
        QVERIFY(!journey.find(QStringLiteral("voiceJoinPanel"), 2000));
        journey.screenshot(QStringLiteral("no-room"));
    }

    void aRefusedTokenKeepsThePanel_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << false << QStringLiteral("ERRORS.SERVER.UNKNOWN");
        QTest::newRow("never answered") << true << QStringLiteral("ERRORS.SERVER.NETWORK_ERROR");
    }

    // A refused or unanswered token request opens no room, says so in an
    // error toast and leaves the panel ready for another try.
    void aRefusedTokenKeepsThePanel()
    {
        QFETCH(bool, silent);
        QFETCH(QString, toast);
        Journey journey(silent ? QStringLiteral("voice_room_unanswered")
                               : QStringLiteral("voice_room_refused"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = runningMatch(journey, QStringLiteral("Quiet voices"));
        const QJsonObject refusal{{"message", "ROOM_SERVER_DOWN"}, {"statusCode", 500}};
        QJsonObject fault{{"method", "POST"}, {"path", "/match/join-live-room"}, {"times", 1}};
        if (silent) {
            fault.insert(QStringLiteral("silent"), true);
        } else {
            fault.insert(QStringLiteral("status"), 500);
            fault.insert(QStringLiteral("body"), refusal);
        }
        journey.service().addFault(fault);
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickItem *button = journey.find(QStringLiteral("joinRoomButton"), 15000);
        QVERIFY(button);
        QVERIFY(journey.click(QStringLiteral("joinRoomButton")));
        QVERIFY(waitUntil(
            [&] { return !requestsTo(journey, "POST", QStringLiteral("/match/join-live-room")).isEmpty(); },
            15000));
        QVERIFY(journey.waitForText(TranslationProvider::instance().text(toast), 30000));
        QVERIFY(waitUntil([&] { return button->isEnabled(); }, 15000));
        QCOMPARE(journey.app().router().location(), "/match/" + match);
        QVERIFY(journey.find(QStringLiteral("voiceJoinPanel"), 0));
        QVERIFY(!journey.find(QStringLiteral("activeCallControls"), 0));
        journey.screenshot(QStringLiteral("refused"));
    }
};

// As in the client's own main, the browser engine is set up before the application object.
QUORVANE_JOURNEY_MAIN_WITH_SETUP(TestVoiceRoomJourney, AppStartup::prepareBrowserEngine())
#include "tst_journey_voice_room.moc"
