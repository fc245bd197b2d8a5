/*
 * Runs a room page's QML against a fake room client and checks what the window draws, what the
 * client was asked to do and where the router stands. Tests send events to the holder or change
 * the fake's snapshots and devices, then poll until the items, found by object name, have
 * followed. The slots share one window, holder and router and depend on their order: the join
 * started in the spinner test stays open for the tests after it, until the disconnect test leaves
 * it. Snapshots and settings changed on the way are mostly put back, because later tests count
 * tiles and videos. The last few tests check plain rules and a list model without the window.
 */
#include "call/fake_room_client.h"
#include "call/livekit_bloc.h"
#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "core/preference_store.h"
#include "i18n/locale_settings.h"
#include "peers/task_wait.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/call/active_call_view.h"
#include "ui/call/control_bar_view.h"
#include "ui/call/participant_tile_look.h"
#include "ui/call/participant_tile_model.h"
#include "ui/call/sound_waveform.h"
#include "ui/components/toasts.h"
#include "ui/toast_texts.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// Statically linked QML modules must be referenced from the program, or the linker may drop their
// plugins and the imports in RoomViews.qml fail when the engine loads it.
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_LanPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_CallPlugin)

using namespace Qt::StringLiterals;

namespace {

const JoinRoomArgs args{u"ws://127.0.0.1:7880"_s, u"token"_s};

// Gives the router a session token whenever it asks for one, so the tests run as a signed-in user.
QCoro::Task<std::optional<QString>> signedIn()
{
    co_return u"session-token"_s;
}

// The track always counts as present, so a publication made here differs from others of its kind
// and source only by its sid and its muted flag.
TrackPublicationSnapshot publication(QString sid, TrackKind kind, TrackSource source, bool muted = false)
{
    TrackPublicationSnapshot value;
    value.sid = std::move(sid);
    value.kind = kind;
    value.source = source;
    value.muted = muted;
    value.hasTrack = true;
    return value;
}

ParticipantSnapshot participant(QString identity, bool local = false)
{
    ParticipantSnapshot value;
    // The sid is built before the identity is moved away, since a moved-from string has no
    // dependable content. For "ana" it becomes "PA_ana".
    value.sid = u"PA_"_s + identity;
    value.identity = std::move(identity);
    value.local = local;
    return value;
}

// A missing item reads as an empty text, so a polling comparison can go on until the item appears
// instead of dereferencing null.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// Visible items of that name under `parent` in the visual tree (list
// delegates have no QObject parent), in tree order.
void collect(QQuickItem *parent, const QString &name, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : parent->childItems()) {
        // A hidden item cuts off its whole subtree, so what is found is what can be seen and not
        // merely what exists.
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            found << child;
        // The search goes on below a match too, so nested items of the same name are each counted.
        collect(child, name, found);
    }
}

// Takes any QObject, but only a QQuickItem can have visual children; null or another kind of
// object gives an empty list. The parent itself is not compared with the name.
QList<QQuickItem *> shown(QObject *parent, const QString &name)
{
    QList<QQuickItem *> found;
    if (auto *item = qobject_cast<QQuickItem *>(parent))
        collect(item, name, found);
    return found;
}

