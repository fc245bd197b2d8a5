#include "core/failures.h"
#include "i18n/translation_provider.h"
#include "lan/binary_extractor.h"
#include "lan/daemon_driver_library.h"
#include "lan/quorvane_daemon_client.h"
#include "lan_test_support.h"
#include "peers/task_wait.h"
#include "peers/tcp_forwarder.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// The default session of connectNow(). Its match id names the configuration folder, and its key is
// the text the log checks search for.
const LanSessionInfo matchOne{QStringLiteral("match-1"), QStringLiteral("secret-key-1")};

int freePort()
{
    // The system picks the port and the probe gives it up on return, so nothing listens there
    // afterwards. That suits both a daemon started later and a test that wants its connection
    // refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

mode_t modeOf(const QString &path)
{
    // lstat describes a link itself and not its target. The mask drops the file type and keeps the
    // permission bits; a missing path leaves the zeroed structure and gives 0.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// The failure text of one Ping, empty when it succeeds.
QCoro::Task<QString> pingFailure(QString address)
{
    // Builds the client directly, without the driver, so that one call's failure can be seen
    // without polling or a daemon start around it.
    const std::unique_ptr<DaemonClient> client = DaemonDriverLibrary::createClient(address, ::getuid());
    try {
        co_await client->ping(NetbirdCliService::pingDeadline);
    } catch (const Exception &failure) {
        co_return failure.message();
    }
    co_return QString();
}

bool logged(NetbirdCliService &driver, const QString &part)
{
    // Looks for a part of a message, so the tests depend on the telling words and not on the whole
    // wording.
    for (const LogEntry &entry : driver.logger().history()) {
        if (entry.message.contains(part))
            return true;
    }
    return false;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool connectNow(NetbirdCliService &driver, LanSessionInfo info = matchOne)
{
    // Waits for the attempt to finish. True means that the connect was accepted, not that the
    // network is up: the driver is then still waiting for a status from the daemon.
    return QTASK_VALUE(driver.connectToLanSession(std::move(info)));
}

// Connects against the fake and lets it report the network up.
bool reachConnected(NetbirdCliService &driver, FakeDaemon &daemon)
{
    // The status goes out on the subscription stream, so the stream must be open before the fake
    // reports anything.
    if (!connectNow(driver) || !waitUntil([&] { return daemon.openStreams() == 1; }))
        return false;
    daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.9"), 1);
    return waitUntil([&] { return driver.currentState() == LanConnectionState::connected; });
}

} // namespace

// The LAN driver against a real gRPC server of our own.
class TestNetbirdCliService : public QObject {
    Q_OBJECT

private slots:
    void theFullRoadStartsTheDaemonThroughPkexecAndReportsTheNetwork()
    {
        LanFixture fixture;
        QTemporaryDir scratch;
        const int port = freePort();
        const QString pkexecLog = scratch.filePath(QStringLiteral("pkexec.log"));
        const QString record = scratch.filePath(QStringLiteral("daemon.jsonl"));
        qputenv("FAKE_PKEXEC_LOG", pkexecLog.toUtf8());
        qputenv("FAKE_DAEMON_PORT", QByteArray::number(port));
        qputenv("FAKE_DAEMON_RECORD", record.toUtf8());
        NetbirdCliService::Options options = fixture.options(QStringLiteral("127.0.0.1:%1").arg(port));
        options.pkexecProgram = qEnvironmentVariable("QUORVANE_FAKE_PKEXEC");
        // 50 polls of 100 ms allow about five seconds, because a real process has to start here.
        options.readinessPolls = 50;
        options.pollInterval = std::chrono::milliseconds(100);
        NetbirdCliService driver(options);
        StateRecorder recorder(driver);

        // The result is only stored here and verified after the guard below exists; a failed check
        // returns at once and would otherwise leave the daemon running.
        const bool answered = connectNow(driver);
        const qint64 daemonPid = LanFixture::read(pkexecLog + QStringLiteral(".pid")).trimmed().toLongLong();
        auto stopDaemon = qScopeGuard([daemonPid] {
            // A missing pid file reads as empty and converts to 0, and kill() with 0 would signal
            // the test's own process group.
            if (daemonPid > 0)
                ::kill(static_cast<pid_t>(daemonPid), SIGTERM);
        });
        QVERIFY(answered);
        // The whole log is compared, so pkexec ran exactly once, and with the installed copy of
        // the daemon, not the file in the asset folder.
        QCOMPARE(LanFixture::read(pkexecLog),
                 fixture.support(QStringLiteral("bin/quorvane-daemon")).toUtf8() + '\n');
        QTRY_COMPARE_WITH_TIMEOUT(driver.currentState(), LanConnectionState::connected, 10000);
        QCOMPARE(driver.ip(), QStringLiteral("100.64.0.7"));
        QCOMPARE(driver.peers().size(), 2);
        QCOMPARE(driver.statusMessage(), std::nullopt);
        // Only the first four states have a fixed order; what follows depends on the statuses the
        // daemon sends.
        QCOMPARE(recorder.states.mid(0, 4),
                 (QList{LanConnectionState::extractingBinary, LanConnectionState::startingDaemon,
                        LanConnectionState::authenticating, LanConnectionState::waitingForNetwork}));

        // The record is written by another process, so it is polled. Connect comes before
        // SubscribeStatus, so once the latter is there the former can be read.
        QTRY_VERIFY(LanFixture::read(record).contains("SubscribeStatus"));
        QJsonObject connect;
        // Each line holds one JSON object. The empty piece after the last line break parses to an
        // empty object, which matches no method.
        for (const QByteArray &line : LanFixture::read(record).split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (request.value(QStringLiteral("method")) == QStringLiteral("Connect"))
                connect = request;
        }
        QCOMPARE(connect.value(QStringLiteral("executablePath")).toString(),
                 fixture.support(QStringLiteral("bin/netbird")));
        QCOMPARE(connect.value(QStringLiteral("configPath")).toString(),
                 fixture.support(QStringLiteral("netbird/match-1/config.json")));
        QCOMPARE(connect.value(QStringLiteral("setupKey")).toString(), matchOne.setupKey);
        QCOMPARE(connect.value(QStringLiteral("managementUrl")).toString(), LanFixture::managementUrl);
        QCOMPARE(driver.binaryPath(), fixture.support(QStringLiteral("bin/netbird")));
        // The installed program must equal the asset byte for byte.
        QCOMPARE(LanFixture::read(fixture.support(QStringLiteral("bin/netbird"))),
                 LanFixture::vpnClientBytes);
        // Folders and programs are for their owner alone, since a daemon with higher rights is
        // going to run what lies there.
        QCOMPARE(modeOf(fixture.support(QStringLiteral("bin"))), mode_t(0700));
        QCOMPARE(modeOf(fixture.support(QStringLiteral("bin/quorvane-daemon"))), mode_t(0700));
        QCOMPARE(modeOf(fixture.support(QStringLiteral("netbird/match-1"))), mode_t(0700));

        QVERIFY_TASK(driver.disconnect());
        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(driver.ip(), std::nullopt);
        QVERIFY(driver.peers().isEmpty());
        // The match's configuration folder goes away with the session.
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("netbird/match-1"))));
        // The quotes make the search match the whole method name and not a longer word that begins
        // the same way.
        QTRY_VERIFY(LanFixture::read(record).contains("\"Disconnect\""));
    }

    // Without its driver module no Ping can answer: the start ends at once,
    // before the programs are installed, and asks no one for a password.
    void aDriverModuleThatCannotLoadEndsTheStartWithoutPkexec_data()
    {
        QTest::addColumn<QString>("moduleFile");
        QTest::addColumn<QByteArray>("content");

        // Empty content means that the body below creates no file, so this row tests a path that
        // does not exist.
        QTest::newRow("no file") << QStringLiteral("missing.so") << QByteArray();
        QTest::newRow("not a library") << QStringLiteral("broken.so") << QByteArray("not a shared object\n");
    }

    void aDriverModuleThatCannotLoadEndsTheStartWithoutPkexec()
    {
        QFETCH(QString, moduleFile);
        QFETCH(QByteArray, content);
        LanFixture fixture;
        QTemporaryDir scratch;
        const QString module = scratch.filePath(moduleFile);
        if (!content.isEmpty()) {
            QFile file(module);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString pkexecLog = scratch.filePath(QStringLiteral("pkexec.log"));
        qputenv("FAKE_PKEXEC_LOG", pkexecLog.toUtf8());
        qunsetenv("FAKE_DAEMON_PROGRAM");
        // No daemon listens on this port, so a driver that went on would have to start one through
        // pkexec and leave a log file.
        NetbirdCliService::Options options = fixture.options(QStringLiteral("127.0.0.1:%1").arg(freePort()));
        options.pkexecProgram = qEnvironmentVariable("QUORVANE_FAKE_PKEXEC");
        options.driverModule = module;
        NetbirdCliService driver(options);
        StateRecorder recorder(driver);

        QVERIFY(!connectNow(driver));

        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.DRIVER_UNAVAILABLE"));
        QVERIFY(!recorder.states.contains(LanConnectionState::startingDaemon));
        QVERIFY(!QFileInfo::exists(pkexecLog));
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("bin/quorvane-daemon"))));
        QVERIFY(logged(driver, moduleFile));
        const QString text =
            TranslationProvider::instance().text(QStringLiteral("LAN.ERRORS.DRIVER_UNAVAILABLE"));
        // Text equal to the key would mean that the user sees the raw key and not a message.
        QVERIFY(text != QStringLiteral("LAN.ERRORS.DRIVER_UNAVAILABLE"));
    }

    void aPingStatusOtherThanOkIsNotReady_data()
    {
        QTest::addColumn<QString>("status");
        // The comparison is exact: case and surrounding blanks count, so none of these values
        // passes for "ok".
        QTest::newRow("upper case") << QStringLiteral("OK");
        QTest::newRow("leading blank") << QStringLiteral(" ok");
        QTest::newRow("empty") << QString();
    }

    void aPingStatusOtherThanOkIsNotReady()
    {
        QFETCH(QString, status);
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        // Only the field named here differs; the rest of the script keeps its defaults.
        daemon.setScript({.pingStatus = status});
        NetbirdCliService driver(fixture.options(daemon.address()));

        QVERIFY(!connectNow(driver));
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.DAEMON_NOT_STARTED"));
        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        // One Ping asks whether a daemon is already running, then come the polls after the start:
        // 1 + 3 = 4 with the fixture's options. The start itself runs /bin/true, which succeeds
        // without starting anything.
        QCOMPARE(daemon.count(QStringLiteral("Ping")), 1 + fixture.options({}).readinessPolls);
        QCOMPARE(daemon.count(QStringLiteral("Connect")), 0);
    }

    void aConnectWithoutSuccessFailsAndLogsTheDaemonsRedactedText_data()
    {
        QTest::addColumn<QString>("daemonText");
        QTest::addColumn<QString>("logged");
        // An empty text from the daemon is still logged, in quotes, so that its absence can be
        // seen.
        QTest::newRow("no text") << QString() << QStringLiteral("success=false, error=\"\"");
        QTest::newRow("plain") << QStringLiteral("management refused")
                               << QStringLiteral("management refused");
        // Two changes are expected in the logged text: the key is replaced, and the line break
        // becomes a blank so that the entry stays on one line.
        QTest::newRow("naming the key") << QStringLiteral("key secret-key-1 is\nnot valid")
                                        << QStringLiteral("key [REDACTED] is not valid");
    }

    void aConnectWithoutSuccessFailsAndLogsTheDaemonsRedactedText()
    {
        QFETCH(QString, daemonText);
        QFETCH(QString, logged);
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        daemon.setScript({.connectSuccess = false, .connectError = daemonText});
        NetbirdCliService driver(fixture.options(daemon.address()));
        StateRecorder recorder(driver);

        QVERIFY(!connectNow(driver));
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.DAEMON_CONNECT_FAILED"));
        // The global qualifier is needed because the fetched column named logged hides the
        // function.
        QVERIFY(::logged(driver, logged));
        // A failure passes through error and settles in disconnected, from which a new attempt can
        // start. The error key outlives the change of state.
        QCOMPARE(recorder.states.mid(recorder.states.size() - 2),
                 (QList{LanConnectionState::error, LanConnectionState::disconnected}));
        // The key must be missing from every entry, not only from the one with the daemon's text.
        for (const LogEntry &entry : driver.logger().history())
            QVERIFY2(!entry.message.contains(matchOne.setupKey), qPrintable(entry.message));
    }

    void aSlowDaemonFailsPingByItsDeadline()
    {
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        // The answer comes later than the Ping deadline, so the call has to end by itself.
        daemon.setScript({.pingDelayMs = 3000});
        const QString failure = QTASK_VALUE(pingFailure(daemon.address()));
        // Status code 4 is gRPC's DEADLINE_EXCEEDED.
        QVERIFY2(failure.contains(QStringLiteral("code 4")), qPrintable(failure));
    }

    void aRefusedConnectionFailsTheCall()
    {
        const QString failure = QTASK_VALUE(pingFailure(QStringLiteral("127.0.0.1:%1").arg(freePort())));
        QVERIFY2(failure.contains(QStringLiteral("Connection refused")), qPrintable(failure));
    }

    void theStrikeRuleCountsDownReportsInARow_data()
    {
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<LanConnectionState>("expected");
        // Once connected, three down reports in a row end the session; fewer leave it connected.
        QTest::newRow("idle three times")
            << QStringList{"idle", "idle", "idle"} << LanConnectionState::disconnected;
        QTest::newRow("a fourth changes nothing")
            << QStringList{"idle", "idle", "idle", "idle"} << LanConnectionState::disconnected;
        // The different down words share one count, so these first three are three strikes. The
        // stream is still read afterwards, which lets the fourth report bring the session back.
        QTest::newRow("connected again after the strikes")
            << QStringList{"idle", "Disconnected", "needs_login", "Connected"}
            << LanConnectionState::connected;
        // The count goes 1, then back to 0 at "connecting", then 1 and 2. The limit of three is
        // not reached and the state stays at connecting.
        QTest::newRow("connecting resets the count")
            << QStringList{"idle", "connecting", "idle", "idle"} << LanConnectionState::connecting;
        QTest::newRow("two strikes keep the session")
            << QStringList{"idle", "idle"} << LanConnectionState::connected;
        QTest::newRow("disconnecting reads as connecting")
            << QStringList{"Disconnecting"} << LanConnectionState::connecting;
        // The spelling matters: "needs_login" is a strike, as a row above shows, while this form
        // is not, however often it comes.
        QTest::newRow("NeedsLogin is no down report")
            << QStringList{"NeedsLogin", "NeedsLogin", "NeedsLogin"} << LanConnectionState::connected;
    }

    void theStrikeRuleCountsDownReportsInARow()
    {
        QFETCH(QStringList, reports);
        QFETCH(LanConnectionState, expected);
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        StateRecorder recorder(driver);
        QVERIFY(reachConnected(driver, daemon));
        // Connecting has already published peers, so the reports are counted from here.
        const int before = recorder.peerPublications;

        for (const QString &report : reports)
            daemon.sendStatus(report);
        // Each report publishes peers even if the state does not change. If the count stood at 1
        // and four reports were sent, the wait ends at 5, when the last one has been handled.
        QVERIFY(waitUntil([&] { return recorder.peerPublications == before + reports.size(); }));
        QCOMPARE(driver.currentState(), expected);
        // Reports without an address leave the last known one in place, while the peers follow
        // each report and are now empty.
        QCOMPARE(driver.ip(), QStringLiteral("100.64.0.9"));
        QVERIFY(driver.peers().isEmpty());
        // The strikes change only the driver's own state; the daemon is not told to disconnect.
        QCOMPARE(daemon.count(QStringLiteral("Disconnect")), 0);
    }

    void aDroppedStreamWithTheDaemonAliveSubscribesAgainWithoutConnect()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        QVERIFY(reachConnected(driver, daemon));

        // Only the stream ends here. The daemon still answers, so the driver opens a second
        // subscription and the state does not change.
        daemon.endStreams();
        QVERIFY(waitUntil([&] {
            return daemon.count(QStringLiteral("SubscribeStatus")) == 2 && daemon.openStreams() == 1;
        }));
        QCOMPARE(driver.currentState(), LanConnectionState::connected);
        // The VPN was never down, so a second Connect would be wrong.
        QCOMPARE(daemon.count(QStringLiteral("Connect")), 1);
        // A new address arriving proves that the second stream is really being read.
        daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.10"));
        QTRY_COMPARE(driver.ip(), QStringLiteral("100.64.0.10"));
    }

    void aDroppedStreamWithTheDaemonGoneEndsTheSessionWithoutStartingItAgain()
    {
        LanFixture fixture;
        QTemporaryDir scratch;
        const QString pkexecLog = scratch.filePath(QStringLiteral("pkexec.log"));
        qputenv("FAKE_PKEXEC_LOG", pkexecLog.toUtf8());
        qunsetenv("FAKE_DAEMON_PROGRAM");
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService::Options options = fixture.options(daemon.address());
        options.pkexecProgram = qEnvironmentVariable("QUORVANE_FAKE_PKEXEC");
        NetbirdCliService driver(options);
        QVERIFY(reachConnected(driver, daemon));

        // Now the daemon itself is gone, so subscribing again cannot work and the session ends
        // with an error.
        daemon.stop();
        QTRY_COMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.SERVICE_LOST"));
        // A session already under way must not bring up a password prompt by itself; starting the
        // daemon is left to a new connect.
        QVERIFY(!QFileInfo::exists(pkexecLog));
    }

    // The check is on each connection's daemon end, so it comes before any call, Ping included.
    void aDaemonEndOfAnotherUserGetsNothing()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService::Options options = fixture.options(daemon.address());
        // The fake runs as the test's own user, so expecting the next user id makes its end of the
        // connection a foreign one.
        options.daemonOwner = ::getuid() + 1;
        NetbirdCliService driver(options);

        QVERIFY(!connectNow(driver));
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.START_FAILED"));
        QVERIFY(::logged(driver, QStringLiteral("is held by user %1").arg(::getuid())));
        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        // Not even a Ping arrived, so the refusal comes before the first call and nothing of the
        // session is given away.
        QVERIFY(daemon.requests().isEmpty());
    }

    // A program that took the port first answers "starting", so that the real
    // daemon is started, gives the port up and keeps the connection it accepted.
    void aConnectionKeptByTheFirstHolderOfThePortNeverCarriesTheKey()
    {
        LanFixture fixture;
        FakeDaemon first;
        QVERIFY(first.start());
        first.setScript({.pingStatus = QStringLiteral("starting")});
        // The driver only knows the forwarder's port, so the program behind that port can be
        // exchanged while a connection accepted earlier stays open.
        TcpForwarder forwarder(static_cast<quint16>(first.port()));
        QVERIFY(forwarder.listen());
        NetbirdCliService::Options options =
            fixture.options(QStringLiteral("127.0.0.1:%1").arg(forwarder.port()));
        // 100 polls of 50 ms leave about five seconds for the change of holder below.
        options.readinessPolls = 100;
        NetbirdCliService driver(options);

        // The task starts running at once and goes on while the test waits in its event loop, so
        // the port can change hands in the middle of the attempt.
        QCoro::Task<bool> attempt = driver.connectToLanSession(matchOne);
        QVERIFY(waitUntil([&] { return first.count(QStringLiteral("Ping")) >= 1; }));
        // From here the first holder would answer that it is ready on the connection it kept. A
        // driver that reused that connection would take it for the started daemon and send it the
        // key.
        first.setScript({});
        forwarder.stopListening();
        FakeDaemon real;
        // Listening has to stop first, as the real daemon takes over the same port.
        QVERIFY(real.start(forwarder.port()));

        QVERIFY(QTASK_VALUE(std::move(attempt)));
        QCOMPARE(first.count(QStringLiteral("Connect")), 0);
        QCOMPARE(real.count(QStringLiteral("Connect")), 1);
        QVERIFY(waitUntil([&] { return real.openStreams() == 1; }));
        QCOMPARE(first.count(QStringLiteral("SubscribeStatus")), 0);
    }

    // Both are checked before anything is kept or sent: a key is never an
    // option of a command, a trailing line break never slips through.
    void anUnsafeMatchIdOrSetupKeyIsRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("setupKey");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        const QString key = QStringLiteral("A2C8E62B-38F5-4553-B31E-DD66C696CEBB");
        const QString badMatch = QStringLiteral("LAN.ERRORS.INVALID_MATCH_ID");
        const QString badKey = QStringLiteral("LAN.ERRORS.INVALID_SETUP_KEY");
        const QString matchText =
            QStringLiteral("This match's identifier is not valid; nothing was sent to the LAN service.");
        const QString keyText = QStringLiteral(
            "The server sent a LAN key that is not valid; nothing was sent to the LAN service.");
        // The match id becomes the name of a folder, so anything that could lead out of it or nest
        // inside another is refused.
        QTest::newRow("parent folder") << QStringLiteral("../x") << key << badMatch << matchText;
        QTest::newRow("nested") << QStringLiteral("a/b") << key << badMatch << matchText;
        QTest::newRow("empty id") << QString() << key << badMatch << matchText;
        QTest::newRow("blank") << QStringLiteral("m 1") << key << badMatch << matchText;
        QTest::newRow("too long") << QString(65, u'a') << key << badMatch << matchText;
        // In many regular expressions "$" also matches just before a final line break, so this
        // form needs a row of its own.
        QTest::newRow("trailing line break in the id")
            << QStringLiteral("m1\n") << key << badMatch << matchText;
        // A value beginning with a dash could be read as an option where it is passed on a command
        // line.
        QTest::newRow("key as an option")
            << QStringLiteral("m1") << QStringLiteral("-x") << badKey << keyText;
        QTest::newRow("key as an option with a value")
            << QStringLiteral("m1") << QStringLiteral("--config=/x") << badKey << keyText;
        QTest::newRow("key with a blank")
            << QStringLiteral("m1") << QStringLiteral("a b") << badKey << keyText;
        QTest::newRow("trailing line break in the key")
            << QStringLiteral("m1") << QStringLiteral("k\n") << badKey << keyText;
        QTest::newRow("empty key") << QStringLiteral("m1") << QString() << badKey << keyText;
        // One character over the limit: 128 is accepted in the table of well-formed keys below.
        QTest::newRow("key too long") << QStringLiteral("m1") << QString(129, u'k') << badKey << keyText;
    }

    void anUnsafeMatchIdOrSetupKeyIsRefusedBeforeAnythingIsSent()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, setupKey);
        QFETCH(QString, error);
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        StateRecorder recorder(driver);

        QVERIFY(!connectNow(driver, {matchId, setupKey}));
        QCOMPARE(driver.error(), error);
        // Compares the translated text with the row's "shown" column, so each error key must also
        // lead to the sentence the user reads.
        QTEST(TranslationProvider::instance().text(error), "shown");
        // These two states are the complete list: the attempt ends before the programs are
        // unpacked, which the missing folders below confirm.
        QCOMPARE(recorder.states, (QList{LanConnectionState::error, LanConnectionState::disconnected}));
        QVERIFY(daemon.requests().isEmpty());
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("netbird"))));
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("bin"))));
    }

    void theFormOfTheServicesKeysIsAccepted_data()
    {
        QTest::addColumn<QString>("setupKey");
        QTest::newRow("upper-case uuid") << QStringLiteral("A2C8E62B-38F5-4553-B31E-DD66C696CEBB");
        QTest::newRow("letters and digits") << QStringLiteral("secretkey1");
        QTest::newRow("longest") << QString(128, u'k');
    }

    void theFormOfTheServicesKeysIsAccepted()
    {
        QFETCH(QString, setupKey);
        // Asks the check directly, without a daemon, since only the form of the key matters here.
        QVERIFY(NetbirdCliService::isWellFormedSetupKey(setupKey));
    }

    void plantedProgramsAreReplacedAtEveryConnect()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        QVERIFY(connectNow(driver));
        // The driver has to be disconnected first, because a connect during a running session
        // sends nothing and would leave the planted files alone.
        QVERIFY_TASK(driver.disconnect());

        const QString vpnClient = fixture.support(QStringLiteral("bin/netbird"));
        const QString daemonProgram = fixture.support(QStringLiteral("bin/quorvane-daemon"));
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim"));
        LanFixture::write(victim, "untouched");
        LanFixture::write(vpnClient, "#!/bin/sh\n# planted\n");
        QFile::remove(daemonProgram);
        // The daemon's place is taken by a link to a file elsewhere. Writing the program in place
        // would follow the link and overwrite that file, so the link itself has to be replaced.
        QVERIFY(QFile::link(victim, daemonProgram));

        QVERIFY(connectNow(driver));
        QCOMPARE(sha256(LanFixture::read(vpnClient)), sha256(LanFixture::vpnClientBytes));
        QCOMPARE(LanFixture::read(daemonProgram), LanFixture::daemonBytes);
        QVERIFY(!QFileInfo(daemonProgram).isSymLink());
        QCOMPARE(LanFixture::read(victim), QByteArray("untouched"));
        QCOMPARE(modeOf(vpnClient), mode_t(0700));
        // Just the two programs are listed, so replacing them leaves no further visible file in
        // the folder.
        QCOMPARE(QDir(fixture.support(QStringLiteral("bin"))).entryList(QDir::Files).size(), 2);
    }

    void aProgramOthersMayChangeIsNeverHandedToTheDaemon()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Everyone's 0777 without the bits for others leaves 0770: the group may still write.
        const QFile::Permissions shared =
            everyone & ~(QFile::WriteOther | QFile::ReadOther | QFile::ExeOther);
        // Both places are open to changes by others, the installation folder to everyone and the
        // bundle's folder to its group, so there is no program left that may be used.
        QFile::setPermissions(fixture.support(), everyone);
        QFile::setPermissions(fixture.asset(QStringLiteral("bin/linux")), shared);
        NetbirdCliService driver(fixture.options(daemon.address()));

        QVERIFY(!connectNow(driver));
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.START_FAILED"));
        QVERIFY(::logged(driver, QStringLiteral("Refusing to run")));
        QCOMPARE(driver.binaryPath(), std::nullopt);
        QVERIFY(daemon.requests().isEmpty());

        // Copies in a folder others may change are passed over for the bundle's own files.
        QFile::setPermissions(fixture.asset(QStringLiteral("bin/linux")), shared & ~QFile::WriteGroup);
        QVERIFY(connectNow(driver));
        QCOMPARE(daemon.methods().mid(0, 2), (QStringList{"Ping", "Connect"}));
        QCOMPARE(driver.binaryPath(), fixture.asset(QStringLiteral("bin/linux/netbird")));
        // Index 1 is the Connect, as the order of methods above has just shown. The path told to
        // the daemon must be the one the driver reports.
        QCOMPARE(QString::fromStdString(daemon.requests().at(1).connect.executablepath()),
                 fixture.asset(QStringLiteral("bin/linux/netbird")));
    }

    void aDisconnectDuringAPendingConnectEndsDisconnectedAndStopsTheVpn()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        // The delayed answer keeps Connect pending long enough for the disconnect to come in
        // between.
        daemon.setScript({.connectDelayMs = 800});
        NetbirdCliService driver(fixture.options(daemon.address()));

        QCoro::Task<bool> attempt = driver.connectToLanSession(matchOne);
        QVERIFY(waitUntil([&] { return daemon.count(QStringLiteral("Connect")) == 1; }));
        QVERIFY_TASK(driver.disconnect());
        // The attempt reports failure although the daemon's answer to Connect would have been a
        // success.
        QVERIFY(!QTASK_VALUE(std::move(attempt)));

        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        // One Disconnect alone could be overtaken by the Connect still being worked on, which
        // would leave the VPN up. The second makes Disconnect the last thing the daemon hears.
        QVERIFY(waitUntil([&] { return daemon.count(QStringLiteral("Disconnect")) == 2; }));
        QCOMPARE(daemon.methods().last(), QStringLiteral("Disconnect"));
        QCOMPARE(daemon.count(QStringLiteral("SubscribeStatus")), 0);
        // Leaves time for a late continuation of the abandoned attempt, which must not change the
        // state any more.
        QTest::qWait(100);
        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
    }

    void aMissingLoginWhileWaitingForTheNetworkFailsTheAttempt()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        QVERIFY(connectNow(driver));
        QVERIFY(waitUntil([&] { return daemon.openStreams() == 1; }));

        // Before the network is up, one missing login ends the attempt at once; waiting cannot
        // mend it. After connecting, the same word is only one strike.
        daemon.sendStatus(QStringLiteral("needs_login"));
        QTRY_COMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.NETWORK_NOT_UP"));
        QVERIFY(::logged(driver, QStringLiteral("needs_login")));
        // The failed attempt is cleaned up like a session: the daemon is told to disconnect and
        // the match's folder is removed.
        QTRY_COMPARE(daemon.count(QStringLiteral("Disconnect")), 1);
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("netbird/match-1"))));
    }

    // The VPN client says "Idle" when the stream opens, before it comes up.
    void downReportsBeforeTheNetworkComesUpAreWaitedThrough_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("idle") << QStringLiteral("idle");
        QTest::newRow("Idle") << QStringLiteral("Idle");
        QTest::newRow("disconnected") << QStringLiteral("Disconnected");
    }

    void downReportsBeforeTheNetworkComesUpAreWaitedThrough()
    {
        QFETCH(QString, first);
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        StateRecorder recorder(driver);
        QVERIFY(connectNow(driver));
        QVERIFY(waitUntil([&] { return daemon.openStreams() == 1; }));

        daemon.sendStatus(first);
        // The state is not expected to change, so the published peers are the sign that the report
        // has been handled.
        QVERIFY(waitUntil([&] { return recorder.peerPublications == 1; }));
        QCOMPARE(driver.currentState(), LanConnectionState::waitingForNetwork);
        daemon.sendStatus(QStringLiteral("connecting"));
        QTRY_COMPARE(driver.currentState(), LanConnectionState::connecting);
        // A down report after "connecting" is waited through as well, as long as the network has
        // not been up.
        daemon.sendStatus(first);
        daemon.sendStatus(QStringLiteral("connected"), QStringLiteral("100.64.0.11"));
        QTRY_COMPARE(driver.currentState(), LanConnectionState::connected);
        QCOMPARE(driver.ip(), QStringLiteral("100.64.0.11"));
        QCOMPARE(driver.error(), std::nullopt);
        QVERIFY(!recorder.states.contains(LanConnectionState::error));
        QCOMPARE(daemon.count(QStringLiteral("Disconnect")), 0);
    }

    void aNetworkThatNeverComesUpFailsTheAttemptAfterTheTimeout()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService::Options options = fixture.options(daemon.address());
        // Replaces the usual limit so that the attempt gives up after 200 ms without a connected
        // network.
        options.networkTimeout = std::chrono::milliseconds(200);
        NetbirdCliService driver(options);
        QVERIFY(connectNow(driver));
        daemon.sendStatus(QStringLiteral("connecting"));

        QTRY_COMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.NETWORK_TIMED_OUT"));
        // The VPN client may still be trying, so giving up also tells the daemon to stop it.
        QTRY_COMPARE(daemon.count(QStringLiteral("Disconnect")), 1);
    }

    void aConnectWhileConnectedSendsNothing()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        QVERIFY(reachConnected(driver, daemon));
        const int requests = daemon.requests().size();

        // The connect names another match, yet it returns true and the running session is kept;
        // changing matches takes a disconnect first.
        QVERIFY(connectNow(driver, {QStringLiteral("match-2"), QStringLiteral("other")}));
        QCOMPARE(daemon.requests().size(), requests);
        QCOMPARE(driver.currentState(), LanConnectionState::connected);
    }

    void aConnectWithoutTheManagementAddressFails()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        // Has to follow the fixture, whose constructor loads a management address. This text
        // replaces it with a configuration that has none, and the next fixture loads it again.
        Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:9\n"));
        NetbirdCliService driver(fixture.options(daemon.address()));

        QVERIFY(!connectNow(driver));
        QCOMPARE(driver.error(), QStringLiteral("LAN.ERRORS.START_FAILED"));
        // The log names the setting that is absent, while the user only sees the general start
        // failure.
        QVERIFY(::logged(driver, QStringLiteral("NETBIRD_URL")));
        QCOMPARE(driver.currentState(), LanConnectionState::disconnected);
        QCOMPARE(daemon.count(QStringLiteral("Connect")), 0);
    }

    void logoutsRemovalTakesEveryConfigurationFolder()
    {
        LanFixture fixture;
        FakeDaemon daemon;
        QVERIFY(daemon.start());
        NetbirdCliService driver(fixture.options(daemon.address()));
        QVERIFY(connectNow(driver));
        // The connect has created the folder, so the file can be written into it. With content
        // inside, the removal has to be recursive to succeed.
        LanFixture::write(fixture.support(QStringLiteral("netbird/match-1/config.json")),
                          "{\"SetupKey\": \"x\"}");

        driver.removeStoredConfigurations();
        // The parent folder is gone too, and with it the stored configuration of any match.
        QVERIFY(!QFileInfo::exists(fixture.support(QStringLiteral("netbird"))));
    }
};

QTEST_GUILESS_MAIN(TestNetbirdCliService)
#include "tst_netbird_cli_service.moc"
