/*
 * Checks the date and time picker's model without any view: the range it is started with, the day
 * grid, month paging, keyboard focus, clamped choices, locale names and typed text. A test
 * typically starts a model on a fixed local moment with a length in days, acts on it, then reads
 * the result back through the field text, the shown month or the grid cells. The last two tests
 * tie the picker to the match form, so that a text means the same instant in both. Fixed dates
 * keep the expected values independent of the day on which the tests run.
 */
#include "models/match_requests.h"
#include "ui/components/date_time_picker_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a moment in the machine's local zone, since QDateTime uses local time when no zone is
// given. Expected texts therefore hold in whichever zone the tests run.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. A test that needs a model builds its own, so no selection or shown month
// carries over to the next.
class TestDateTimePickerModel : public QObject {
    Q_OBJECT

private slots:
    void startsOnNowWithTheRangeOfTheGivenDays()
    {
        DateTimePickerModel model;
        // The 45 seconds are deliberate: first() and selected() must keep them, while the field
        // text stops at the minute and reads 18:30.
        const auto now = local(2025, 3, 1, 18, 30, 45);
        model.start(now, 120);
        QCOMPARE(model.first(), now);
        QCOMPARE(model.last(), now.addDays(120));
        QCOMPARE(model.selected(), now);
        QCOMPARE(model.fieldText(), u"2025-03-01 18:30"_s);
        QCOMPARE(model.shownYear(), 2025);
        QCOMPARE(model.shownMonth(), 3);
    }

    void gridStartsOnMondayAndMarksTheRange()
    {
        DateTimePickerModel model;
        model.start(local(2025, 3, 5, 10, 0), 120);
        const auto cells = model.cells();
        QCOMPARE(cells.size(), DateTimePickerModel::gridDays);
        // 1 March 2025 is a Saturday, so the grid opens on Monday 24 February.
        const auto firstCell = cells.first().toMap();
        QCOMPARE(firstCell.value(u"date"_s).toString(), u"2025-02-24"_s);
        QCOMPARE(firstCell.value(u"inMonth"_s).toBool(), false);
        // Index 8 is 24 February plus 8 days, 4 March, the day before the range opens. It belongs
        // to the shown month but can't be chosen.
        const auto before = cells.at(8).toMap();
        QCOMPARE(before.value(u"date"_s).toString(), u"2025-03-04"_s);
        QCOMPARE(before.value(u"enabled"_s).toBool(), false);
        const auto chosen = cells.at(9).toMap();
        QCOMPARE(chosen.value(u"date"_s).toString(), u"2025-03-05"_s);
        // The range opens at 10:00 on this day, yet its cell is enabled: a day counts as in range
        // when only part of it is.
        QCOMPARE(chosen.value(u"enabled"_s).toBool(), true);
        QCOMPARE(chosen.value(u"selected"_s).toBool(), true);
    }

    void monthsStopAtTheRangeEnds()
    {
        DateTimePickerModel model;
        model.start(local(2025, 3, 5, 10, 0), 120);
        // The range begins in the shown month, so paging back is refused and the call below must
        // leave March in place.
        QVERIFY(!model.canShowPrevious());
        model.showPreviousMonth();
        QCOMPARE(model.shownMonth(), 3);
        // Ten steps are more than the four that lead from March to July, so the surplus calls must
        // have no effect.
        for (int step = 0; step < 10; ++step)
            model.showNextMonth();
        // 5 March + 120 days is 3 July.
        QCOMPARE(model.shownMonth(), 7);
        QVERIFY(!model.canShowNext());
        QVERIFY(model.canShowPrevious());
    }

