/*
 * Checks how the session holder turns connect and disconnect requests into driver calls and a
 * published state. A connect uses the key it was given or fetches one for the match, hands it to
 * the driver, and then mirrors the driver's reports. The match server and the fake daemon live
 * through the whole run, while each test gets a fresh fixture and driver; counts are therefore
 * taken against a cleared request list or a number noted in init().
 */
#include "core/configuration.h"
#include "lan/lan_session_bloc.h"
#include "lan_test_support.h"
#include "peers/task_wait.h"
#include "state/service_session.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QtTest>

namespace {

const QString keyFailure = QStringLiteral("LAN.ERRORS.GET_KEY_FAILED");

QString matchAt(ServiceSession &session, int index)
{
    // A missing field or an index past the end gives an empty string, because absent JSON values
    // convert to empty ones.
    return session.server()
        .data()
        .value(QStringLiteral("matches"))
        .toArray()
        .at(index)
        .toObject()
        .value("_id")
        .toString();
}

// A key that arrives only after a while, for a disconnect to overtake it.
QCoro::Task<std::optional<QString>> lateKey(QString)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    co_return QStringLiteral("late-key");
}

} // namespace

// The LAN session holder against the stand-in's key route and a fake daemon.
class TestLanSessionBloc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Server, sign-in and daemon are set up once; the tests below share the signed-in user and
        // its token.
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        m_session.signIn(QStringLiteral("ana"));
        QVERIFY(m_daemon.start());
    }

    void init()
    {
        // The fixture's constructor loads a configuration with a fixed API address, so the real
        // server address can only be loaded after it. The other way round, key requests would go
        // to the wrong place.
        m_fixture = std::make_unique<LanFixture>();
        Configuration::instance().loadFromText(
            QStringLiteral("API_URL=%1\nNETBIRD_URL=%2\n")
                .arg(m_session.server().baseUrl(), LanFixture::managementUrl));
        m_session.server().clearRequests();
        m_driver = std::make_shared<NetbirdCliService>(m_fixture->options(m_daemon.address()));
        // The daemon's request list is not cleared between tests, so its length is noted for tests
        // that expect no further call.
        m_countBefore = m_daemon.requests().size();
    }

    void cleanup()
    {
        // The session is ended while the fixture's folders still exist; only then are the driver
        // and the folders let go.
        if (m_driver)
            QVERIFY_TASK(m_driver->disconnect());
        m_driver.reset();
        m_fixture.reset();
    }

    void aGivenKeyNeverCallsTheService()
    {
        LanSessionBloc holder(m_driver);
        holder.add(LanSessionConnect{{}, {QStringLiteral("match-7"), QStringLiteral("given-key")}});

        QTRY_COMPARE(holder.state().state, LanConnectionState::waitingForNetwork);
        QCOMPARE(holder.state().matchId, QStringLiteral("match-7"));
        // A key supplied with the connect makes the fetch needless, so the key route must not be
        // touched.
        QCOMPARE(m_session.requestCount("GET", QStringLiteral("/match/netbird-key")), 0);
        QCOMPARE(lastConnect().setupkey(), std::string("given-key"));
        // The key reaches the daemon but must not appear in any message the holder logged.
        for (const LogEntry &entry : holder.logger().history())
            QVERIFY(!entry.message.contains(QStringLiteral("given-key")));
    }

    void anEmptyKeyIsFetchedForTheMatch()
    {
        const QString match = matchAt(m_session, 0);
        // Asks the server directly for the key of the same match, to compare it with the one the
        // holder fetches and passes on.
        const QString key =
            m_session.server()
                .call("GET", QStringLiteral("/match/netbird-key/") + match, {}, m_session.token())
                .toObject()
                .value(QStringLiteral("setupKey"))
                .toString();
        QVERIFY(!key.isEmpty());
        LanSessionBloc holder(m_driver);
        holder.connectToMatch(match);

        QTRY_COMPARE(holder.state().state, LanConnectionState::waitingForNetwork);
        QCOMPARE(lastConnect().setupkey(), key.toStdString());
        QCOMPARE(holder.state().statusMessage, QStringLiteral("Waiting for network..."));
        QVERIFY(waitUntil([&] { return m_daemon.openStreams() == 1; }));
        m_daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.21"), 1);
        QTRY_COMPARE(holder.state().state, LanConnectionState::connected);
        QCOMPARE(holder.state().ip, QStringLiteral("100.64.0.21"));
        QCOMPARE(holder.state().peers.size(), 1);

        holder.disconnectSession();
        QTRY_COMPARE(holder.state().state, LanConnectionState::disconnected);
        // Publications of the driver's disconnect land on top of the initial state.
        QCOMPARE(holder.state().matchId, std::nullopt);
        QCOMPARE(holder.state().ip, std::nullopt);
        QVERIFY(holder.state().peers.isEmpty());
    }

    void aRefusedKeyShowsTheKeyFailure()
    {
        LanSessionBloc holder(m_driver);
        // The second match in the server's data is one whose key is refused to this user.
        holder.connectToMatch(matchAt(m_session, 1));

        QTRY_COMPARE(holder.state().state, LanConnectionState::error);
        QCOMPARE(holder.state().error, keyFailure);
        QCOMPARE(holder.state().matchId, std::nullopt);
        // One request only: a refusal is not tried again, and the driver and daemon are never
        // brought in.
        QCOMPARE(m_session.requestCount("GET", QStringLiteral("/match/netbird-key")), 1);
        QCOMPARE(m_driver->currentState(), LanConnectionState::disconnected);
        QCOMPARE(m_daemon.requests().size(), m_countBefore);
    }

    void aDisconnectDuringTheKeyFetchWins()
    {
        LanSessionBloc holder(m_driver, &lateKey);
        holder.connectToMatch(QStringLiteral("match-8"));
        holder.disconnectSession();

        // The key arrives after 300 ms, so at 500 ms a holder that still acted on it would already
        // have shown itself in the state or in the daemon's requests.
        QTest::qWait(500);
        QCOMPARE(holder.state(), LanSessionState{});
        QCOMPARE(m_driver->currentState(), LanConnectionState::disconnected);
        QCOMPARE(m_daemon.requests().size(), m_countBefore);
    }

    void aDisconnectWhileDisconnectedCallsNoDaemon()
    {
        LanSessionBloc holder(m_driver);
        holder.disconnectSession();
        QTest::qWait(100);
        QCOMPARE(holder.state(), LanSessionState{});
        QCOMPARE(m_daemon.requests().size(), m_countBefore);
    }

    void theStrikeRuleKeepsTheLastAddress()
    {
        LanSessionBloc holder(m_driver);
        holder.add(LanSessionConnect{{}, {QStringLiteral("match-9"), QStringLiteral("key-9")}});
        QVERIFY(waitUntil([&] { return m_daemon.openStreams() == 1; }));
        m_daemon.sendStatus(QStringLiteral("connected"), QStringLiteral("100.64.0.22"));
        QTRY_COMPARE(holder.state().state, LanConnectionState::connected);

        // The third down report in a row ends the session. The address and match stay in the
        // state, since the user did not ask for the disconnect.
        for (int i = 0; i < 3; ++i)
            m_daemon.sendStatus(QStringLiteral("idle"));
        QTRY_COMPARE(holder.state().state, LanConnectionState::disconnected);
        QCOMPARE(holder.state().ip, QStringLiteral("100.64.0.22"));
        QCOMPARE(holder.state().matchId, QStringLiteral("match-9"));
    }

private:
    quorvane_daemon::ConnectRequest lastConnect() const
    {
        quorvane_daemon::ConnectRequest found;
        // Later requests overwrite earlier ones, so the last Connect wins; with none, an empty
        // request is returned. The list also holds Connects of earlier tests, so a caller first
        // waits until its own has gone out.
        for (const FakeDaemon::Request &request : m_daemon.requests()) {
            if (request.method == QStringLiteral("Connect"))
                found = request.connect;
        }
        return found;
    }

    ServiceSession m_session;
    FakeDaemon m_daemon;
    std::unique_ptr<LanFixture> m_fixture;
    std::shared_ptr<NetbirdCliService> m_driver;
    qsizetype m_countBefore = 0;
};

QTEST_GUILESS_MAIN(TestLanSessionBloc)
#include "tst_lan_session_bloc.moc"
