#include "core/failures.h"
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

        QTest::newRow("utc with millis")
            << "2024-05-01T10:20:30.123Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123000) << true
            << "2024-05-01T10:20:30.123Z";
        QTest::newRow("utc with micros")
            << "2024-05-01T10:20:30.123456Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123456) << true
            << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("positive offset") << "2024-05-01T10:20:30+05:45" << utcMicros(2024, 5, 1, 4, 35, 30)
                                         << true << "2024-05-01T04:35:30.000Z";
        QTest::newRow("negative offset no colon")
            << "2024-05-01T10:20:30.5-0300" << utcMicros(2024, 5, 1, 13, 20, 30, 500000) << true
            << "2024-05-01T13:20:30.500Z";
        QTest::newRow("hour-only offset") << "2024-05-01T10:20:30+01" << utcMicros(2024, 5, 1, 9, 20, 30)
                                          << true << "2024-05-01T09:20:30.000Z";
        QTest::newRow("no zone is local")
            << "2024-05-01T10:20:30.250" << localMicros(2024, 5, 1, 10, 20, 30, 250000) << false
            << "2024-05-01T10:20:30.250";
        QTest::newRow("blank separator") << "2024-05-01 10:20:30Z" << utcMicros(2024, 5, 1, 10, 20, 30)
                                         << true << "2024-05-01T10:20:30.000Z";
        QTest::newRow("date only") << "2024-02-29" << localMicros(2024, 2, 29, 0, 0, 0) << false
                                   << "2024-02-29T00:00:00.000";
        QTest::newRow("minutes only")
            << "2024-02-29T08:15" << localMicros(2024, 2, 29, 8, 15, 0) << false << "2024-02-29T08:15:00.000";
        QTest::newRow("digits past micros are cut")
            << "2024-05-01T10:20:30.1234569Z" << utcMicros(2024, 5, 1, 10, 20, 30, 123456) << true
            << "2024-05-01T10:20:30.123456Z";
        QTest::newRow("comma fraction")
            << "2024-05-01T10:20:30,007Z" << utcMicros(2024, 5, 1, 10, 20, 30, 7000) << true
            << "2024-05-01T10:20:30.007Z";
        QTest::newRow("before the epoch")
            << "1969-12-31T23:59:59.999999Z" << qint64(-1) << true << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("year zero") << "0000-06-01T00:00:00Z" << utcMicros(-1, 6, 1, 0, 0, 0) << true
                                   << "0000-06-01T00:00:00.000Z";
        QTest::newRow("year zero with a sign") << "+000000-06-01T00:00:00Z" << utcMicros(-1, 6, 1, 0, 0, 0)
                                               << true << "0000-06-01T00:00:00.000Z";
        QTest::newRow("before year one") << "-000043-03-15T12:00:00Z" << utcMicros(-44, 3, 15, 12, 0, 0)
                                         << true << "-000043-03-15T12:00:00.000Z";
        QTest::newRow("local before year one")
            << "-000043-03-15T12:00:00" << localMicros(-44, 3, 15, 12, 0, 0) << false
            << "-000043-03-15T12:00:00.000";
        QTest::newRow("latest moment")
            << "+294247-01-10T04:00:54.775807Z" << std::numeric_limits<qint64>::max() << true
            << "+294247-01-10T04:00:54.775807Z";
        QTest::newRow("earliest moment")
            << "-290308-12-21T19:59:05.224192Z" << std::numeric_limits<qint64>::min() << true
            << "-290308-12-21T19:59:05.224192Z";
        QTest::newRow("latest moment with an offset")
            << "+294247-01-10T05:00:54.775807+01:00" << std::numeric_limits<qint64>::max() << true
            << "+294247-01-10T04:00:54.775807Z";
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
        QTest::newRow("one past the latest moment") << "+294247-01-10T04:00:54.775808Z";
        QTest::newRow("one before the earliest moment") << "-290308-12-21T19:59:05.224191Z";
        QTest::newRow("offset past the latest moment") << "+294247-01-10T04:00:54.775807-00:01";
        QTest::newRow("year 300000") << "+300000-01-01T00:00:00Z";
        QTest::newRow("year -300000") << "-300000-01-01T00:00:00Z";
        QTest::newRow("local year 300000") << "+300000-01-01T00:00:00";
        QTest::newRow("largest six-digit year") << "+999999-12-31";
        QTest::newRow("negative year zero") << "-000000-01-01";
        QTest::newRow("four digits with a sign") << "-0044-03-15";
        QTest::newRow("five-digit year") << "20245-01-01";
        QTest::newRow("trailing line break") << "2024-05-01T10:20:30Z\n";
        QTest::newRow("trailing blank") << "2024-05-01 ";
        QTest::newRow("zone without a time") << "2024-05-01Z";
        QTest::newRow("lower-case separator") << "2024-05-01t10:20:30";
        QTest::newRow("lower-case zone") << "2024-05-01T10:20:30z";
        QTest::newRow("second 60") << "2024-05-01T10:20:60Z";
        QTest::newRow("hour 24") << "2024-05-01T24:00:00Z";
        QTest::newRow("one-digit minute") << "2024-05-01T10:2";
        QTest::newRow("dangling colon") << "2024-05-01T10:";
        QTest::newRow("fraction after minutes") << "2024-05-01T10:20.5";
        QTest::newRow("one-digit offset minute") << "2024-05-01T10:20:30+05:4";
        QTest::newRow("three-digit offset") << "2024-05-01T10:20:30+054";
        QTest::newRow("offset colon only") << "2024-05-01T10:20:30+05:";
        QTest::newRow("offset minute 60") << "2024-05-01T10:20:30+05:60";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0662\u0660\u0662\u0664-05-01");
        QTest::newRow("one-digit month") << "2024-5-01";
        QTest::newRow("no dashes") << "20240501";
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
        const QDateTime expected =
            QDateTime::fromMSecsSinceEpoch(utc.millisecondsSinceEpoch(), Qt::LocalTime);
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

    void countsOutsideTheRangeFail_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("unit");
        QTest::addColumn<bool>("inRange");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("largest milliseconds") << max / 1000 << qint64(1000) << true;
        QTest::newRow("smallest milliseconds") << min / 1000 << qint64(1000) << true;
        QTest::newRow("milliseconds past the end") << max / 1000 + 1 << qint64(1000) << false;
        QTest::newRow("milliseconds before the start") << min / 1000 - 1 << qint64(1000) << false;
        QTest::newRow("largest 64-bit milliseconds") << max << qint64(1000) << false;
        QTest::newRow("smallest 64-bit milliseconds") << min << qint64(1000) << false;
        QTest::newRow("largest seconds") << max / 1000000 << qint64(1000000) << true;
        QTest::newRow("seconds past the end") << max / 1000000 + 1 << qint64(1000000) << false;
        QTest::newRow("seconds before the start") << min / 1000000 - 1 << qint64(1000000) << false;
    }

    void countsOutsideTheRangeFail()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, unit);
        QFETCH(bool, inRange);
        const auto read = [&] {
            return unit == 1000 ? Moment::fromMillisecondsSinceEpoch(count, true)
                                : Moment::fromSecondsSinceEpoch(count, true);
        };
        if (!inRange) {
            QVERIFY_THROWS_EXCEPTION(RangeError, read());
            return;
        }
        const Moment moment = read();
        QCOMPARE(moment.microsecondsSinceEpoch(), count * unit);
        QCOMPARE(Moment::parse(moment.toIsoString()), moment);
    }

    void writesYearsBeforeYearOneAsTheReaderReadsThem()
    {
        // 15 March 44 BC, the astronomical year -43.
        const qint64 micros = utcMicros(-44, 3, 15, 12, 0, 0);
        const Moment moment = Moment::fromMicrosecondsSinceEpoch(micros, true);
        QCOMPARE(moment.toIsoString(), QStringLiteral("-000043-03-15T12:00:00.000Z"));
        QCOMPARE(moment.year(), -43);
        QCOMPARE(Moment::parse(moment.toIsoString()), moment);
        QCOMPARE(Moment::parse(moment.toLocal().toIsoString()), moment.toLocal());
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
