/*
 * Joins real browser clients to a room server in a separate process and checks both ends: the
 * state the holder shows and the reports the server gives. The server and the QML window start
 * once and serve all tests, while each test has its own room, named after its function. Settings
 * are reset before each test and must be written before a join, since they decide what that
 * participant publishes. Everything arrives asynchronously, so a test waits for a condition first
 * and reads the details afterwards. Server errors gather over the whole run and are judged at the
 * end.
 */
#include "call/livekit_bloc.h"
#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "call/room_event_listener.h"
#include "call/web_engine_room_client.h"
#include "peers/livekit_peer_process.h"
#include "peers/wait_until.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Quorvane_CallPlugin)

using namespace Qt::StringLiterals;

namespace {

// Joining runs a browser page, ICE and DTLS on a loaded machine.
constexpr int joinWaitMs = 60000;

// In aMuteReachesTheOtherParticipant this gives "match-aMuteReachesTheOtherParticipant". The tests
// reuse identities such as "owner" on one server, and the room name is what tells their reports
// apart.
QString roomOfThisTest()
{
    return u"match-"_s + QString::fromLatin1(QTest::currentTestFunction());
}

// Looks at the tiles in the holder's state, where the local participant appears too, and not at
// the room's own list.
bool hasEntryOf(const LivekitBloc &holder, const QString &identity)
{
    const QList<ParticipantTrack> &entries = holder.state().participantTracks;
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ParticipantTrack &entry) { return entry.participant.identity == identity; });
}

// Gives none both without a room and for an unknown identity, so it can be polled while someone is
// still arriving.
std::optional<ParticipantSnapshot> remoteOf(const LivekitBloc &holder, const QString &identity)
{
    if (!holder.room())
        return std::nullopt;
    for (const ParticipantSnapshot &remote : holder.room()->remoteParticipants()) {
        if (remote.identity == identity)
            return remote;
    }
    return std::nullopt;
}

// Catches what the client throws, so that the test's wait always ends.
QCoro::Task<> switchMicrophone(RoomClient *room, bool enabled, std::optional<bool> &done)
{
    try {
        co_await room->setMicrophoneEnabled(enabled);
        done = true;
    } catch (const std::exception &) {
        done = false;
    }
}

// Passes a missing participant on as a missing publication, so that a wait can chain it with
// remoteOf.
std::optional<TrackPublicationSnapshot> microphoneOf(const std::optional<ParticipantSnapshot> &participant)
{
    return participant ? participant->publication(TrackKind::audio, TrackSource::microphone) : std::nullopt;
}

} // namespace