// Null when nothing visible has that name, which the tests also use to assert that an item is
// absent.
QQuickItem *firstShown(QQuickItem *parent, const QString &name)
{
    const QList<QQuickItem *> found = shown(parent, name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// The room page, its tiles and control bar and the side menu's call entry in a
// real window, with the real holder over the fake room client.
class TestRoomViews : public QObject {
    Q_OBJECT

private slots:
    // Builds the chain from the bottom up: the factory for the holder, then holder and router in
    // the service locator, and the QML last, so that the services are registered before the page
    // is created.
    void initTestCase()
    {
        m_factory = std::make_shared<FakeRoomClientFactory>();
        // Makes the factory hold on to the client it made last; room() hands that client to the
        // tests.
        m_factory->keepLast = true;
        m_holder = std::make_shared<LivekitBloc>(nullptr, m_factory);
        ServiceLocator::instance().registerSingleton(m_holder);
        m_router = std::make_shared<Router>(&signedIn);
        ServiceLocator::instance().registerSingleton(m_router);
        m_router->start(u"/home-user"_s);
        // The start is polled because the router's session lookup is a coroutine and the location
        // may change only after a turn of the event loop.
        QTRY_COMPARE(m_router->location(), u"/home-user"_s);
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        m_engine.load(QUrl::fromLocalFile(QStringLiteral(QUORVANE_ROOM_QML_DIR "/RoomViews.qml")));
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(m_window);
        // Clicks and window grabs in the later tests need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The locator drops its references here, while the fixture's own shared pointers keep holder
    // and router alive until the engine has been destroyed.
    void cleanupTestCase()
    {
        m_engine.clearComponentCache();
        ServiceLocator::instance().clear();
    }

    // Has to run before any test that joins: the waiting text belongs to the state before the
    // first join, and after a room was left the page says "Disconnected" instead.
    void beforeAnyJoinTheRoomWaits()
    {
        QCOMPARE(textOf(named("roomStatusText")), u"Waiting for connection"_s);
        QVERIFY(named("roomStatusText")->isVisible());
        QVERIFY(!named("callExpanded")->isVisible());
    }

    void aFailedJoinShowsErrorThenLeavesAndGoesBack()
    {
        // The room's route is pushed on top of the home route, so that going back after the
        // failure has a visible result.
        m_router->push(u"/room"_s);
        QTRY_COMPARE(m_router->location(), u"/room"_s);
        // The hook sets up the client that the following join creates, so it must be in place
        // before the event is added. Here it makes the connect step fail.
        m_factory->prepare = [](FakeRoomClient &room) { room.failing << u"connect"_s; };
        m_holder->add(JoinRoom{{}, args});

        // "Error" is a passing text that gives way to "Disconnected", so it is polled for first,
        // before the status and the location are awaited.
        QTRY_COMPARE(textOf(named("roomStatusText")), u"Error"_s);
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::disconnected);
        QTRY_COMPARE(m_router->location(), u"/home-user"_s);
        QCOMPARE(textOf(named("roomStatusText")), u"Disconnected"_s);
        // The hook would otherwise apply to the client of the next join as well and make that one
        // fail too.
        m_factory->prepare = nullptr;
    }

    // A room that fails under the page on top leaves at once but goes back only
    // once its page shows again, so that it does not pop the page on top.
    void aCoveredRoomPageGoesBackOnceItShowsAgain()
    {
        m_router->push(u"/room"_s);
        QTRY_COMPARE(m_router->location(), u"/room"_s);
        m_router->push(u"/notifications"_s);
        QTRY_COMPARE(m_router->location(), u"/notifications"_s);
        QQuickItem *page = m_window->findChild<QQuickItem *>(u"liveRoomPage"_s);
        QVERIFY(page);
        // The router alone does not hide the page in this window, so the test hides it by hand to
        // put it in the state of a covered page.
        page->setVisible(false);
        m_factory->prepare = [](FakeRoomClient &room) { room.failing << u"connect"_s; };
        m_holder->add(JoinRoom{{}, args});

        QTRY_COMPARE(textOf(named("roomStatusText")), u"Error"_s);
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::disconnected);
        // The room is already disconnected here, yet the location has not moved: going back now
        // would have removed the notifications page instead of the room.
        QCOMPARE(m_router->location(), u"/notifications"_s);
        m_router->pop();
        QTRY_COMPARE(m_router->location(), u"/room"_s);
        // With "/room" on top again, showing the page sets off the return that was held back, and
        // the location becomes "/home-user".
        page->setVisible(true);
        QTRY_COMPARE(m_router->location(), u"/home-user"_s);
        m_factory->prepare = nullptr;
    }

    // The camera chosen in the settings is not among the room's devices: the
    // page says so once, in the client's language, however often the room
    // reports it.
    void aChosenCameraTheRoomLacksShowsOneToast_data()
    {
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<QString>("text");

        QTest::newRow("en") << false
                            << u"The chosen camera is not available; the room uses the default camera."_s;
        QTest::newRow("es")
            << true << u"La cámara elegida no está disponible; la sala usa la cámara predeterminada."_s;
    }

    void aChosenCameraTheRoomLacksShowsOneToast()
    {
        QFETCH(bool, spanish);
        QFETCH(QString, text);
        useLocale(spanish ? AppLocale::es : AppLocale::en);
        PreferenceStore preferences;
        // Joining opens the camera only when this preference is on, and without a camera there
        // would be no missing device to report.
        preferences.setBool(MediaSettingsKeys::enableVideo, true);
        Toasts::instance().clear();
        m_factory->prepare = [](FakeRoomClient &room) {
            // The same device is listed twice so that the single expected toast also proves that
            // the repeated report is dropped.
            room.missingDevices << RoomClient::LocalTrackKind::camera << RoomClient::LocalTrackKind::camera;
        };
        m_holder->add(JoinRoom{{}, args});
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::connected);
        m_factory->prepare = nullptr;
        // The texts are copied now and compared only at the end. A failed comparison returns from
        // the test at once, and the preference, the toasts and the language have to be restored
        // before that.
        const QStringList shown = toastTexts();

        m_holder->add(DisconnectRoom{});
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::disconnected);
        preferences.remove(MediaSettingsKeys::enableVideo);
        Toasts::instance().clear();
        useLocale(AppLocale::en);
        QCOMPARE(shown, QStringList{text});
    }

    void aJoinThatFindsItsDevicesShowsNoToast()
    {
        PreferenceStore preferences;
        preferences.setBool(MediaSettingsKeys::enableVideo, true);
        preferences.setBool(MediaSettingsKeys::enableAudio, true);
        Toasts::instance().clear();
        m_holder->add(JoinRoom{{}, args});
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::connected);
        // Read while connected and checked after the clean-up, for the same reason as the toasts
        // below it.
        const int tracksMade = room()->tracksMade;
        const QStringList shown = toastTexts();

        m_holder->add(DisconnectRoom{});
        QTRY_COMPARE(m_holder->state().status, LiveKitStatus::disconnected);
        preferences.remove(MediaSettingsKeys::enableVideo);
        preferences.remove(MediaSettingsKeys::enableAudio);
        // One camera track and one microphone track. The count shows that both devices were really
        // opened, so the empty list of toasts means something.
        QCOMPARE(tracksMade, 2);
        QCOMPARE(shown, QStringList());
    }

    void aRunningJoinShowsTheSpinner()
    {
        // Stops the fake at its "prepare" step until release() is called, which keeps the join
        // running long enough to see the spinner.
        m_factory->prepare = [](FakeRoomClient &room) { room.held = u"prepare"_s; };
        m_holder->add(JoinRoom{{}, args});

        QTRY_VERIFY(named("roomSpinner")->isVisible());
        QVERIFY(!named("roomStatusText")->isVisible());
        m_factory->prepare = nullptr;
        // Lets the held join finish. The room is left open on purpose: the following tests add
        // participants, devices and clicks to this same room.
        room()->release();
    }

    void joiningAloneShowsTheLocalPreview()
    {
        // The camera is published but muted, so a tile is due although there is no picture to show
        // in it.
        ParticipantSnapshot me = participant(u"me"_s, true);
        me.publications << publication(u"TR_mycam"_s, TrackKind::video, TrackSource::camera, true);
        room()->setLocal(me);
        room()->fire(u"localTrackPublished"_s);

        QTRY_VERIFY(named("videoRoom"));
        QTRY_COMPARE(shown(named("previewColumn"), u"previewTile"_s).size(), 1);
        QVERIFY(named("waitingForParticipants")->isVisible());
        QVERIFY(named("controlsWidget")->isVisible());
        QVERIFY(named("callExpanded")->isVisible());
        QVERIFY(named("callCollapsed")->isVisible());
        // The muted camera shows the placeholder, never a frozen video.
        QCOMPARE(shown(named("previewColumn"), u"tileVideo"_s).size(), 0);
        QCOMPARE(shown(named("previewColumn"), u"tilePlaceholder"_s).size(), 1);
    }

    // Videos show through the page from the web surface below it: nothing of
    // the page may dim them, neither the waiting area nor the preview frame.
    void theLocalPreviewVideoShowsUndimmed()
    {
        // Tests change a copy of the snapshot and hand it back through setLocal. The first
        // publication is the camera that the previous test added.
        ParticipantSnapshot me = *room()->local;
        me.publications.first().muted = false;
        room()->setLocal(me);
        QTRY_COMPARE(shown(named("previewColumn"), u"tileVideo"_s).size(), 1);
        // The fake keeps two rectangles for each track sid: videoRects holds the whole video as
        // placed, visibleRects the part of it that can be seen.
        QTRY_VERIFY(room()->visibleRects.contains(u"TR_mycam"_s));
        QVERIFY(named("waitingForParticipants")->isVisible());

        const QRectF area = room()->visibleRects.value(u"TR_mycam"_s);
        paintVideoAreas();
        // The painted areas are QML items created from the window's property, so the grab has to
        // wait until the one for this track exists.
        QTRY_VERIFY(videoPainted(u"TR_mycam"_s));
        const QImage frame = m_window->grabWindow();
        // Inside the frame's border and the tile's speaking border, above its badge.
        const QPoint probe = (area.topLeft() + QPointF(8, 8)).toPoint();
        const QColor expected = videoStandInColour(8.0 / area.height());
        const QColor seen = frame.pixelColor(probe);
        // Four steps for each channel allow for rounding in the gradient, but not for a layer over
        // the video: black at ten percent would already take a blue of 104 down to about 94.
        QVERIFY2(std::abs(seen.red() - expected.red()) <= 4 &&
                     std::abs(seen.green() - expected.green()) <= 4 &&
                     std::abs(seen.blue() - expected.blue()) <= 4,
                 qPrintable(seen.name() + u" where the video shows "_s + expected.name()));

        // The camera is muted again because the next tests expect the local tile without a video,
        // and the painted areas are cleared so that no old one remains in later grabs.
        me.publications.first().muted = true;
        room()->setLocal(me);
        QTRY_COMPARE(shown(named("previewColumn"), u"tileVideo"_s).size(), 0);
        m_window->setProperty("videoAreas", QVariantList());
    }

    void remoteTilesFollowTheirParticipants()
    {
        ParticipantSnapshot ana = participant(u"ana"_s);
        ana.name = u"Ana"_s;
        ana.speaking = true;
        ana.publications << publication(u"TR_anacam"_s, TrackKind::video, TrackSource::camera)
                         << publication(u"TR_anascreen"_s, TrackKind::video, TrackSource::screenShare);
        ParticipantSnapshot bob = participant(u"bob"_s);
        // Together with the local user this makes four tiles: Ana's camera and her screen share
        // get one each, and Bob gets one although he publishes nothing. One is the main tile,
        // which leaves three in the column.
        room()->remotes = {ana, bob};
        room()->fire(u"participantConnected"_s, {{u"identity"_s, u"bob"_s}});

        // Ana's screen share is the main tile, her camera and Bob follow in the column.
        QTRY_COMPARE(shown(named("previewColumn"), u"previewTile"_s).size(), 3);
        QQuickItem *main = firstShown(m_window->contentItem(), u"mainTile"_s);
        QVERIFY(main);
        QCOMPARE(textOf(firstShown(main, u"badgeTitle"_s)), u"Ana"_s);
        QCOMPARE(textOf(firstShown(main, u"badgeAudio"_s)), u"monitor"_s);
        // Ana is speaking, but a screen share does not show it. The single border counted in the
        // column below belongs to her camera tile.
        QVERIFY(!firstShown(main, u"speakingBorder"_s));
        QVERIFY(firstShown(main, u"tileVideo"_s));
        QCOMPARE(room()->videoRects.contains(u"TR_anascreen"_s), true);
        QCOMPARE(shown(named("previewColumn"), u"speakingBorder"_s).size(), 1);
        // The preview frames are rounded and cast a shadow; their videos are
        // rounded to the frame's inner corners, the main tile's are square.
        QTRY_VERIFY(room()->cornerRadii.contains(u"TR_anacam"_s));
        QCOMPARE(room()->cornerRadii.value(u"TR_anacam"_s), 15.0);
        QCOMPARE(room()->cornerRadii.value(u"TR_anascreen"_s), 0.0);
        QCOMPARE(shown(named("previewColumn"), u"previewTileShadow"_s).size(), 3);

        // Bob publishes nothing: no menus, a red crossed-out microphone, a green lock.
        QQuickItem *bobTile = tileOf(u"bob"_s);
        QVERIFY(bobTile);
        QCOMPARE(shown(bobTile, u"audioSubscriptionMenu"_s).size() + shown(bobTile, u"fpsMenu"_s).size(), 0);
        QCOMPARE(textOf(firstShown(bobTile, u"badgeAudio"_s)), u"mic_off"_s);
        QCOMPARE(textOf(firstShown(bobTile, u"badgeLock"_s)), u"lock"_s);
        // A preview tile's badge is compact: no handle.
        QCOMPARE(shown(bobTile, u"badgeHandle"_s).size(), 0);
        // Bob's placeholder fills his frame up to its rounded corners and no
        // further: the corners show what lies behind the frame, the shadow
        // beside it is drawn.
        const QImage frame = m_window->grabWindow();
        const QColor fill = QColor(0x14, 0x0C, 0x24);
        // Scene coordinates are used directly as pixels of the grabbed image, which holds at a
        // device pixel ratio of 1.
        const auto at = [&](QPointF point) { return frame.pixelColor(bobTile->mapToScene(point).toPoint()); };
        // The tile is 120 by 160, so these two points lie near the middle of its left and top
        // edges, where rounding does not reach and the fill must show.
        QCOMPARE(at(QPointF(4, 80)), fill);
        QCOMPARE(at(QPointF(60, 4)), fill);
        // The points lie 2 in from both sides. With a radius of 15, that is 13 times the square
        // root of 2, about 18.4, from the arc's centre and so outside the rounded shape.
        for (const QPointF corner : {QPointF(2, 2), QPointF(117, 2), QPointF(2, 157), QPointF(117, 157)})
            QVERIFY2(at(corner) != fill,
                     qPrintable(u"the tile's fill at the corner %1, %2"_s.arg(corner.x()).arg(corner.y())));
        // Two points left of the tile, 2 and 12 away from it: they differ only if a shadow darkens
        // the nearer one more.
        QVERIFY(at(QPointF(-2, 80)) != at(QPointF(-12, 80)));

        screenshot(u"01-video-room-en"_s);
        useLocale(AppLocale::es);
        // The translated tooltip shows that the new language has reached the QML, so the picture
        // is not taken halfway through the change.
        QTRY_COMPARE(named("cameraPositionButton")->property("tooltip").toString(), u"Alternar cámara"_s);
        screenshot(u"02-video-room-es"_s);
        useLocale(AppLocale::en);

        ana.speaking = false;
        room()->setRemotes({ana, bob});
        QTRY_COMPARE(shown(named("previewColumn"), u"speakingBorder"_s).size(), 0);
    }

    void previewVideosFollowTheScrolledColumn()
    {
        // Kept so that the test can put the two participants back. Three more with cameras make
        // the column longer than its view, which scrolling needs.
        const QList<ParticipantSnapshot> before = room()->remotes;
        QList<ParticipantSnapshot> crowd = before;
        for (const QString &name : {u"carl"_s, u"dana"_s, u"erik"_s}) {
            ParticipantSnapshot someone = participant(name);
            someone.publications << publication(u"TR_"_s + name + u"cam"_s, TrackKind::video,
                                                TrackSource::camera);
            crowd << someone;
        }
        room()->setRemotes(crowd);
        room()->fire(u"participantConnected"_s, {{u"identity"_s, u"erik"_s}});
        QQuickItem *column = named("previewColumn");
        QTRY_VERIFY(room()->videoRects.contains(u"TR_carlcam"_s));
        const QRectF placed = room()->videoRects.value(u"TR_carlcam"_s);

        // The column starts above its first tile by the room its shadow takes.
        const qreal top = column->property("contentY").toReal();
        column->setProperty("contentY", top + 100);
        // Scrolling down by 100 has to move the reported video up by exactly 100. The rectangle is
        // polled because it follows the scroll position with some delay.
        QTRY_COMPARE(room()->videoRects.value(u"TR_carlcam"_s), placed.translated(0, -100));
        // Videos show only inside the column, and the tile half out of it shows its inner part.
        const QRectF inside = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        bool cut = false;
        for (auto visible = room()->visibleRects.cbegin(); visible != room()->visibleRects.cend();
             ++visible) {
            // The screen share is the main tile and lies outside the column, so the column's
            // bounds do not apply to it.
            if (visible.key() == u"TR_anascreen"_s)
                continue;
            QVERIFY2(inside.contains(visible.value()), qPrintable(visible.key()));
            cut = cut || visible.value().height() < room()->videoRects.value(visible.key()).height();
        }
        // At least one video must be cut by the column's edge. If each were wholly inside, the
        // containment check above would say nothing about clipping.
        QVERIFY(cut);

        column->setProperty("contentY", top);
        room()->setRemotes(before);
        room()->fire(u"participantDisconnected"_s, {{u"identity"_s, u"erik"_s}});
        // Waits until the extra tiles are gone, so that the next test starts with the earlier set
        // of videos.
        QTRY_VERIFY(!room()->videoRects.contains(u"TR_carlcam"_s));
    }

    void theControlBarGainsDeviceMenusOnceDevicesAreKnown()
    {
        // No devices have been reported yet, so the microphone button has no menu part and the
        // audio output button is hidden.
        QQuickItem *microphone = named("microphoneButton");
        QVERIFY(microphone);
        QVERIFY(!firstShown(microphone, u"splitOpener"_s));
        QVERIFY(!named("audioOutputButton")->isVisible());

        room()->setDevices({{u"mic-1"_s, u"Headset"_s, MediaDevice::audioInput},
                            {u"cam-1"_s, u"Desk camera"_s, MediaDevice::videoInput}});
        QTRY_VERIFY(firstShown(named("microphoneButton"), u"splitOpener"_s));
        QVERIFY(firstShown(named("cameraButton"), u"splitOpener"_s));
        QVERIFY(!named("audioOutputButton")->isVisible());

        // The new list replaces the old one. With only a speaker known, the output button appears
        // and the microphone loses its menu again.
        room()->setDevices({{u"out-1"_s, u"Speakers"_s, MediaDevice::audioOutput}});
        QTRY_VERIFY(named("audioOutputButton")->isVisible());
        QTRY_VERIFY(!firstShown(named("microphoneButton"), u"splitOpener"_s));
    }

    // Toasts stand above the control bar instead of hiding its buttons, also
    // when a narrow page wraps the bar onto more lines.
    void toastsStandAboveTheControlBar_data()
    {
        QTest::addColumn<int>("toasts");
        QTest::addColumn<qreal>("pageWidth");

        // 800 is the width the page normally has here; 300 is too narrow for the buttons to fit on
        // one line.
        QTest::newRow("one toast") << 1 << 800.0;
        QTest::newRow("three toasts") << 3 << 800.0;
        QTest::newRow("bar on two lines") << 2 << 300.0;
    }

    void toastsStandAboveTheControlBar()
    {
        QFETCH(int, toasts);
        QFETCH(qreal, pageWidth);
        QQuickItem *page = named("liveRoomPage");
        QQuickItem *bar = named("controlsWidget");
        QVERIFY(page && bar && bar->isVisible());
        // Measured before the page is narrowed: it serves to tell that the bar has wrapped and, at
        // the end, that it is back on one line.
        const qreal oneLine = bar->height();
        Toasts::instance().clear();
        page->setWidth(pageWidth);
        // The bar's buttons are laid out before the next frame.
        QTRY_VERIFY(pageWidth == 800.0 || bar->height() > oneLine);
        for (int toast = 0; toast < toasts; ++toast)
            Toasts::instance().show(
                Toasts::Plain, u"The chosen camera is not available; the room uses the default camera."_s);
        QTRY_COMPARE(toastItems().size(), toasts);

        // Polled because the toasts may still be moving into place. Their number was checked
        // first, since with no toasts at all this would hold trivially.
        QTRY_VERIFY2(toastsClearOf(bar), "a toast lies over the control bar");
        screenshot(u"04-toasts-above-controls-"_s +
                   QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        Toasts::instance().clear();
        page->setWidth(800);
        QTRY_COMPARE(bar->height(), oneLine);
    }

    void theSideMenuMutesAndFollowsMutesMadeElsewhere()
    {
        ParticipantSnapshot me = *room()->local;
        me.publications << publication(u"TR_mymic"_s, TrackKind::audio, TrackSource::microphone);
        room()->setLocal(me);
        // Unlike firstShown, findChild follows QObject ownership and does not look at visibility,
        // so click() checks that the item can be seen.
        QQuickItem *microphone = named("callExpanded")->findChild<QQuickItem *>(u"callMicrophone"_s);
        QTRY_COMPARE(textOf(microphone->findChild<QQuickItem *>(u"callIcon"_s)), u"mic"_s);

        click(microphone);
        // The click only asks the room to switch the microphone off. The icon is tested separately
        // below, by a mute that arrives in the snapshot as if made elsewhere.
        QTRY_VERIFY(room()->calls.contains(u"microphone:off"_s));

        me.publications.last().muted = true;
        room()->setLocal(me);
        QTRY_COMPARE(textOf(microphone->findChild<QQuickItem *>(u"callIcon"_s)), u"mic_off"_s);
    }

    // A refusal of the room reaches the side menu's log as the control bar's does.
    void aRefusedSideMenuSwitchIsLogged()
    {
        QQuickItem *menu = named("callExpanded");
        auto *call = menu->findChild<ActiveCallView *>();
        QVERIFY(call);
        // Emptied so that the last entry read below can only come from this click.
        call->logger().clearHistory();
        // The camera is muted at this point, so the click asks for "camera:on", which is the call
        // refused here. It is recorded in the calls all the same.
        room()->failing << u"camera:on"_s;

        click(menu->findChild<QQuickItem *>(u"callCamera"_s));
        QTRY_VERIFY(!call->logger().history().isEmpty());
        QVERIFY(room()->calls.contains(u"camera:on"_s));
        QCOMPARE(call->logger().history().last().level, LogLevel::error);
        QCOMPARE(call->logger().history().last().message,
                 u"Error enabling video: Exception: camera:on failed"_s);
        // Refusals stay in the list until they are removed and would also hit later attempts to
        // switch the camera on.
        room()->failing.removeAll(u"camera:on"_s);
    }

    // The engine shares the primary screen whatever it is asked: the picker
    // offers that one alone, also with a second screen attached.
    void theScreenPickerOffersThePrimaryScreenAlone()
    {
        // On the offscreen platform main() sets up two screens. Checking that here makes the
        // single choice below a result of the picker and not of the setup.
        if (QGuiApplication::platformName() == u"offscreen"_s)
            QCOMPARE(QGuiApplication::screens().size(), 2);
        click(named("screenShareButton"));
        QObject *picker = m_window->findChild<QObject *>(u"screenPicker"_s);
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("opened").toBool());
        QList<QQuickItem *> choices;
        QVERIFY(overlay());
        // The list is assigned inside the condition, so each poll searches again and the last
        // result stays available for the lines below.
        QTRY_VERIFY(!(choices = shown(overlay(), u"screenChoice"_s)).isEmpty());
        QCOMPARE(choices.size(), 1);
        const QScreen *primary = QGuiApplication::primaryScreen();
        QVERIFY(textOf(choices.first()).startsWith(primary->name()));

        click(choices.first());
        QTRY_VERIFY(room()->calls.contains(u"screenShare:on"_s));
        QCOMPARE(room()->screenShare.value(u"sourceId"_s).toString(), u"screen:0:0"_s);
        QTRY_VERIFY(!overlayShows());
    }

    // Stopping a shared screen that fails is logged as the other controls' failures are.
    void aFailedScreenShareStopIsLogged()
    {
        ParticipantSnapshot me = *room()->local;
        me.publications << publication(u"TR_myscreen"_s, TrackKind::video, TrackSource::screenShare);
        room()->setLocal(me);
        QQuickItem *button = named("screenShareButton");
        // The button has to know of the published share before it is clicked, or the click would
        // offer to start sharing instead of stopping.
        QTRY_COMPARE(button->property("tooltip").toString(), u"Stop sharing screen"_s);
        auto *controls = m_window->findChild<ControlBarView *>();
        QVERIFY(controls);
        controls->logger().clearHistory();
        room()->failing << u"screenShare:off"_s;

        click(button);
        QTRY_VERIFY(!controls->logger().history().isEmpty());
        QVERIFY(room()->calls.contains(u"screenShare:off"_s));
        const LogEntry entry = controls->logger().history().last();
        QCOMPARE(entry.level, LogLevel::error);
        QCOMPARE(entry.message, u"Error disabling screen share: Exception: screenShare:off failed"_s);
        // Nothing shows beyond the button's own tooltip.
        QTest::mouseMove(m_window, QPoint(m_window->width() - 1, m_window->height() - 1));
        QTRY_VERIFY(!overlayShows());

        room()->failing.removeAll(u"screenShare:off"_s);
        // The share was added last, so this removes it and leaves the camera and microphone
        // publications alone.
        me.publications.removeLast();
        room()->setLocal(me);
        QTRY_COMPARE(button->property("tooltip").toString(), u"Share screen"_s);
    }

    void cancelKeepsTheRoomAndDisconnectLeavesAndGoesBack()
    {
        m_router->push(u"/room"_s);
        QTRY_COMPARE(m_router->location(), u"/room"_s);
        click(named("leaveButton"));
        // A popup counts as opened once its enter transition has ended, and as not visible once
        // its exit transition has. Waiting for both keeps a click from landing on a dialog that is
        // still moving.
        QTRY_VERIFY(dialog()->property("opened").toBool());
        click(named("disconnectCancel"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        QCOMPARE(m_router->location(), u"/room"_s);
        // Escape cancels too.
        click(named("leaveButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        QCOMPARE(m_router->location(), u"/room"_s);

        click(named("leaveButton"));
        QTRY_VERIFY(dialog()->property("opened").toBool());
        click(named("disconnectConfirm"));
        // The whole state is compared with a fresh one, so nothing of the room that was left may
        // remain in it.
        QTRY_COMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::disconnected));
        QTRY_COMPARE(m_router->location(), u"/home-user"_s);
        QTRY_VERIFY(!named("callExpanded")->isVisible());
        useLocale(AppLocale::es);
        QTRY_COMPARE(textOf(named("roomStatusText")), u"Desconectado"_s);
        // The dialog's fade and the leave button's tooltip are over before the picture.
        QTest::mouseMove(m_window, QPoint(m_window->width() - 1, m_window->height() - 1));
        QTRY_VERIFY(!overlayShows());
        screenshot(u"03-disconnected-es"_s);
        useLocale(AppLocale::en);
    }

    // Once the room and its control bar are gone, toasts are back at the
    // window's bottom.
    void toastsKeepTheirPlaceOutsideTheRoom()
    {
        // Depends on the disconnect test before it. The bar must be gone and not just hidden,
        // since named() finds hidden items too.
        QVERIFY(!named("controlsWidget"));
        Toasts::instance().clear();
        Toasts::instance().show(Toasts::Plain, u"Saved"_s);
        QTRY_COMPARE(toastItems().size(), 1);
        QQuickItem *toast = toastItems().first();
        // The distance from the toast's lower edge to the window's bottom, in scene coordinates;
        // polled until the toast has come to rest at 32.
        QTRY_COMPARE(m_window->height() -
                         toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())).bottom(),
                     32.0);
        Toasts::instance().clear();
        QTRY_VERIFY(toastItems().isEmpty());
    }

    void waveformBarsAreClamped_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("height");

        QTest::newRow("silence") << 0.0 << 8.0;
        QTest::newRow("half") << 0.5 << 50.0;
        QTest::newRow("above one") << 1.5 << 100.0;
        QTest::newRow("negative") << -1.0 << 8.0;
        // NaN compares false with every number, so a plain clamp can let it through. It has to end
        // at the lowest bar, like silence.
        QTest::newRow("not a number") << std::nan("") << 8.0;
    }

    void waveformBarsAreClamped()
    {
        QFETCH(double, level);
        QFETCH(double, height);
        QCOMPARE(SoundWaveform::barHeight(level), height);
    }

    void badgeIsCompactBelow180_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("compact");

        QTest::newRow("preview tile") << 120.0 << true;
        // The two rows around the limit fix on which side it falls: 179 is still compact, 180 is
        // not.
        QTest::newRow("179") << 179.0 << true;
        QTest::newRow("180") << 180.0 << false;
    }

    void badgeIsCompactBelow180()
    {
        QFETCH(double, width);
        QFETCH(bool, compact);
        QCOMPARE(ParticipantBadgeRules::compact(width), compact);
    }

    void badgeTitles_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("participantName");
        QTest::addColumn<QString>("title");

        // The rows go down the order of preference: the user's name, then the participant's name,
        // then the identity "user-1" that the test passes as the third argument.
        QTest::newRow("known user") << u"Ana Ruiz"_s << u"ana"_s << u"Ana Ruiz"_s;
        QTest::newRow("unknown user") << QString() << u"ana"_s << u"ana"_s;
        QTest::newRow("no name either") << QString() << QString() << u"user-1"_s;
    }

    void badgeTitles()
    {
        QFETCH(QString, userName);
        QFETCH(QString, participantName);
        QFETCH(QString, title);
        QCOMPARE(ParticipantBadgeRules::title(userName, participantName, u"user-1"_s), title);
    }

    void tileModelChangesByRows()
    {
        ParticipantTileModel model;
        // Follows the model's signals during each change and reports a test failure when they do
        // not fit its rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ParticipantTrack ana{participant(u"ana"_s), ParticipantTrackType::kUserMedia};
        // Same identity as the entry above but another track type, so the model has to treat the
        // two as separate rows.
        const ParticipantTrack anaScreen{participant(u"ana"_s), ParticipantTrackType::kScreenShare};
        const ParticipantTrack bob{participant(u"bob"_s), ParticipantTrackType::kUserMedia};
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        model.setEntries({ana, bob});
        // The second list puts a new row in front and moves Ana from first to last; the third
        // removes both of hers and keeps Bob.
        model.setEntries({anaScreen, bob, ana});
        model.setEntries({bob});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), ParticipantTileModel::IdentityRole).toString(), u"bob"_s);
        // After a reset a view would build its delegates anew, so the changes have to arrive as
        // inserted, moved and removed rows.
        QCOMPARE(resets.size(), 0);
    }