    void theArrowsMoveTheFocusWithinTheRange_data()
    {
        // Columns are the focused date, the step in days, the date the step returns and the month
        // shown afterwards.
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("shownMonth");
        // The range is 5 March to 3 July 2025.
        QTest::newRow("one day on") << u"2025-03-10"_s << 1 << u"2025-03-11"_s << 3;
        QTest::newRow("a week back") << u"2025-03-20"_s << -7 << u"2025-03-13"_s << 3;
        // 28 March plus 7 days is 4 April, so the shown month has to follow the focus.
        QTest::newRow("into the next month") << u"2025-03-28"_s << 7 << u"2025-04-04"_s << 4;
        // Seven days before 6 March is 27 February, outside the range. The focus stays on 6 March
        // rather than moving to the nearest allowed day, 5 March.
        QTest::newRow("not before the range") << u"2025-03-06"_s << -7 << u"2025-03-06"_s << 3;
        QTest::newRow("not after the range") << u"2025-03-05"_s << -1 << u"2025-03-05"_s << 3;
        // Text that can't be read as a date gives an empty result and leaves the shown month
        // alone.
        QTest::newRow("no date") << u"soon"_s << 1 << QString() << 3;
    }

    void theArrowsMoveTheFocusWithinTheRange()
    {
        QFETCH(QString, from);
        QFETCH(int, days);
        QFETCH(QString, to);
        QFETCH(int, shownMonth);
        DateTimePickerModel model;
        model.start(local(2025, 3, 5, 10, 0), 120);
        QCOMPARE(model.stepFocus(from, days), to);
        QCOMPARE(model.shownMonth(), shownMonth);
        // Moving the focus is not choosing: the field text still holds the starting moment after
        // the step.
        QCOMPARE(model.fieldText(), u"2025-03-05 10:00"_s);
    }

    void choicesAreHeldWithinTheRange_data()
    {
        QTest::addColumn<int>("monthsAhead");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");

        // An hour or minute of -1 means that the test leaves that part unset. Here only the day
        // changes, so 10:15 is carried over to 20 March.
        QTest::newRow("a later day keeps the clock") << 0 << 20 << -1 << -1 << u"2025-03-20 10:15"_s;
        QTest::newRow("a day before the range") << 0 << 1 << -1 << -1 << u"2025-03-05 10:15"_s;
        // 08:15 on 5 March is before the first moment, 10:15, so the limit applies to the time as
        // well as to the day.
        QTest::newRow("an earlier hour on the first day") << 0 << 5 << 8 << -1 << u"2025-03-05 10:15"_s;
        QTest::newRow("a later hour and minute") << 0 << 5 << 18 << 30 << u"2025-03-05 18:30"_s;
        // Four months on from March is July. Hour 23 on 3 July passes the last moment and is held
        // at 10:15; minute 59 then gives 10:59, which is held at 10:15 again.
        QTest::newRow("past the last moment") << 4 << 3 << 23 << 59 << u"2025-07-03 10:15"_s;
        QTest::newRow("a day after the range") << 4 << 20 << -1 << -1 << u"2025-07-03 10:15"_s;
        // Hour 24 is ignored rather than rolled over to the next day, so the day chosen before it,
        // 12 March, keeps its 10:15.
        QTest::newRow("an hour that does not exist") << 0 << 12 << 24 << -1 << u"2025-03-12 10:15"_s;
    }

    void choicesAreHeldWithinTheRange()
    {
        QFETCH(int, monthsAhead);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);