// The room holder with the real room client in the browser engine, offscreen
// with Chromium's fake capture devices, against the LiveKit-compatible room
// server of the test peers on loopback.
class TestRoomPeer : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settingsDir;
    // One server process for all tests, which is why its reports have to be filtered by room.
    LivekitPeerProcess m_peer;
    QQmlApplicationEngine m_engine;
    QQuickItem *m_host = nullptr;

    // Joins with the settings as they are now. It returns after a timeout or an error as well,
    // because the test macros cannot leave a function that has a result; callers have to check the
    // status themselves.
    std::unique_ptr<LivekitBloc> joined(const QString &identity, const QString &name)
    {
        auto holder = std::make_unique<LivekitBloc>(nullptr, std::make_shared<WebEngineRoomClientFactory>());
        holder->add(JoinRoom{
            {}, JoinRoomArgs{m_peer.url(), LivekitPeerProcess::token(identity, name, roomOfThisTest())}});
        waitUntil(
            [&] {
                // An error ends the wait too, so a refused join fails at once and does not use up
                // the full minute.
                return holder->status() == LiveKitStatus::connected ||
                       holder->status() == LiveKitStatus::error;
            },
            joinWaitMs);
        return holder;
    }

    // The room server's first report under that key about that participant of this test's room.
    QJsonObject peerReport(const QString &key, const QString &identity)
    {
        for (const QJsonValue &report : m_peer.reports(key)) {
            // Matching the identity alone would find the "owner" of an earlier test.
            if (report[u"identity"_s].toString() == identity &&
                report[u"room"_s].toString() == roomOfThisTest())
                return report.toObject();
        }
        return {};
    }

    // Waits until the report is there. Call it before peerReport, which does not wait and gives an
    // empty object when nothing matches.
    bool peerReported(const QString &key, const QString &identity)
    {
        return waitUntil([&] { return !peerReport(key, identity).isEmpty(); }, joinWaitMs);
    }

    // Keeps the holder alive until its room is gone, so that leaving is carried through and not
    // cut off by destruction. The caller's pointer is null afterwards.
    void leave(std::unique_ptr<LivekitBloc> &holder)
    {
        holder->disconnectRoom();
        waitUntil([&] { return !holder->hasRoom(); }, joinWaitMs);
        holder.reset();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        // Has to come before the first QSettings object is made, so that the tests read and write
        // in the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QVERIFY2(m_peer.start(), qPrintable(m_peer.errorText()));
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        m_engine.load(QUrl::fromLocalFile(QStringLiteral(QUORVANE_ROOM_QML_DIR "/BridgeHost.qml")));
        QVERIFY(!m_engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_host = window->findChild<QQuickItem *>(u"surfaceHost"_s);
        QVERIFY(m_host);
    }

    void init()
    {
        // Each test starts with the microphone on and nothing else set, whatever the one before it
        // stored.
        QSettings().clear();
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
    }

    void cleanupTestCase()
    {
        // Looks at the errors of the whole run, so a server problem that no single test noticed
        // still fails here. Refused tokens are left out because one test provokes them.
        QList<QJsonValue> unexpected = m_peer.reports(u"error"_s);
        unexpected.removeIf(
            [](const QJsonValue &error) { return error.toString().startsWith(u"refused token"_s); });
        QCOMPARE(unexpected, QList<QJsonValue>());
    }

    void aJoinBringsTheTokenAndOptionsAndPublishesTheMicrophone()
    {
        auto holder = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(holder->status(), LiveKitStatus::connected);

        // The server is another process, and its report can come later than the client's connected
        // status.
        QVERIFY(peerReported(u"joined"_s, u"owner"_s));
        const QJsonObject join = peerReport(u"joined"_s, u"owner"_s);
        QCOMPARE(join[u"name"_s].toString(), u"Owner"_s);
        // Missing keys read as empty strings, so an absent query value fails the comparison and
        // does not crash the test.
        QCOMPARE(join[u"query"_s][u"auto_subscribe"_s].toString(), u"1"_s);
        QCOMPARE(join[u"query"_s][u"sdk"_s].toString(), u"js"_s);
        QCOMPARE(join[u"query"_s][u"adaptive_stream"_s].toString(), u"1"_s);
        QVERIFY(peerReported(u"published"_s, u"owner"_s));
        QCOMPARE(peerReport(u"published"_s, u"owner"_s)[u"source"_s].toString(), u"MICROPHONE"_s);

        QVERIFY(waitUntil([&] { return hasEntryOf(*holder, u"owner"_s); }));
        const std::optional<ParticipantSnapshot> local = holder->room()->localParticipant();
        QVERIFY(local);
        QCOMPARE(local->name, u"Owner"_s);
        QVERIFY(local->publication(TrackKind::audio, TrackSource::microphone));
        leave(holder);
    }

    void anotherParticipantArrivesAndDepartsAsATile()
    {
        auto holder = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(holder->status(), LiveKitStatus::connected);

        // The server itself puts this participant into the room, so no second browser page is
        // needed.
        m_peer.addParticipant(roomOfThisTest(), u"rival"_s, u"Rival"_s);
        QVERIFY(waitUntil([&] { return hasEntryOf(*holder, u"rival"_s); }, joinWaitMs));
        QCOMPARE(remoteOf(*holder, u"rival"_s)->name, u"Rival"_s);

        m_peer.removeParticipant(roomOfThisTest(), u"rival"_s);
        QVERIFY(waitUntil([&] { return !hasEntryOf(*holder, u"rival"_s); }, joinWaitMs));
        // Only the departed participant's tile may go; the local one stays.
        QVERIFY(hasEntryOf(*holder, u"owner"_s));
        leave(holder);
    }

    void aParticipantHearsAndSeesTheOther()
    {
        // The settings are shared by both holders, so the order decides who sends what: the owner
        // joins with microphone and camera on, and both are switched off before the guest joins.
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        auto owner = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(owner->status(), LiveKitStatus::connected);
        QSettings().setValue(MediaSettingsKeys::enableAudio, false);
        QSettings().setValue(MediaSettingsKeys::enableVideo, false);
        auto guest = joined(u"guest"_s, u"Guest"_s);
        QCOMPARE(guest->status(), LiveKitStatus::connected);

        QVERIFY(waitUntil([&] { return hasEntryOf(*owner, u"guest"_s) && hasEntryOf(*guest, u"owner"_s); },
                          joinWaitMs));
        QVERIFY(peerReported(u"forwarding"_s, u"owner"_s));
        QVERIFY(waitUntil(
            [&] {
                const std::optional<ParticipantSnapshot> remote = remoteOf(*guest, u"owner"_s);
                const auto microphone =
                    remote ? remote->publication(TrackKind::audio, TrackSource::microphone) : std::nullopt;
                // A publication can be known before its media has arrived, so the wait asks for
                // the track as well.
                return microphone && microphone->hasTrack;
            },
            joinWaitMs));

        const QString sid =
            remoteOf(*guest, u"owner"_s)->publication(TrackKind::audio, TrackSource::microphone)->sid;
        // Keeps the highest level so far: 0, 0.2 and 0.1 leave 0.2, so a quiet moment after a tone
        // does not undo the result. Levels of other publications are skipped by their sid.
        double loudest = 0;
        connect(guest->room(), &RoomClient::audioBands, this,
                [&](const QString &publication, const QList<double> &levels) {
                    if (publication == sid)
                        loudest = std::max(loudest, *std::max_element(levels.begin(), levels.end()));
                });
        QVERIFY2(waitUntil([&] { return loudest > 0; }, joinWaitMs),
                 "the guest's page hears nothing of the owner's tone");
        QVERIFY(waitUntil(
            [&] {
                const auto camera =
                    remoteOf(*guest, u"owner"_s)->publication(TrackKind::video, TrackSource::camera);
                return camera && camera->hasTrack;
            },
            joinWaitMs));
        QVERIFY(owner->room()->localParticipant()->publication(TrackKind::video, TrackSource::camera));
        // Shows that the guest joined with the changed settings and published no microphone.
        QVERIFY(!remoteOf(*owner, u"guest"_s)->publication(TrackKind::audio, TrackSource::microphone));

        // The guest leaves first, while the owner is still connected and can see the tile
        // disappear.
        leave(guest);
        QVERIFY(waitUntil([&] { return !hasEntryOf(*owner, u"guest"_s); }, joinWaitMs));
        leave(owner);
    }

    void aMuteReachesTheOtherParticipant()
    {
        auto owner = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(owner->status(), LiveKitStatus::connected);
        QSettings().setValue(MediaSettingsKeys::enableAudio, false);
        auto guest = joined(u"guest"_s, u"Guest"_s);
        QCOMPARE(guest->status(), LiveKitStatus::connected);
        QVERIFY(
            waitUntil([&] { return microphoneOf(remoteOf(*guest, u"owner"_s)).has_value(); }, joinWaitMs));
        // Establishes the starting point, so that the muted flag seen later must come from the
        // switch.
        QCOMPARE(microphoneOf(remoteOf(*guest, u"owner"_s))->muted, false);

        std::optional<bool> switched;
        QCoro::Task<> muting = switchMicrophone(owner->room(), false, switched);
        // A value of either kind means the call has ended; the next line tells success from an
        // exception.
        QVERIFY(waitUntil([&] { return switched.has_value(); }, joinWaitMs));
        QCOMPARE(*switched, true);

        // Follows the mute along its way: the server's report, the guest's view, then the owner's
        // own publication. The publication stays in place with its flag set and is not withdrawn.
        QVERIFY(peerReported(u"muted"_s, u"owner"_s));
        QCOMPARE(peerReport(u"muted"_s, u"owner"_s)[u"muted"_s].toBool(), true);
        QVERIFY(waitUntil([&] { return microphoneOf(remoteOf(*guest, u"owner"_s))->muted; }, joinWaitMs));
        QVERIFY(microphoneOf(owner->room()->localParticipant())->muted);
        leave(guest);
        leave(owner);
    }

    void leavingTellsTheServerAndGivesAFreshState()
    {
        auto holder = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(holder->status(), LiveKitStatus::connected);

        // Does not use leave(), which would destroy the holder before its final state could be
        // compared.
        holder->disconnectRoom();
        // Compares the whole state, so a leftover tile or error would fail as well as a wrong
        // status.
        QVERIFY(waitUntil([&] { return holder->state() == LivekitState::fresh(LiveKitStatus::disconnected); },
                          joinWaitMs));
        QVERIFY(peerReported(u"left"_s, u"owner"_s));
        // The reason shows that the client said goodbye, and that the server did not just lose the
        // connection.
        QCOMPARE(peerReport(u"left"_s, u"owner"_s)[u"reason"_s].toString(), u"CLIENT_INITIATED"_s);
    }

    void aRoomTheServerEndsGivesAFreshDisconnectedState()
    {
        auto holder = joined(u"owner"_s, u"Owner"_s);
        QCOMPARE(holder->status(), LiveKitStatus::connected);

        // The end comes from the server, with no call on the holder, and has to lead to the same
        // fresh state as leaving.
        m_peer.endRoom(roomOfThisTest());
        QVERIFY(waitUntil([&] { return holder->state() == LivekitState::fresh(LiveKitStatus::disconnected); },
                          joinWaitMs));
    }

    void aTokenWithABadSignatureIsRefused()
    {
        QString token = LivekitPeerProcess::token(u"owner"_s, u"Owner"_s, roomOfThisTest());
        // The signature is the last part of the token. Replacing its final four characters keeps
        // the length, identity and room as they were, so only the signature check can refuse it.
        token.chop(4);
        auto holder = std::make_unique<LivekitBloc>(nullptr, std::make_shared<WebEngineRoomClientFactory>());
        holder->add(JoinRoom{{}, JoinRoomArgs{m_peer.url(), token + u"AAAA"_s}});
        QVERIFY(waitUntil([&] { return holder->status() == LiveKitStatus::error; }, joinWaitMs));
        QVERIFY(!holder->hasRoom());
        QVERIFY(waitUntil([&] { return !m_peer.reports(u"error"_s).isEmpty(); }));
        // Takes the first error of the whole run, so one that an earlier test caused would show up
        // here too.
        QVERIFY(m_peer.reports(u"error"_s).first().toString().startsWith(u"refused token"_s));
    }
};

// The application name differs from that of the other room test, which keeps the stored data of
// the two programs apart.
int main(int argc, char *argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"quorvane-tests"_s);
    QCoreApplication::setApplicationName(u"room-peer"_s);
    TestRoomPeer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_room_peer.moc"
