#pragma once

#include "i18n/app_locale.h"
#include "i18n/locale_tag.h"

#include <QList>
#include <QLocale>
#include <QStringList>

// The supported languages and how a desktop locale maps onto them.
class AppLocaleUtils {
public:
    static const AppLocaleUtils &instance();

    AppLocale baseLocale() const { return AppLocale::en; }
    // `en`, then `es`.
    const QList<AppLocale> &locales() const;
    // The supported languages as the toolkit's locale values, by language only.
    QList<QLocale> supportedLocales() const;

    // Same language with no script and no country wins; else the one language
    // with that code; else the first language whose (absent) country matches;
    // else the base language.
    AppLocale match(const LocaleTag &tag) const;
    // A tag that does not parse gives the base language.
    AppLocale parse(const QString &tag) const;
    // The first preferred tag decides; an empty list gives the base language.
    AppLocale findDeviceLocale(const QStringList &preferredTags) const;
};