private:
    // A borrowed pointer to the client of the latest join. It is fetched again at each use,
    // because another join replaces the client.
    FakeRoomClient *room() const { return m_factory->kept.get(); }

    // Waits for the locale coroutine to finish, so the language is set when this returns. QML
    // texts are still polled for afterwards.
    static void useLocale(AppLocale locale) { QTASK_VALUE(LocaleSettings::instance().setLocale(locale)); }

    // Under QUORVANE_SCREENS_DIR, the window as it is drawn now.
    void screenshot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUORVANE_SCREENS_DIR");
        // Without the variable no pictures are written and the tests run the same checks.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir + u"/room-views"_s);
        paintVideoAreas();
        m_window->grabWindow().save(dir + u"/room-views/"_s + name + u".png"_s);
    }

    // Has the window's stand-in of the web surface paint every placed video.
    void paintVideoAreas()
    {
        QVariantList areas;
        // The factory keeps the last client after the room was left, so its old rectangles count
        // only while the holder still has a room. Otherwise an empty list clears the painted
        // areas.
        if (room() && m_holder->hasRoom()) {
            for (auto visible = room()->visibleRects.cbegin(); visible != room()->visibleRects.cend();
                 ++visible) {
                const QRectF &area = visible.value();
                areas << QVariantMap{{u"sid"_s, visible.key()},
                                     {u"x"_s, area.x()},
                                     {u"y"_s, area.y()},
                                     {u"width"_s, area.width()},
                                     {u"height"_s, area.height()}};
            }
        }
        m_window->setProperty("videoAreas", areas);
    }

    bool videoPainted(const QString &sid) const
    {
        for (QQuickItem *area : shown(m_window->contentItem(), u"videoArea"_s)) {
            if (area->property("sid").toString() == sid)
                return true;
        }
        return false;
    }

    // The stand-in's colour at that fraction of a video's height (RoomViews.qml).
    static QColor videoStandInColour(double at)
    {
        const QColor top(0x3a, 0x4a, 0x6b);
        const QColor bottom(0x1d, 0x25, 0x38);
        // Mixes each channel linearly and rounds to the nearest integer. Halfway down, red goes
        // from 58 to 43.5 and so 44, green to 56 and blue to 82.
        const auto mix = [at](int from, int to) { return int(std::lround(from + (to - from) * at)); };
        return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                      mix(top.blue(), bottom.blue()));
    }

    // Where the window's popups, dialogs and tooltips show: a child of the
    // window's root item (its type is private, so the window's property does
    // not convert to an item here).
    QQuickItem *overlay() const
    {
        const QList<QQuickItem *> layers = m_window->contentItem()->childItems();
        // The overlay is recognised by its class name, as its type cannot be used here. The result
        // is null when the window has no such layer.
        const auto found = std::find_if(layers.begin(), layers.end(),
                                        [](QQuickItem *layer) { return layer->inherits("QQuickOverlay"); });
        return found == layers.end() ? nullptr : *found;
    }

    // A popup, dialog or tooltip is on screen (the toasts' layer stays there).
    bool overlayShows() const
    {
        QQuickItem *popupLayer = overlay();
        const QList<QQuickItem *> popups = popupLayer ? popupLayer->childItems() : QList<QQuickItem *>();
        return std::any_of(popups.begin(), popups.end(), [](QQuickItem *popup) {
            return popup->isVisible() && popup->objectName() != u"toastLayer"_s;
        });
    }

    // Toasts are drawn inside the window's overlay, so the search starts there. Without an overlay
    // the list is empty.
    QList<QQuickItem *> toastItems() const { return shown(overlay(), u"toast"_s); }

    // No toast shown overlaps the item.
    bool toastsClearOf(QQuickItem *item) const
    {
        // Both rectangles are taken in scene coordinates, since toast and item have different
        // parents. Edges that merely touch do not count as an overlap.
        const QRectF covered = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QList<QQuickItem *> toasts = toastItems();
        return std::none_of(toasts.begin(), toasts.end(), [&covered](QQuickItem *toast) {
            return toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())).intersects(covered);
        });
    }

    // Returned as a plain QObject because a popup is not a QQuickItem, so named() could not find
    // it.
    QObject *dialog() const { return m_window->findChild<QObject *>(u"disconnectDialog"_s); }

    // Searches the QObject tree and also finds hidden items, so that tests can ask whether one is
    // visible. List delegates, which have no QObject parent there, need shown() instead.
    QQuickItem *named(const char *name) const
    {
        return m_window->findChild<QQuickItem *>(QLatin1String(name));
    }

    QQuickItem *tileOf(const QString &identity) const
    {
        // Compares with the text of the badge, which is the identity only when the participant has
        // no name. It finds "bob", while Ana's tiles carry the title "Ana".
        for (QQuickItem *title : shown(m_window->contentItem(), u"badgeTitle"_s)) {
            if (textOf(title) == identity) {
                QQuickItem *item = title;
                // Climbs the visual parents from the title to the enclosing tile; the result is
                // null if there is none above it.
                while (item && item->objectName() != u"previewTile" && item->objectName() != u"mainTile")
                    item = item->parentItem();
                return item;
            }
        }
        return nullptr;
    }

    void click(QQuickItem *target)
    {
        // A failed check here marks the test as failed but returns from this helper only, so the
        // calling test goes on to its next line.
        QVERIFY(target && target->isVisible());
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        // The click goes to the window at the target's centre, not to the item itself, so an item
        // lying on top would receive it as it would a user's.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    }

    // Members are destroyed in reverse order: the engine and the QML it owns go first, then
    // router, holder and factory, so the services outlive the items that use them.
    std::shared_ptr<FakeRoomClientFactory> m_factory;
    std::shared_ptr<LivekitBloc> m_holder;
    std::shared_ptr<Router> m_router;
    QQmlApplicationEngine m_engine;
    // Not owned: the window is the engine's root object and goes with it.
    QQuickWindow *m_window = nullptr;
};

int main(int argc, char *argv[])
{
    // Two screens, the first one primary, unless the pictures are taken on a real display.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + qgetenv("QUORVANE_TEST_DATA") + "/two_screens.json");
    // The platform variable is changed before this line, because the application object reads it
    // while it is constructed.
    QGuiApplication app(argc, argv);
    // The style has to be chosen before any QML that imports the controls is loaded, which happens
    // in initTestCase().
    QQuickStyle::setStyle(u"Material"_s);
    // Created after the application object, which its QML engine needs, and destroyed before it on
    // return.
    TestRoomViews test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_room_views.moc"
