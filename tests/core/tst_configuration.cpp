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
        QTest::newRow("plain") << "API_URL" << "http://127.0.0.1:3917";
        QTest::newRow("blanks around the equals sign") << "SOCKETS_URL" << "http://127.0.0.1:3917";
        QTest::newRow("quoted") << "LIVEKIT_URL" << "ws://127.0.0.1:7880";
        QTest::newRow("equals signs in the value") << "RAWG_API_KEY" << "key=with=equals";
        QTest::newRow("empty value") << "SENTRY_DSN" << "";
    }

    void readsTheFixture()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Configuration::instance().load(qEnvironmentVariable("QUORVANE_TEST_DATA") + QStringLiteral("/env.fixture"));
        QCOMPARE(Configuration::instance().value(key), value);
    }

    void missingKeyNamesIt()
    {
        Configuration::instance().loadFromText(QStringLiteral("API_URL=x\n"));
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

    void missingOrEmptyAssetFails()
    {
        QVERIFY_THROWS_EXCEPTION(Exception, Configuration::instance().load(QStringLiteral("/nonexistent/.env.prod")));
        QTemporaryFile empty;
        QVERIFY(empty.open());
        QVERIFY_THROWS_EXCEPTION(Exception, Configuration::instance().load(empty.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
