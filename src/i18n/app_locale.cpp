#include "i18n/app_locale.h"

#include "core/failures.h"
#include "i18n/translations_es.h"

#include <QCoroTimer>
#include <chrono>

namespace {

bool spanishLoaded = false;

// The Spanish texts are compiled in. Loading them takes one turn of the event
// loop, so that building the Spanish tree is always asynchronous, as the
// selection of a language promises, with English served until it completes.
QCoro::Task<> loadSpanishTables()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    spanishLoaded = true;
}

} // namespace

QString languageCode(AppLocale locale)
{
    return locale == AppLocale::es ? QStringLiteral("es") : QStringLiteral("en");
}

QString appLocaleName(AppLocale locale)
{
    return QStringLiteral("AppLocale.") + languageCode(locale);
}

bool translationsLoaded(AppLocale locale)
{
    return locale == AppLocale::en || spanishLoaded;
}

QCoro::Task<std::unique_ptr<Translations>> buildTranslations(AppLocale locale)
{
    if (locale == AppLocale::es)
        co_await loadSpanishTables();
    co_return buildTranslationsSync(locale);
}

std::unique_ptr<Translations> buildTranslationsSync(AppLocale locale)
{
    if (locale == AppLocale::en)
        return std::make_unique<Translations>();
    if (!spanishLoaded)
        throw StateError(QStringLiteral("the Spanish tables are not loaded yet"));
    return std::make_unique<TranslationsEs>();
}
