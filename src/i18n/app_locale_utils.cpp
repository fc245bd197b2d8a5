/*
 * Maps locale tags onto the supported languages. Device tags pass from findDeviceLocale through
 * parse to match, and each step that cannot decide ends in the base language, so callers always
 * receive a supported value.
 */
#include "i18n/app_locale_utils.h"

#include <algorithm>

const AppLocaleUtils &AppLocaleUtils::instance()
{
    static const AppLocaleUtils utils;
    return utils;
}

const QList<AppLocale> &AppLocaleUtils::locales() const
{
    static const QList<AppLocale> supported = {AppLocale::en, AppLocale::es};
    return supported;
}

QList<QLocale> AppLocaleUtils::supportedLocales() const
{
    QList<QLocale> result;
    for (AppLocale locale : locales())
        result.append(QLocale(languageCode(locale)));
    return result;
}

AppLocale AppLocaleUtils::match(const LocaleTag &tag) const
{
    // No supported language carries a script or a country code.
    if (tag.script.isEmpty() && tag.country.isEmpty()) {
        for (AppLocale locale : locales()) {
            if (languageCode(locale) == tag.language)
                return locale;
        }
    }
    const auto sameLanguage = [&tag](AppLocale locale) { return languageCode(locale) == tag.language; };
    // A lone language match ignores script and country, so "es-MX" gives es. With no match, "fr"
    // takes the first listed language and "fr-CA" the base language.
    if (std::count_if(locales().cbegin(), locales().cend(), sameLanguage) == 1)
        return *std::find_if(locales().cbegin(), locales().cend(), sameLanguage);
    if (tag.country.isEmpty())
        return locales().first();
    return baseLocale();
}

AppLocale AppLocaleUtils::parse(const QString &tag) const
{
    const std::optional<LocaleTag> parsed = LocaleTag::parse(tag);
    return parsed ? match(*parsed) : baseLocale();
}

AppLocale AppLocaleUtils::findDeviceLocale(const QStringList &preferredTags) const
{
    // Later tags are not tried: "fr" followed by "es" gives en.
    return preferredTags.isEmpty() ? baseLocale() : parse(preferredTags.first());
}
