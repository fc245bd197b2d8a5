#include "core/moment.h"

#include <QDateTime>
#include <QTest>

// Microseconds since the epoch of a wall-clock time read as local time.
static qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int micros = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch() * 1000 + micros;
}

static qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, int micros = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch() * 1000 + micros;
}

class TestMoment : public QObject {
    Q_OBJECT

private slots:
    void readsValidTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("written");

        QTest::newRow("utc with millis") << "2024-05-01T10:20:30.123Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123000)
                                         << true << "2024-05-01T10:20:30.123Z";
        QTest::newRow("utc with micros") << "2024-05-01T10:20:30.123456Z"
                                         << utcMicros(2024, 5, 1, 10, 20, 30, 123456) << true
                                         << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("positive offset") << "2024-05-01T10:20:30+05:45" << utcMicros(2024, 5, 1, 4, 35, 30) << true
                                         << "2024-05-01T04:35:30.000Z";
        QTest::newRow("negative offset no colon") << "2024-05-01T10:20:30.5-0300"
                                                  << utcMicros(2024, 5, 1, 13, 20, 30, 500000) << true
                                                  << "2024-05-01T13:20:30.500Z";
        QTest::newRow("hour-only offset") << "2024-05-01T10:20:30+01" << utcMicros(2024, 5, 1, 9, 20, 30) << true
                                          << "2024-05-01T09:20:30.000Z";
        QTest::newRow("no zone is local") << "2024-05-01T10:20:30.250" << localMicros(2024, 5, 1, 10, 20, 30, 250000)
                                          << false << "2024-05-01T10:20:30.250";
        QTest::newRow("blank separator") << "2024-05-01 10:20:30Z" << utcMicros(2024, 5, 1, 10, 20, 30) << true
                                         << "2024-05-01T10:20:30.000Z";
        QTest::newRow("date only") << "2024-02-29" << localMicros(2024, 2, 29, 0, 0, 0) << false
                                   << "2024-02-29T00:00:00.000";
        QTest::newRow("minutes only") << "2024-02-29T08:15" << localMicros(2024, 2, 29, 8, 15, 0) << false
                                      << "2024-02-29T08:15:00.000";
        QTest::newRow("digits past micros are cut") << "2024-05-01T10:20:30.1234569Z"
                                                    << utcMicros(2024, 5, 1, 10, 20, 30, 123456) << true
                                                    << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("comma fraction") << "2024-05-01T10:20:30,007Z" << utcMicros(2024, 5, 1, 10, 20, 30, 7000)
                                        << true << "2024-05-01T10:20:30.007Z";
        QTest::newRow("before the epoch") << "1969-12-31T23:59:59.999999Z" << qint64(-1) << true
                                          << "1969-12-31T23:59:59.999999Z";
    }

    void readsValidTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, micros);
        QFETCH(bool, utc);
        QFETCH(QString, written);
        const auto moment = Moment::parse(text);
        QVERIFY(moment.has_value());
        QCOMPARE(moment->microsecondsSinceEpoch(), micros);
        QCOMPARE(moment->isUtc(), utc);
        QCOMPARE(moment->toIsoString(), written);
        QCOMPARE(Moment::parse(written), moment);
    }

    void refusesInvalidTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2024-13-01T00:00:00Z";
        QTest::newRow("february 30") << "2024-02-30";
        QTest::newRow("hour 25") << "2024-05-01T25:00:00";
        QTest::newRow("minute 60") << "2024-05-01T10:60:00";
        QTest::newRow("trailing text") << "2024-05-01T10:20:30Z trailing";
        QTest::newRow("leading blank") << " 2024-05-01";
        QTest::newRow("bad zone") << "2024-05-01T10:20:30EST";
        QTest::newRow("offset hour 24") << "2024-05-01T10:20:30+24:00";
        QTest::newRow("two-digit year") << "24-05-01";
        QTest::newRow("empty fraction") << "2024-05-01T10:20:30.Z";
    }

    void refusesInvalidTexts()
    {
        QFETCH(QString, text);
        QVERIFY(!Moment::parse(text).has_value());
    }

    void writesTheLocalWallClock()
    {
        const Moment utc = *Moment::parse(QStringLiteral("2024-01-15T12:00:00Z"));
        const Moment local = utc.toLocal();
        QVERIFY(utc.isAtSameMomentAs(local));
        QVERIFY(utc != local);
        const QDateTime expected = QDateTime::fromMSecsSinceEpoch(utc.millisecondsSinceEpoch(), Qt::LocalTime);
        QCOMPARE(local.toIsoString(), expected.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        QCOMPARE(local.hour(), expected.time().hour());
        QCOMPARE(local.minute(), expected.time().minute());
    }

    void wholeUnitsRoundTowardMinusInfinity_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("millis");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("positive") << qint64(1'500'999) << qint64(1500) << qint64(1);
        QTest::newRow("negative") << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("negative whole") << qint64(-2'000'000) << qint64(-2000) << qint64(-2);
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0);
    }

    void wholeUnitsRoundTowardMinusInfinity()
    {
        QFETCH(qint64, micros);
        QFETCH(qint64, millis);
        QFETCH(qint64, seconds);
        const Moment moment = Moment::fromMicrosecondsSinceEpoch(micros, true);
        QCOMPARE(moment.millisecondsSinceEpoch(), millis);
        QCOMPARE(moment.secondsSinceEpoch(), seconds);
    }

    void printedFormUsesABlank()
    {
        const Moment moment = *Moment::parse(QStringLiteral("2024-05-01T10:20:30.000001Z"));
        QCOMPARE(moment.toString(), QStringLiteral("2024-05-01 10:20:30.000001Z"));
    }

    void writesYearsOutsideFourDigits()
    {
        const Moment far = *Moment::parse(QStringLiteral("+012345-01-01T00:00:00Z"));
        QCOMPARE(far.toIsoString(), QStringLiteral("+012345-01-01T00:00:00.000Z"));
        QCOMPARE(far.year(), 12345);
    }
};

QTEST_GUILESS_MAIN(TestMoment)
#include "tst_moment.moc"
