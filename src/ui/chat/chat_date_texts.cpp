/*
 * Formats chat moments as day headers, list times and bubble times. Moments are converted to local
 * time before their date or time is read. The entry points without a today or language argument
 * take them from the clock and the translation provider, then call the full forms.
 */
#include "ui/chat/chat_date_texts.h"

#include "i18n/translation_provider.h"

#include <QJsonValue>

#include <QLocale>

namespace {

bool isSpanish(const QString &language)
{
    return language.startsWith(QLatin1String("es"));
}

// Just two locales are used: "es" and "es_MX" both give Spanish as in Spain, and any code that
// does not start with "es" gives United States English.
QLocale localeOf(const QString &language)
{
    return isSpanish(language) ? QLocale(QLocale::Spanish, QLocale::Spain)
                               : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString currentLanguage()
{
    return TranslationProvider::instance().languageCode();
}

} // namespace

// With today 1 March 2026, 28 February is yesterday, while 27 February and 2 March are both other:
// a future date gets no form of its own.
ChatDateTexts::Day ChatDateTexts::dayOf(const QDate &date, const QDate &today)
{
    if (date == today)
        return Day::today;
    if (date == today.addDays(-1))
        return Day::yesterday;
    return Day::other;
}

QString ChatDateTexts::longDate(const QDate &date, const QString &language)
{
    // The quotes keep 'de' literal; without them its d would be replaced by the day number.
    const QString pattern =
        isSpanish(language) ? QStringLiteral("d 'de' MMMM 'de' yyyy") : QStringLiteral("MMMM d, yyyy");
    return localeOf(language).toString(date, pattern);
}

QString ChatDateTexts::dayHeader(const QDateTime &moment, const QDate &today, const QString &language)
{
    const QDate date = moment.toLocalTime().date();
    switch (dayOf(date, today)) {
    case Day::today:
        return TranslationProvider::instance().text(QStringLiteral("CHAT.TODAY"));
    case Day::yesterday:
        return TranslationProvider::instance().text(QStringLiteral("CHAT.YESTERDAY"));
    case Day::other:
        break;
    }
    return longDate(date, language);
}

QString ChatDateTexts::listTime(const QDateTime &moment, const QDate &today, const QString &language)
{
    const QDateTime local = moment.toLocalTime();
    // The calendar day decides, not the age: at 00:10 a message from 23:55 already shows its date.
    if (local.date() == today)
        return localeOf(language).toString(local.time(), QLocale::ShortFormat);
    return local.toString(QStringLiteral("dd/MM"));
}

QString ChatDateTexts::bubbleTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString ChatDateTexts::dayHeader(const QDateTime &moment)
{
    return dayHeader(moment, QDate::currentDate(), currentLanguage());
}

QString ChatDateTexts::listTimeOf(const QVariant &date)
{
    QDateTime moment;
    // QJsonValue reports integer and floating-point variants alike as isDouble, so milliseconds
    // take one branch whichever number type holds them. A value that is neither number nor text
    // leaves the moment invalid, as does text that does not parse.
    const QJsonValue value = QJsonValue::fromVariant(date);
    if (value.isDouble())
        moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toDouble()));
    else if (value.isString())
        moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return {};
    return listTime(moment, QDate::currentDate(), currentLanguage());
}