        DateTimePickerModel model;
        model.start(local(2025, 3, 5, 10, 15), 120);
        // chooseDay takes a day number within the shown month, so the paging has to come first.
        for (int step = 0; step < monthsAhead; ++step)
            model.showNextMonth();
        model.chooseDay(day);
        if (hour >= 0)
            model.setHour(hour);
        if (minute >= 0)
            model.setMinute(minute);
        QCOMPARE(model.fieldText(), expected);
        QVERIFY(model.selected() >= model.first());
        QVERIFY(model.selected() <= model.last());
    }

    void aChosenDayMovesTheSelectionMark()
    {
        DateTimePickerModel model;
        model.start(local(2025, 3, 5, 10, 0), 120);
        QSignalSpy cellsChanged(&model, &DateTimePickerModel::cellsChanged);
        model.chooseDay(12);
        QCOMPARE(cellsChanged.size(), 1);
        const auto cells = model.cells();
        // With the grid opening on 24 February, index 9 is 5 March, the old choice, and index 16
        // is 12 March, the new one.
        QVERIFY(!cells.at(9).toMap().value(u"selected"_s).toBool());
        QVERIFY(cells.at(16).toMap().value(u"selected"_s).toBool());
        // The cells carry no time of day, so a new minute must not announce a grid change; the
        // count stays at 1.
        model.setMinute(40);
        QCOMPARE(cellsChanged.size(), 1);
    }

    void startAtHoldsTheInitialChoice()
    {
        DateTimePickerModel model;
        const auto first = local(2025, 3, 5, 10, 0);
        // The range runs from 5 March 2025 to 5 March 2026, so this initial choice is kept, and
        // the shown month follows it to January instead of the range's start.
        model.startAt(local(2026, 1, 1, 12, 0), first, first.addDays(365));
        QCOMPARE(model.fieldText(), u"2026-01-01 12:00"_s);
        QCOMPARE(model.shownMonth(), 1);
        model.startAt(local(2024, 1, 1, 12, 0), first, first.addDays(365));
        QCOMPARE(model.selected(), first);
    }

    void namesFollowTheLocale()
    {
        DateTimePickerModel model;
        model.start(local(2025, 3, 1, 18, 30), 120);
        QCOMPARE(model.monthTitle(), u"March 2025"_s);
        QCOMPARE(model.weekdayNames().first(), u"M"_s);
        QSignalSpy shownMonthChanged(&model, &DateTimePickerModel::shownMonthChanged);
        model.setLocale(u"es"_s);
        // The month itself is unchanged, but its title depends on the locale, so the change of
        // language has to be announced through the same signal.
        QCOMPARE(shownMonthChanged.size(), 1);
        QCOMPARE(model.monthTitle(), u"Marzo de 2025"_s);
        QCOMPARE(model.weekdayNames().first(), u"L"_s);
        // The title capitalises the Spanish month name while the headline keeps it in lower case;
        // contains() is case-sensitive by default, so this tells them apart.
        QVERIFY(model.headline().contains(u"marzo"_s));
    }

    // The typed forms are those the match form's date field is read with.
    void typedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");

        QTest::newRow("the picker's own form") << u"2025-03-01 18:30"_s << true;
        QTest::newRow("with a T and seconds") << u"2025-03-01T18:30:05"_s << true;
        QTest::newRow("a date alone") << u"2025-03-01"_s << true;
        // The Z marks UTC, so this row must give 21:30 UTC and not 21:30 local time; the
        // comparison by epoch milliseconds below detects a mix-up wherever the local zone differs
        // from UTC.
        QTest::newRow("in UTC") << u"2025-03-01T21:30:00Z"_s << true;
        QTest::newRow("words") << u"tomorrow"_s << false;
        QTest::newRow("day first") << u"01/03/2025 18:30"_s << false;
        QTest::newRow("a month that does not exist") << u"2025-13-01 18:30"_s << false;
    }

    void typedDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);

        const auto typed = DateTimePickerModel::readTyped(text);
        QCOMPARE(typed.isValid(), readable);
        // The form reports unreadable text by throwing, the picker by an invalid QDateTime. The
        // flag starts true and is cleared in the handler, so both outcomes can be held against the
        // same column.
        bool fieldReadable = true;
        try {
            const auto moment = CreateMatch::dateFromField(text);
            if (readable)
                QCOMPARE(typed.toMSecsSinceEpoch(), moment.millisecondsSinceEpoch());
        } catch (const std::exception &) {
            fieldReadable = false;
        }
        QCOMPARE(fieldReadable, readable);
    }

    // The field text is local time; the match form sends it in UTC.
    void theFieldTextRoundTripsThroughTheLocalZone()
    {
        DateTimePickerModel model;
        // The moment has no seconds because the field text drops them; with any, the two instants
        // would differ.
        const auto chosen = local(2025, 3, 1, 18, 30);
        model.start(chosen, 120);
        const auto sent = CreateMatch::dateFromField(model.fieldText());
        QVERIFY(sent.isUtc());
        QCOMPARE(sent.millisecondsSinceEpoch(), chosen.toMSecsSinceEpoch());
    }
};

QTEST_GUILESS_MAIN(TestDateTimePickerModel)
#include "tst_date_time_picker_model.moc"
