/*
 * Keeps the picker's chosen moment, its allowed range and the month on show, and derives the texts
 * and grid cells from them on each read. Changes of the choice go through select(), which holds
 * the moment in the range and signals only real changes; changes of month go through
 * showMonthOf(). The range must be set before either is used, which the constructor does with a
 * range of zero days.
 */
#include "ui/components/date_time_picker_model.h"

#include "core/moment.h"

#include <QLocale>
#include <QVariantMap>

using namespace Qt::StringLiterals;

DateTimePickerModel::DateTimePickerModel(QObject *parent)
    : QObject(parent)
{
    start(QDateTime::currentDateTime(), 0);
}

void DateTimePickerModel::start(const QDateTime &now, int rangeDays)
{
    const auto local = now.toLocalTime();
    startAt(local, local, local.addDays(qMax(0, rangeDays)));
}

void DateTimePickerModel::startAt(const QDateTime &initial, const QDateTime &first, const QDateTime &last)
{
    m_first = first.toLocalTime();
    m_last = last.isValid() && last >= first ? last.toLocalTime() : m_first;
    emit rangeChanged();
    // Clearing the old choice makes select() see a change, so its signals go out even when the new
    // moment equals the old one; the month shown is then taken from the moment as held in the
    // range.
    m_selected = QDateTime();
    select(initial.isValid() ? initial.toLocalTime() : m_first);
    showMonthOf(m_selected.date());
}

void DateTimePickerModel::showPreviousMonth()
{
    if (canShowPrevious())
        showMonthOf(m_shownMonth.addMonths(-1));
}

void DateTimePickerModel::showNextMonth()
{
    if (canShowNext())
        showMonthOf(m_shownMonth.addMonths(1));
}

void DateTimePickerModel::chooseDay(int day)
{
    // A day the month lacks, such as 31 in April, gives an invalid date and leaves the choice as
    // it was.
    const QDate date(shownYear(), shownMonth(), day);
    if (!date.isValid())
        return;
    select(QDateTime(date, QTime(hour(), minute())));
}

void DateTimePickerModel::setHour(int hour)
{
    if (hour < 0 || hour > 23)
        return;
    select(QDateTime(m_selected.date(), QTime(hour, minute())));
}

void DateTimePickerModel::setMinute(int minute)
{
    if (minute < 0 || minute > 59)
        return;
    select(QDateTime(m_selected.date(), QTime(hour(), minute)));
}

QString DateTimePickerModel::stepFocus(const QString &date, int days)
{
    const QDate from = QDate::fromString(date, Qt::ISODate);
    if (!from.isValid())
        return {};
    const QDate to = from.addDays(days);
    if (to < m_first.date() || to > m_last.date())
        return date;
    // Moves the grid only, not the choice: one day on from 2025-01-31 is 2025-02-01, so February
    // is shown while the selected moment stays.
    if (to.year() != shownYear() || to.month() != shownMonth())
        showMonthOf(to);
    return to.toString(Qt::ISODate);
}

QDateTime DateTimePickerModel::readTyped(const QString &text)
{
    const auto moment = Moment::parse(text.trimmed());
    if (!moment)
        return {};
    return QDateTime::fromMSecsSinceEpoch(moment->millisecondsSinceEpoch());
}

QString DateTimePickerModel::fieldTextOf(const QDateTime &moment)
{
    return moment.isValid() ? moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) : QString();
}

void DateTimePickerModel::setLocale(const QString &locale)
{
    if (m_locale == locale)
        return;
    m_locale = locale;
    emit localeChanged();
    emit headlineChanged();
    // The month stays the same, but its title is in the new language and this is the signal that
    // title is bound to.
    emit shownMonthChanged();
}

QString DateTimePickerModel::headline() const
{
    // The quotes keep the letters of "de" from being read as date fields.
    const auto pattern =
        m_locale == u"es"_s ? u"ddd d 'de' MMMM yyyy, HH:mm"_s : u"ddd, MMMM d yyyy, HH:mm"_s;
    return namesLocale().toString(m_selected, pattern);
}

QString DateTimePickerModel::monthTitle() const
{
    const auto pattern = m_locale == u"es"_s ? u"MMMM 'de' yyyy"_s : u"MMMM yyyy"_s;
    const auto title = namesLocale().toString(m_shownMonth, pattern);
    // Spanish month names start in lower case: "enero de 2025" becomes "Enero de 2025".
    return title.left(1).toUpper() + title.mid(1);
}

bool DateTimePickerModel::canShowPrevious() const
{
    // The shown month is held as its first day, so a later day than the range's first means the
    // month before still has an allowed day. With a range from 10 March, 1 April passes and 1
    // March does not.
    return m_shownMonth > m_first.date();
}

bool DateTimePickerModel::canShowNext() const
{
    return m_shownMonth.addMonths(1) <= m_last.date();
}

QStringList DateTimePickerModel::weekdayNames() const
{
    QStringList names;
    const auto locale = namesLocale();
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        names << locale.standaloneDayName(day, QLocale::NarrowFormat).toUpper();
    return names;
}

QVariantList DateTimePickerModel::cells() const
{
    QVariantList cells;
    const auto today = QDate::currentDate();
    // Monday is 1, so a month starting on a Wednesday (3) goes back two days. At most 6 leading
    // days and 31 of the month make 37, which the 42 cells hold.
    const auto gridStart = m_shownMonth.addDays(Qt::Monday - m_shownMonth.dayOfWeek());
    for (int index = 0; index < gridDays; ++index) {
        const auto date = gridStart.addDays(index);
        cells << QVariantMap{
            {u"day"_s, date.day()},
            {u"date"_s, date.toString(Qt::ISODate)},
            {u"inMonth"_s, date.month() == m_shownMonth.month()},
            {u"enabled"_s, date >= m_first.date() && date <= m_last.date()},
            {u"selected"_s, date == m_selected.date()},
            {u"today"_s, date == today},
        };
    }
    return cells;
}

void DateTimePickerModel::select(const QDateTime &moment)
{
    const auto held = heldInRange(moment);
    if (held == m_selected)
        return;
    const bool dayChanged = held.date() != m_selected.date();
    m_selected = held;
    emit selectedChanged();
    emit headlineChanged();
    // Cells carry no time of day, so a new hour or minute on the same day need not rebuild the
    // grid.
    if (dayChanged)
        emit cellsChanged();
}

void DateTimePickerModel::showMonthOf(const QDate &date)
{
    m_shownMonth = QDate(date.year(), date.month(), 1);
    emit shownMonthChanged();
    emit cellsChanged();
}

QDateTime DateTimePickerModel::heldInRange(const QDateTime &moment) const
{
    // A choice on the clock has no seconds, so the first minute of the range
    // is reached as the range's first moment itself.
    if (moment < m_first)
        return m_first;
    if (moment > m_last)
        return m_last;
    return moment;
}

QLocale DateTimePickerModel::namesLocale() const
{
    return m_locale == u"es"_s ? QLocale(QLocale::Spanish, QLocale::Spain)
                               : QLocale(QLocale::English, QLocale::UnitedStates);
}
