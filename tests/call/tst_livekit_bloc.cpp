/*
 * Drives a LivekitBloc through joins, leaves, failures and room events over a fake room client,
 * then checks the tile ordering and the JSON reading of participants without a holder. A holder
 * test stores its preferences, builds the holders, sends events with add and lets the event loop
 * turn before it reads the state. Preferences are loaded while makeHolder runs, so a test that
 * stores some calls it again before joining. The fake factory runs a hook on a client it makes,
 * where tests script failures and held steps, and it remembers the last client so that tests can
 * fire events and read the recorded calls.
 */
#include "call/fake_media_device_source.h"
#include "call/fake_room_client.h"
#include "call/livekit_bloc.h"
#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "call/participant_ordering.h"
#include "call/room_event_listener.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const MediaDevice camera{QStringLiteral("qt-cam"), QStringLiteral("Desk camera"), MediaDevice::videoInput};
const MediaDevice microphone{QStringLiteral("qt-mic"), QStringLiteral("Headset"), MediaDevice::audioInput};
const JoinRoomArgs args{QStringLiteral("ws://127.0.0.1:7880"), QStringLiteral("token")};

// Runs the event loop several times, since a handled event may queue the next step of a join or
// leave. It does not wait: work that hangs on a later timer would still be open on return.
void settle()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

// Marks the publication as having a track; the fields not set here keep the defaults of the
// snapshot type.
TrackPublicationSnapshot publication(QString sid, TrackKind kind, TrackSource source)
{
    TrackPublicationSnapshot value;
    value.sid = std::move(sid);
    value.kind = kind;
    value.source = source;
    value.hasTrack = true;
    return value;
}

ParticipantSnapshot participant(QString identity)
{
    ParticipantSnapshot value;
    // The sid is built while identity still holds its text; after the move on the next line it
    // could no longer be relied on.
    value.sid = QStringLiteral("PA_") + identity;
    value.identity = std::move(identity);
    return value;
}

// Every name but "camera" gives the microphone, so a misspelt name in a data row would not be
// noticed here.
RoomClient::LocalTrackKind trackKind(const QString &name)
{
    return name == u"camera"_s ? RoomClient::LocalTrackKind::camera : RoomClient::LocalTrackKind::microphone;
}

// Keeps the order of the list, so comparing the names also checks the order in which the kinds
// were noted.
QStringList kindNames(const QList<RoomClient::LocalTrackKind> &kinds)
{
    QStringList names;
    for (const RoomClient::LocalTrackKind kind : kinds)
        names << (kind == RoomClient::LocalTrackKind::camera ? u"camera"_s : u"microphone"_s);
    return names;
}

// Names a tile by its identity and adds ":screen" for a screen share. A participant b with one
// shared screen and a camera tile gives "b:screen" and "b", so the two tiles stay apart in a
// comparison.
QStringList entryNames(const QList<ParticipantTrack> &entries)
{
    QStringList names;
    for (const ParticipantTrack &entry : entries)
        names << entry.participant.identity +
                     (entry.type == ParticipantTrackType::kScreenShare ? u":screen"_s : u""_s);
    return names;
}

} // namespace

// The room holder over the fake room client, a real media settings holder and
// a private settings file.
class TestLivekitBloc : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir deletes the folder and the settings file in it when the test object goes.
    QTemporaryDir m_settingsDir;
    std::shared_ptr<FakeMediaDeviceSource> m_devices;
    std::unique_ptr<MediaSettingsBloc> m_media;
    std::shared_ptr<FakeRoomClientFactory> m_factory;
    std::unique_ptr<LivekitBloc> m_holder;
    // One entry for each state change since the last makeHolder, so a status repeats when another
    // part of the state changed.
    QList<LiveKitStatus> m_statuses;

    // Null once nobody owns the last room client. The returned pointer is itself an owner, so a
    // test that checks the release must not keep it.
    std::shared_ptr<FakeRoomClient> client() const { return m_factory->last.lock(); }

    void makeHolder()
    {
        m_media = std::make_unique<MediaSettingsBloc>(m_devices);
        // The media settings holder loads through the event loop; without this turn the room
        // holder would be built over settings that are not loaded yet.
        settle();
        m_holder = std::make_unique<LivekitBloc>(m_media.get(), m_factory);
        // Drops what an earlier holder reported, so that the list covers the new holder alone.
        m_statuses.clear();
        connect(m_holder.get(), &StateHolderBase::stateChanged, this,
                [this] { m_statuses << m_holder->state().status; });
    }

    // Sends a join and lets it run as far as it can. It checks nothing, so despite the name the
    // caller must compare the status itself.
    void joined()
    {
        m_holder->add(JoinRoom{{}, args});
        settle();
    }

