/*
 * Checks the delays that ReconnectionBackoff hands out: exponential growth from a base, a random
 * deviation and an upper cap. Fixed random values make the results exact in two tests, and a third
 * checks only the bounds, using the default random source. Each nextDelay call also advances the
 * attempt count, which reset sets back to zero.
 */
#include "live/reconnection_backoff.h"

#include <QTest>

#include <cmath>

using std::chrono::milliseconds;

class TestReconnectionBackoff : public QObject {
    Q_OBJECT

private slots:
    void followsTheStandardFormula_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("random");
        QTest::addColumn<qint64>("expected");

        // Even first decimal: shorter by random * 0.5 * base * 2^attempt.
        QTest::newRow("first, no deviation") << 0 << 0.0 << 1000LL;
        // The deviation is 0.8 * 0.5 * 1000 = 400, and the even digit 8 subtracts it.
        QTest::newRow("first, shorter") << 0 << 0.8 << 600LL;
        QTest::newRow("first, longer") << 0 << 0.99 << 1495LL;
        QTest::newRow("second, longer") << 1 << 0.5 << 2500LL;
        // 4000 + 1800 = 5800 is cut to the cap.
        QTest::newRow("third, longer past the cap") << 2 << 0.9 << 5000LL;
        QTest::newRow("third, shorter") << 2 << 0.4 << 3200LL;
        // 8000 - 3200 = 4800 shows that the cap comes after the deviation; capping first would
        // give 5000 - 2000 = 3000.
        QTest::newRow("fourth, shorter") << 3 << 0.8 << 4800LL;
        QTest::newRow("tenth, shortest possible still capped") << 9 << 0.0 << 5000LL;
        // 2 to the power of 2000 does not fit in a double, yet the delay must still be the cap.
        QTest::newRow("far beyond") << 2000 << 0.2 << 5000LL;
    }

    void followsTheStandardFormula()
    {
        QFETCH(int, attempt);
        QFETCH(double, random);
        QFETCH(qint64, expected);

        ReconnectionBackoff backoff(milliseconds(1000), milliseconds(5000), 0.5, [random] { return random; });
        // These discarded calls only bring the count up to the row's attempt.
        for (int i = 0; i < attempt; ++i)
            backoff.nextDelay();
        QCOMPARE(backoff.nextDelay().count(), expected);
        QCOMPARE(backoff.attempts(), attempt + 1);
    }

    void staysWithinBoundsAndRestartsAfterReset()
    {
        ReconnectionBackoff backoff(milliseconds(1000), milliseconds(5000), 0.5);
        for (int round = 0; round < 50; ++round) {
            for (int attempt = 0; attempt < 8; ++attempt) {
                const double nominal = 1000.0 * std::pow(2.0, attempt);
                // Attempt 0 may wait 500 to 1500 ms and attempt 3 4000 to 5000; from attempt 4 on
                // both bounds are 5000.
                const qint64 lower = qint64(std::min(nominal * 0.5, 5000.0));
                const qint64 upper = qint64(std::min(nominal * 1.5, 5000.0));
                const qint64 delay = backoff.nextDelay().count();
                QVERIFY2(delay >= lower && delay <= upper,
                         qPrintable(QStringLiteral("attempt %1 waited %2").arg(attempt).arg(delay)));
            }
            backoff.reset();
            QCOMPARE(backoff.attempts(), 0);
        }
    }

    void withoutRandomisationDoublesExactly()
    {
        // With a factor of 0 the random value has no effect; the fifth delay, 1600, is capped at
        // 1000.
        ReconnectionBackoff backoff(milliseconds(100), milliseconds(1000), 0.0, [] { return 0.99; });
        QList<qint64> delays;
        for (int i = 0; i < 6; ++i)
            delays << backoff.nextDelay().count();
        QCOMPARE(delays, (QList<qint64>{100, 200, 400, 800, 1000, 1000}));
    }
};

QTEST_GUILESS_MAIN(TestReconnectionBackoff)
#include "tst_reconnection_backoff.moc"
