#include "core/configuration.h"
#include "core/failures.h"

#include <QTemporaryFile>
#include <QTest>

class TestConfiguration : public QObject {
    Q_OBJECT

private slots:
    void readsTheFixture_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "API_URL"
                               << "http://127.0.0.1:3917";
        QTest::newRow("blanks around the equals sign") << "SOCKETS_URL"
                                                       << "http://127.0.0.1:3917";
        QTest::newRow("quoted") << "LIVEKIT_URL"
                                << "ws://127.0.0.1:7880";
        QTest::newRow("equals signs in the value") << "RAWG_API_KEY"
                                                   << "key=with=equals";
        QTest::newRow("empty value") << "SENTRY_DSN"
                                     << "";
    }

    void readsTheFixture()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Configuration::instance().load(qEnvironmentVariable("QUORVANE_TEST_DATA") +
                                       QStringLiteral("/env.fixture"));
        QCOMPARE(Configuration::instance().value(key), value);
    }

    void missingKeyNamesIt()
    {
        Configuration::instance().loadFromText(QStringLiteral("API_URL=https://api.example.com\n"));
        try {
            Configuration::instance().value(QStringLiteral("NETBIRD_URL"));
            QFAIL("no error");
        } catch (const Exception &error) {
            QVERIFY(error.message().contains(QLatin1String("NETBIRD_URL")));
        }
        QCOMPARE(Configuration::instance().valueOr(QStringLiteral("NETBIRD_URL"), QStringLiteral("-")),
                 QStringLiteral("-"));
    }

    void aSecondLoadReplacesTheFirst()
    {
        Configuration::instance().loadFromText(QStringLiteral("A=1\nB=2\n"));
        Configuration::instance().loadFromText(QStringLiteral("A=3\n"));
        QCOMPARE(Configuration::instance().value(QStringLiteral("A")), QStringLiteral("3"));
        QVERIFY(!Configuration::instance().contains(QStringLiteral("B")));
    }

    void keysListsEveryLoadedKey()
    {
        Configuration::instance().loadFromText(QStringLiteral("# c\nA=1\n B = 2\n=3\nnone\nA=4\n"));
        QStringList keys = Configuration::instance().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    void addressesThatCarrySecretsNeedTlsOffLoopback_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https, any host") << "API_URL"
                                         << "https://api.example.com" << true;
        QTest::newRow("http, 127.0.0.1") << "API_URL"
                                         << "http://127.0.0.1:3917" << true;
        QTest::newRow("http, elsewhere in 127/8") << "API_URL"
                                                  << "http://127.20.30.40:3917" << true;
        QTest::newRow("http, localhost") << "API_URL"
                                         << "http://localhost:3917" << true;
        QTest::newRow("http, [::1]") << "API_URL"
                                     << "http://[::1]:3917" << true;
        QTest::newRow("http, example.com") << "API_URL"
                                           << "http://example.com" << false;
        QTest::newRow("http in capitals") << "API_URL"
                                          << "HTTP://EXAMPLE.COM/" << false;
        QTest::newRow("http, a name that starts like loopback") << "API_URL"
                                                                << "http://127.0.0.1.example.com" << false;
        QTest::newRow("http, a private network address") << "API_URL"
                                                         << "http://192.168.1.20:3917" << false;
        QTest::newRow("live channel, wss") << "SOCKETS_URL"
                                           << "wss://live.example.com" << true;
        QTest::newRow("live channel, http elsewhere") << "SOCKETS_URL"
                                                      << "http://live.example.com" << false;
        QTest::newRow("live channel, ws elsewhere") << "SOCKETS_URL"
                                                    << "ws://live.example.com" << false;
        QTest::newRow("live channel, ws localhost") << "SOCKETS_URL"
                                                    << "ws://localhost:3917" << true;
        QTest::newRow("room, wss") << "LIVEKIT_URL"
                                   << "wss://room.example.com" << true;
        QTest::newRow("room, ws elsewhere") << "LIVEKIT_URL"
                                            << "ws://room.example.com" << false;
        QTest::newRow("room, ws 127.0.0.1") << "LIVEKIT_URL"
                                            << "ws://127.0.0.1:7880" << true;
        QTest::newRow("room, ws [::1]") << "LIVEKIT_URL"
                                        << "ws://[::1]:7880" << true;
        QTest::newRow("virtual LAN, http elsewhere") << "NETBIRD_URL"
                                                     << "http://netbird.example.com" << false;
        QTest::newRow("virtual LAN, https") << "NETBIRD_URL"
                                            << "https://netbird.example.com" << true;
        QTest::newRow("games database, http elsewhere") << "RAWG_API_URL"
                                                        << "http://api.rawg.io" << false;
        QTest::newRow("error reporting, http elsewhere") << "SENTRY_DSN"
                                                         << "http://key@sentry.example.com/1" << false;
        QTest::newRow("error reporting, https") << "SENTRY_DSN"
                                                << "https://key@sentry.example.com/1" << true;
        QTest::newRow("error reporting, off") << "SENTRY_DSN"
                                              << "" << true;
        QTest::newRow("public web link, carries nothing") << "PUBLIC_WEB_URL"
                                                          << "http://play.example.com" << true;
        QTest::newRow("misspelt https") << "API_URL"
                                        << "htps://api.example.com" << false;
        QTest::newRow("ftp") << "API_URL"
                             << "ftp://api.example.com" << false;
        QTest::newRow("file") << "API_URL"
                              << "file:///srv/api" << false;
        QTest::newRow("live channel, ws over a unix socket") << "SOCKETS_URL"
                                                             << "ws+unix://live.example.com" << false;
        QTest::newRow("live channel, tcp") << "SOCKETS_URL"
                                           << "tcp://live.example.com:3000" << false;
        QTest::newRow("live channel, no scheme") << "SOCKETS_URL"
                                                 << "//live.example.com" << false;
        QTest::newRow("host and port only") << "API_URL"
                                            << "api.example.com:3000" << false;
        QTest::newRow("https without host") << "API_URL"
                                            << "https:///user" << false;
        QTest::newRow("user and password") << "API_URL"
                                           << "https://user:secret@api.example.com" << false;
        QTest::newRow("room, user name before loopback") << "LIVEKIT_URL"
                                                         << "ws://evil.example@127.0.0.1:7880" << false;
        QTest::newRow("room, backslash before loopback") << "LIVEKIT_URL"
                                                         << "ws://evil.example\\@127.0.0.1:7880" << false;
        QTest::newRow("room, backslash in the path") << "LIVEKIT_URL"
                                                     << "wss://room.example.com\\rtc" << false;
        QTest::newRow("error reporting, key and secret")
            << "SENTRY_DSN"
            << "https://key:secret@sentry.example.com/1" << false;
    }

    void addressesThatCarrySecretsNeedTlsOffLoopback()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        Configuration::instance().loadFromText(QStringLiteral("BEFORE=1\n"));
        const QString text = QStringLiteral("API_URL=https://api.example.com\n%1=%2\n").arg(key, address);
        try {
            Configuration::instance().loadFromText(text);
            QVERIFY2(accepted, "an address without TLS was accepted");
            QCOMPARE(Configuration::instance().value(key), address);
        } catch (const Exception &error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("Configuration key \"%1\" must be an https").arg(key)),
                     qPrintable(error.message()));
            QVERIFY(Configuration::instance().contains(QStringLiteral("BEFORE")));
        }
    }

    void anAddressIsKeptAsCheckedAndWrittenBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kept");
        QTest::newRow("capitals") << "LIVEKIT_URL"
                                  << "WSS://Room.Example.COM/rtc"
                                  << "wss://room.example.com/rtc";
        QTest::newRow("short loopback form") << "LIVEKIT_URL"
                                             << "ws://127.1:7880"
                                             << "ws://127.0.0.1:7880";
        QTest::newRow("non-ASCII host") << "API_URL"
                                        << "https://bücher.example/api"
                                        << "https://xn--bcher-kva.example/api";
    }

    void anAddressIsKeptAsCheckedAndWrittenBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(QString, kept);
        Configuration::instance().loadFromText(QStringLiteral("%1=%2\n").arg(key, address));
        QCOMPARE(Configuration::instance().value(key), kept);
    }

    void missingOrEmptyAssetFails()
    {
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 Configuration::instance().load(QStringLiteral("/nonexistent/.env.prod")));
        QTemporaryFile empty;
        QVERIFY(empty.open());
        QVERIFY_THROWS_EXCEPTION(Exception, Configuration::instance().load(empty.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