private slots:
    // Runs once before the other slots. The default QSettings constructor builds its location from
    // these names, and setPath does not affect QSettings objects that exist already, so all three
    // calls come before the first use.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"quorvane-tests"_s);
        QCoreApplication::setApplicationName(u"livekit-bloc"_s);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // Runs before each test and each data row. Clearing the settings keeps one test's preferences
    // out of the next, and the holder built here therefore starts without any.
    void init()
    {
        QSettings().clear();
        m_devices = std::make_shared<FakeMediaDeviceSource>();
        m_devices->cameras = {camera};
        m_devices->others = [] { return QList<MediaDevice>{microphone}; };
        m_factory = std::make_shared<FakeRoomClientFactory>();
        makeHolder();
    }

    // Takes the holders down in the reverse of the order they were built in, since the room holder
    // was given a plain pointer to the media settings holder.
    void cleanup()
    {
        m_holder.reset();
        m_media.reset();
    }

    void withoutPreferencesJoinsWithoutTracks()
    {
        joined();

        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        QVERIFY(m_holder->state().room);
        QVERIFY(m_holder->state().listener);
        QCOMPARE(m_holder->state().audioTrack, std::nullopt);
        QCOMPARE(m_holder->state().localVideoTrack, std::nullopt);
        QVERIFY(client()->captureOptions.isEmpty());
        QCOMPARE(client()->calls, (QStringList{u"createRoom"_s, u"prepare"_s, u"connect"_s}));
        // The whole object is compared, so this also shows that the keys for a microphone or
        // camera track are absent, not just empty.
        QCOMPARE(client()->connectOptions, (QJsonObject{{u"screen"_s, false}}));
        // Connecting is expected twice because the state changes once more during the join while
        // the status stays the same.
        QCOMPARE(m_statuses, (QList<LiveKitStatus>{LiveKitStatus::connecting, LiveKitStatus::connecting,
                                                   LiveKitStatus::connected}));
    }

    void preferencesMakeTracksOnTheChosenDevices()
    {
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        QSettings().setValue(MediaSettingsKeys::audioDeviceId, microphone.deviceId);
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, camera.deviceId);
        // The holders from init were built over empty settings, so they are replaced now that the
        // preferences are stored.
        makeHolder();

        joined();

        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        // The fake numbers its tracks in the order they are made: the microphone gets 1 and the
        // camera 2, so these names also pin the order of creation.
        QCOMPARE(m_holder->state().audioTrack, u"microphone1"_s);
        QCOMPARE(m_holder->state().localVideoTrack, u"camera2"_s);
        const QList<QJsonObject> &options = client()->captureOptions;
        QCOMPARE(options.size(), 2);
        // The options lie in the same order as the tracks, microphone first. The microphone is
        // recognised by its label and the camera by its id.
        QCOMPARE(options.at(0).value(u"deviceLabel"_s).toString(), microphone.label);
        QCOMPARE(options.at(0).value(u"noiseSuppression"_s).toBool(), true);
        QCOMPARE(options.at(0).value(u"highPassFilter"_s).toBool(), false);
        QCOMPARE(options.at(1).value(u"deviceId"_s).toString(), camera.deviceId);
        // The test stores no video dimensions, so this width comes from a default.
        QCOMPARE(options.at(1).value(u"resolution"_s).toObject().value(u"width"_s).toInt(), 1280);
        QCOMPARE(client()->connectOptions.value(u"microphoneTrack"_s).toString(), u"microphone1"_s);
        QCOMPARE(client()->connectOptions.value(u"cameraTrack"_s).toString(), u"camera2"_s);
        const QJsonObject publish = client()->roomOptions.value(u"publishDefaults"_s).toObject();
        QCOMPARE(publish.value(u"videoCodec"_s).toString(), u"vp8"_s);
        QCOMPARE(publish.value(u"name"_s).toString(), u"custom_audio_track_name"_s);
        QCOMPARE(client()->roomOptions.value(u"adaptiveStream"_s).toBool(), true);
        QCOMPARE(client()->roomOptions.value(u"dynacast"_s).toBool(), true);
    }

    // Audio is switched on but no microphone id is stored. The key must then be missing from the
    // options, as an empty id would not be the same as no choice.
    void withoutChosenDeviceCaptureHasNoDeviceId()
    {
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        makeHolder();

        joined();

        QCOMPARE(client()->captureOptions.size(), 1);
        QVERIFY(!client()->captureOptions.at(0).contains(u"deviceId"_s));
    }

    // Each row breaks the creation of one track and expects the other to survive, with its own log
    // line.
    void failedTrackIsLeftOut_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("hasMicrophone");
        QTest::addColumn<bool>("hasCamera");
        QTest::addColumn<QString>("logged");

        QTest::newRow("microphone") << u"createLocalTrack:microphone"_s << false << true
                                    << u"Failed to create audio track: "_s;
        QTest::newRow("camera") << u"createLocalTrack:camera"_s << true << false
                                << u"Failed to create video track: "_s;
    }

    void failedTrackIsLeftOut()
    {
        QFETCH(QString, failing);
        QFETCH(bool, hasMicrophone);
        QFETCH(bool, hasCamera);
        QFETCH(QString, logged);
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        makeHolder();
        // The hook acts on the client as the factory makes it, so it has to be in place before the
        // join is sent.
        m_factory->prepare = [failing](FakeRoomClient &room) { room.failing << failing; };

        joined();

        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        QCOMPARE(m_holder->state().audioTrack.has_value(), hasMicrophone);
        QCOMPARE(m_holder->state().localVideoTrack.has_value(), hasCamera);
        // The connect options must leave out the key of the failed track; the track that worked is
        // still passed on.
        QCOMPARE(client()->connectOptions.contains(u"microphoneTrack"_s), hasMicrophone);
        QCOMPARE(client()->connectOptions.contains(u"cameraTrack"_s), hasCamera);
        // The failure must be the last entry in the log. Only the start is compared, because the
        // text of the error follows it.
        QVERIFY(m_holder->logger().history().last().message.startsWith(logged));
    }

    // A join that fails at any step, also after the room exists, ends in a
    // fresh error state: the room client is let go (the join panel shows
    // again) and the tracks it made are stopped.
    void failedJoinLetsTheRoomGoAndStopsTracks_data()
    {
        QTest::addColumn<QString>("failing");

        QTest::newRow("building the room") << u"createRoom"_s;
        QTest::newRow("preparing") << u"prepare"_s;
        QTest::newRow("connecting") << u"connect"_s;
    }

    void failedJoinLetsTheRoomGoAndStopsTracks()
    {
        QFETCH(QString, failing);
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        makeHolder();
        m_factory->prepare = [failing](FakeRoomClient &room) { room.failing << failing; };
        // Makes the factory keep the client alive. Without it client() would be null once the
        // holder lets the room go, and the stopped tracks could not be read.
        m_factory->keepLast = true;

        m_holder->add(JoinRoom{{}, args});
        settle();

        // Comparing with a fresh state covers every compared field at once, so a room, track or
        // tile left over from the join would show up.
        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::error));
        QVERIFY(!m_holder->hasRoom());
        // Both tracks are expected in every row, also when createRoom fails, so the tracks are
        // made before the room. A failure at any of these steps therefore has tracks to stop.
        QCOMPARE(client()->stoppedTracks, (QStringList{u"microphone1"_s, u"camera2"_s}));
        QVERIFY(client()->liveTracks.isEmpty());
        // Only the factory and this test still hold the room client.
        QCOMPARE(client().use_count(), 2);
    }

    // A client that was already let go can still report a disconnection. That late event must not
    // turn the error into a plain disconnected state; keepLast keeps the client around to send it.
    void theDisconnectionOfAFailedJoinKeepsTheError()
    {
        m_factory->prepare = [](FakeRoomClient &room) { room.failing << u"connect"_s; };
        m_factory->keepLast = true;
        m_holder->add(JoinRoom{{}, args});
        settle();

        client()->fire(u"disconnected"_s, {{u"reason"_s, u"serverShutdown"_s}});
        settle();

        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::error));
    }

    void aJoinAfterAFailedOneConnects()
    {
        // The factory's count is still 0 while the hook runs for the first client and 1 for the
        // second, so only the first join fails. Afterwards the count is 2.
        m_factory->prepare = [this](FakeRoomClient &room) {
            if (m_factory->made == 0)
                room.failing << u"connect"_s;
        };
        m_holder->add(JoinRoom{{}, args});
        settle();
        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::error));

        m_holder->add(JoinRoom{{}, args});
        settle();
        QCOMPARE(m_holder->status(), LiveKitStatus::connected);
        QVERIFY(m_holder->hasRoom());
        QCOMPARE(m_factory->made, 2);
    }

    void leaveGivesAFreshState()
    {
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        makeHolder();
        joined();
        // Held weakly on purpose: a shared pointer here would keep the client alive and the check
        // for expiry below could not pass.
        const std::weak_ptr<FakeRoomClient> room = client();

        m_holder->add(DisconnectRoom{});
        settle();

        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::disconnected));
        // keepLast is not set in this test, so expiry shows that the holder gave up the last
        // reference.
        QVERIFY(room.expired());
        QCOMPARE(m_factory->made, 1);
    }

    // Even when disconnect itself fails, the state starts afresh and keeps only the error; the
    // user is not left in a half closed room.
    void failedLeaveGivesAFreshErrorState()
    {
        m_factory->prepare = [](FakeRoomClient &room) { room.failing << u"disconnect"_s; };
        joined();

        m_holder->add(DisconnectRoom{});
        settle();

        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::error));
    }

    // The first join stops at prepare until release is called, so the second arrives while it is
    // under way. It must be dropped and not queued: after the release still only one client has
    // been made.
    void secondJoinDuringAJoinIsDropped()
    {
        m_factory->prepare = [](FakeRoomClient &room) { room.held = u"prepare"_s; };
        m_holder->add(JoinRoom{{}, args});
        settle();
        m_holder->add(JoinRoom{{}, args});
        settle();

        client()->release();
        settle();

        QCOMPARE(m_factory->made, 1);
        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
    }

    // The leave arrives while the join waits at prepare. When that step is released afterwards,
    // the join must notice that it was overtaken and stop there.
    void leaveDuringAJoinWins()
    {
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        makeHolder();
        m_factory->prepare = [](FakeRoomClient &room) { room.held = u"prepare"_s; };
        m_holder->add(JoinRoom{{}, args});
        settle();
        // Keeps the client alive past the leave, so that the held step can still be released and
        // its calls read.
        const std::shared_ptr<FakeRoomClient> room = client();

        m_holder->add(DisconnectRoom{});
        settle();
        room->release();
        settle();

        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::disconnected));
        // The microphone track was made before the held step, so the abandoned join has to stop
        // it.
        QVERIFY(room->liveTracks.isEmpty());
        QVERIFY(!room->calls.contains(u"connect"_s));
    }

    // The first list is set up on the fake client, the second is what the holder should hand out,
    // in order.
    void chosenDevicesTheClientLacksAreNotedOncePerJoin_data()
    {
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QStringList>("noted");

        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("camera") << QStringList{u"camera"_s} << QStringList{u"camera"_s};
        QTest::newRow("microphone") << QStringList{u"microphone"_s} << QStringList{u"microphone"_s};
        // The result follows the order in which the tracks are made, microphone first, and not the
        // order of the reports set up on the client.
        QTest::newRow("both") << QStringList{u"camera"_s, u"microphone"_s}
                              << QStringList{u"microphone"_s, u"camera"_s};
        // Two reports of the same kind within one join count once, so the user is told about the
        // camera a single time.
        QTest::newRow("camera twice") << QStringList{u"camera"_s, u"camera"_s} << QStringList{u"camera"_s};
    }

    void chosenDevicesTheClientLacksAreNotedOncePerJoin()
    {
        QFETCH(QStringList, reported);
        QFETCH(QStringList, noted);
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        makeHolder();
        m_factory->prepare = [reported](FakeRoomClient &room) {
            for (const QString &kind : reported)
                room.missingDevices << trackKind(kind);
        };
        // As a room page does: each notice takes what is new.
        QStringList taken;
        connect(m_holder.get(), &LivekitBloc::missingDevicesFound, this,
                [&] { taken << kindNames(m_holder->takeMissingDevices()); });

        joined();

        QCOMPARE(m_holder->state().status, LiveKitStatus::connected);
        QCOMPARE(taken, noted);
        // Taking the list empties it, so nothing is left after the notices have been served.
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), QStringList());
    }

    // Nobody takes the list during the join, as when no page is open yet. The kinds pile up in
    // order, one signal each, and the first read gets both.
    void missingDevicesNotTakenYetWaitForTheFirstReader()
    {
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        makeHolder();
        m_factory->prepare = [](FakeRoomClient &room) {
            room.missingDevices << RoomClient::LocalTrackKind::camera
                                << RoomClient::LocalTrackKind::microphone;
        };
        QSignalSpy found(m_holder.get(), &LivekitBloc::missingDevicesFound);

        joined();

        QCOMPARE(found.size(), 2);
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), (QStringList{u"microphone"_s, u"camera"_s}));
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), QStringList());
    }

    // A track the room makes again later (a camera switched off and on) is not
    // this join's choice any more.
    void aMissingDeviceReportedAfterTheJoinIsNotNoted()
    {
        joined();
        QSignalSpy found(m_holder.get(), &LivekitBloc::missingDevicesFound);

        // The join is over, so the same signal that counts during a join must neither raise a
        // notice nor fill the list.
        emit client()->chosenDeviceMissing(RoomClient::LocalTrackKind::camera);

        QCOMPARE(found.size(), 0);
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), QStringList());
    }

    void aLeaveForgetsTheMissingDevicesAndTheNextJoinNotesThemAgain()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        makeHolder();
        // The hook stays set for both joins, so the second client lacks the camera too.
        m_factory->prepare = [](FakeRoomClient &room) {
            room.missingDevices << RoomClient::LocalTrackKind::camera;
        };
        joined();

        m_holder->add(DisconnectRoom{});
        settle();
        // Nobody took the camera notice before the leave, so the list is empty here only because
        // the leave cleared it.
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), QStringList());

        joined();
        // Noting a kind once holds for one join only; the new join reports the same camera again.
        QCOMPARE(kindNames(m_holder->takeMissingDevices()), QStringList{u"camera"_s});
    }

    // A disconnection that comes from the server ends in the same state as a leave by the user.
    void serverEndingTheRoomDisconnects()
    {
        joined();

        client()->fire(u"disconnected"_s, {{u"reason"_s, u"serverShutdown"_s}});
        settle();

        QCOMPARE(m_holder->state(), LivekitState::fresh(LiveKitStatus::disconnected));
    }

    void roomEventsUpdateTheTiles()
    {
        joined();
        // The participants are set before the event is fired, because the handler reads the whole
        // room: the event names only ana, yet the local tile appears as well.
        client()->setLocal(participant(u"me"_s));
        client()->remotes = {participant(u"ana"_s)};

        client()->fire(u"participantConnected"_s, {{u"identity"_s, u"ana"_s}});
        settle();

        QCOMPARE(entryNames(m_holder->state().participantTracks), (QStringList{u"ana"_s, u"me"_s}));
        QCOMPARE(m_holder->logger().history().last().message, u"Participant connected: ana"_s);
    }

    // An update can arrive before any join; with no room to read, the state must stay at its
    // defaults.
    void updateWithoutARoomDoesNothing()
    {
        m_holder->add(RoomStateUpdate{});
        settle();

        QCOMPARE(m_holder->state(), LivekitState{});
    }

    // Each participant is "identity:speaking:level:lastSpoke:video:joined", with
    // empty fields for none; "screen" publications as "+screen" suffixes.
    void ordering_data()
    {
        QTest::addColumn<QStringList>("remotes");
        QTest::addColumn<QStringList>("expected");

        // Between two speakers the level decides: 0.8 puts b before a, although a has the earlier
        // join time.
        QTest::newRow("both speaking: louder first")
            << QStringList{u"a:1:0.3:100:0:1"_s, u"b:1:0.8:100:0:2"_s}
            << QStringList{u"b"_s, u"a"_s, u"me"_s};
        QTest::newRow("neither speaking: later speech first")
            << QStringList{u"a:0:0:100:0:1"_s, u"b:0:0:200:0:2"_s} << QStringList{u"b"_s, u"a"_s, u"me"_s};
        QTest::newRow("never spoke: video first")
            << QStringList{u"a:0:0::0:1"_s, u"b:0:0::1:2"_s} << QStringList{u"b"_s, u"a"_s, u"me"_s};
        // Both have video and neither ever spoke, so the join times decide: 2 comes before 9.
        QTest::newRow("same video: earlier join first")
            << QStringList{u"a:0:0::1:9"_s, u"b:0:0::1:2"_s} << QStringList{u"b"_s, u"a"_s, u"me"_s};
        // The sort is called with 3 as the current time, so a counts as joined at 3 and follows b,
        // who joined at 1.
        QTest::newRow("missing join time counts as now")
            << QStringList{u"a:0:0::0:"_s, u"b:0:0::0:1"_s} << QStringList{u"b"_s, u"a"_s, u"me"_s};
        QTest::newRow("no publications still get a tile")
            << QStringList{u"a:0:0::0:1"_s} << QStringList{u"a"_s, u"me"_s};
        // The two screens of b give two tiles, followed by the local screen. Among the other tiles
        // b leads although it joined later, 2 against 1, because its screen publications are of
        // the video kind and count as video.
        QTest::newRow("screen shares first, two of one participant")
            << QStringList{u"a:0:0::0:1"_s, u"b:0:0::0:2+screen+screen"_s}
            << QStringList{u"b:screen"_s, u"b:screen"_s, u"me:screen"_s, u"b"_s, u"a"_s, u"me"_s};
    }

    void ordering()
    {
        QFETCH(QStringList, remotes);
        QFETCH(QStringList, expected);
        QList<ParticipantSnapshot> participants;
        for (const QString &description : remotes) {
            // "b:0:0::0:2+screen+screen" splits into three parts: the fields, then one part for
            // each screen. The loop over the screens starts at 1 to skip the fields.
            const QStringList screens = description.split(u'+');
            const QStringList fields = screens.first().split(u':');
            ParticipantSnapshot value = participant(fields.at(0));
            value.speaking = fields.at(1) == u"1";
            value.audioLevel = fields.at(2).toDouble();
            // An empty field leaves the time unset, so a row can tell someone who never spoke from
            // someone with a known time.
            if (!fields.at(3).isEmpty())
                value.lastSpokeAt = fields.at(3).toLongLong();
            if (fields.at(4) == u"1")
                value.publications << publication(u"cam"_s, TrackKind::video, TrackSource::camera);
            if (!fields.at(5).isEmpty())
                value.joinedAt = fields.at(5).toLongLong();
            for (int screen = 1; screen < screens.size(); ++screen)
                value.publications << publication(u"screen"_s, TrackKind::video, TrackSource::screenShare);
            participants << value;
        }
        // The local participant speaks at full level in every row and is still expected last among
        // the camera tiles, so its place does not depend on the ranking.
        ParticipantSnapshot me = participant(u"me"_s);
        me.local = true;
        me.speaking = true;
        me.audioLevel = 1;
        // The expected list also steers the input: the local user shares a screen only in rows
        // that expect that tile.
        if (expected.contains(u"me:screen"_s))
            me.publications << publication(u"mine"_s, TrackKind::video, TrackSource::screenShare);

        // The last argument is the current time, used for a missing join time.
        QCOMPARE(entryNames(sortParticipants(participants, me, 3)), expected);
    }

    // Random mixes of speaking states, levels and missing times: the sort must
    // keep every entry once, keep the local camera last, and agree with the
    // pairwise rule wherever both entries speak or both are silent.
    void randomOrderingsBehave()
    {
        // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 300; ++round) {
            QList<ParticipantSnapshot> participants;
            // The upper bound is exclusive, so a round has 1 to 11 remote participants.
            const int count = random.bounded(1, 12);
            for (int index = 0; index < count; ++index) {
                ParticipantSnapshot value = participant(QString::number(index));
                value.speaking = random.bounded(2) == 1;
                // Only the levels 0, 0.5 and 1 occur. Few values make ties common, which brings
                // the later rules into play.
                value.audioLevel = random.bounded(3) / 2.0;
                if (random.bounded(2))
                    value.lastSpokeAt = random.bounded(3);
                if (random.bounded(2))
                    value.joinedAt = random.bounded(3);
                if (random.bounded(2))
                    value.publications << publication(u"cam"_s, TrackKind::video, TrackSource::camera);
                participants << value;
            }
            ParticipantSnapshot me = participant(u"me"_s);
            // With 1 as the current time and join times from 0 to 2, a missing time falls in the
            // middle of the known ones.
            const QList<ParticipantTrack> sorted = sortParticipants(participants, me, 1);
            QCOMPARE(sorted.size(), count + 1);
            QCOMPARE(sorted.last().participant.identity, u"me"_s);
            // Compares remote neighbours only. The local entry sits at index count, and the last
            // pair ends at count - 1.
            for (int index = 0; index + 1 < count; ++index) {
                const ParticipantSnapshot &first = sorted.at(index).participant;
                const ParticipantSnapshot &second = sorted.at(index + 1).participant;
                // A mixed pair has a rule of its own: the speaker comes first. Here and below, the
                // first key that differs settles the pair and the later keys are skipped.
                if (first.speaking != second.speaking) {
                    QVERIFY(first.speaking);
                    continue;
                }
                // The level counts only when both speak. Two silent entries may have different
                // levels and are then judged by the keys below.
                if (first.speaking && first.audioLevel != second.audioLevel) {
                    QVERIFY(first.audioLevel > second.audioLevel);
                    continue;
                }
                // Someone who never spoke counts as 0, so an unset time and a time of 0 tie and
                // the video decides.
                if (first.lastSpokeAt.value_or(0) != second.lastSpokeAt.value_or(0)) {
                    QVERIFY(first.lastSpokeAt.value_or(0) > second.lastSpokeAt.value_or(0));
                    continue;
                }
                if (first.hasVideoPublication() != second.hasVideoPublication()) {
                    QVERIFY(first.hasVideoPublication());
                    continue;
                }
                // The fallback of 1 must match the current time passed to the sort. Equal times
                // are accepted, so the order within a full tie is left open.
                QVERIFY(first.joinedAt.value_or(1) <= second.joinedAt.value_or(1));
            }
        }
    }

    void snapshotsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");

        QTest::newRow("complete") << QByteArray(R"({"sid":"PA_1","identity":"u1","name":"Ana","local":false,
            "speaking":true,"audioLevel":0.4,"lastSpokeAt":17,"joinedAt":12,"connectionQuality":"good",
            "publications":[{"sid":"TR_1","kind":"video","source":"camera","muted":false,"hasTrack":true,
            "allowed":true,"encrypted":false}]})")
                                  << true;
        QTest::newRow("identity missing") << QByteArray(R"({"sid":"PA_1","local":false,"speaking":false,
            "audioLevel":0,"publications":[]})")
                                          << false;
        // A number is not taken for a boolean, even 1 for true.
        QTest::newRow("speaking as a number") << QByteArray(R"({"sid":"PA_1","identity":"u1","local":false,
            "speaking":1,"audioLevel":0,"publications":[]})")
                                              << false;
        // The bad kind sits inside one publication, but the whole participant is refused.
        QTest::newRow("unknown track kind") << QByteArray(R"({"sid":"PA_1","identity":"u1","local":false,
            "speaking":false,"audioLevel":0,"publications":[{"sid":"T","kind":"data","source":"camera",
            "muted":false,"hasTrack":true,"allowed":true,"encrypted":false}]})")
                                            << false;
    }

    void snapshotsReadStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // Guards the test data: broken JSON would parse to an empty object and could then pass for
        // a rightly refused row.
        QVERIFY(!object.isEmpty());
        try {
            const ParticipantSnapshot value = ParticipantSnapshot::fromJson(object);
            // Reached only when nothing was thrown. For a row that should be refused the check
            // fails and leaves the function, so the lookups below run on the complete row only.
            QVERIFY(valid);
            QCOMPARE(value.connectionQuality, ConnectionQuality::good);
            QCOMPARE(value.publication(TrackKind::video, TrackSource::camera)->sid, u"TR_1"_s);
        } catch (const TypeError &) {
            QVERIFY(!valid);
        }
    }
};

// Runs with a QCoreApplication, which gives an event loop without needing a display.
QTEST_GUILESS_MAIN(TestLivekitBloc)
#include "tst_livekit_bloc.moc"
