#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

class Translations;

// The supported languages, in this order; `en` is the base language.
enum class AppLocale { en, es };

QString languageCode(AppLocale locale);
// "AppLocale." followed by the value's name.
QString appLocaleName(AppLocale locale);

// Whether the language's tables can be turned into a tree right now. English is
// always loaded; Spanish once the first asynchronous build has loaded it.
bool translationsLoaded(AppLocale locale);
// Builds the language's tree, first completing the load of its tables.
QCoro::Task<std::unique_ptr<Translations>> buildTranslations(AppLocale locale);
// Builds the tree at once; throws StateError when the tables are not loaded yet.
std::unique_ptr<Translations> buildTranslationsSync(AppLocale locale);
