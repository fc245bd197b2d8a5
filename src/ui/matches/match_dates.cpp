/*
 * Writes match dates for display. The functions ending in "In" take the language and do the work,
 * while cardDate() and upcomingDate() call them with the current language of the translations.
 * Both first convert to local time and take day and month names from a QLocale, but build hour and
 * minute apart from it. No state is kept between calls.
 */
#include "ui/matches/match_dates.h"

#include "i18n/translation_provider.h"

#include <QLocale>

namespace {

QLocale localeOf(AppLocale locale)
{
    return locale == AppLocale::es ? QLocale(QLocale::Spanish, QLocale::Spain)
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
}

// "hh:mm a": the hour 01 to 12 and the language's day-half marker.
QString twelveHourTime(const QTime &time, AppLocale locale)
{
    // The remainder is 0 at midnight and at noon, which a twelve-hour clock writes as 12: hour 0
    // gives "12:05 AM", hour 12 "12:05 PM" and hour 14 "02:05 PM".
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const bool morning = time.hour() < 12;
    const QString marker = locale == AppLocale::es
                               ? (morning ? QStringLiteral("a. m.") : QStringLiteral("p. m."))
                               : (morning ? QStringLiteral("AM") : QStringLiteral("PM"));
    return QStringLiteral("%1:%2 %3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(marker);
}

} // namespace

MatchDates *MatchDates::create(QQmlEngine *, QJSEngine *)
{
    return new MatchDates;
}

QString MatchDates::cardDateIn(const QDateTime &date, AppLocale locale)
{
    // Converted before the day is read, since the day itself can move: 23:30 UTC on 5 January is
    // 00:30 on 6 January one hour further east.
    const QDateTime local = date.toLocalTime();
    return localeOf(locale).toString(local.date(), QStringLiteral("dddd, d MMMM yyyy")) +
           QStringLiteral(" - ") + twelveHourTime(local.time(), locale);
}

QString MatchDates::upcomingDateIn(const QDateTime &date, AppLocale locale)
{
    const QDateTime local = date.toLocalTime();
    return localeOf(locale).toString(local.date(), QStringLiteral("ddd, d MMM")) + QStringLiteral(" · ") +
           local.time().toString(QStringLiteral("HH:mm"));
}

QString MatchDates::cardDate(const QDateTime &date)
{
    return cardDateIn(date, TranslationProvider::instance().appLocale());
}

QString MatchDates::upcomingDate(const QDateTime &date)
{
    return upcomingDateIn(date, TranslationProvider::instance().appLocale());
}

bool MatchDates::isAhead(const QDateTime &date)
{
    // QDateTime compares moments, so a UTC date needs no conversion here; a date equal to now is
    // not ahead.
    return date > QDateTime::currentDateTime();
}
