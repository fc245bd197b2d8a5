/*
 * Forwards the language choice of views to the shared LocaleSettings, mapping a code to one of two
 * locales.
 */
#include "ui/components/locale_chooser.h"

#include "i18n/locale_settings.h"

LocaleChooser *LocaleChooser::create(QQmlEngine *, QJSEngine *)
{
    return new LocaleChooser;
}

void LocaleChooser::useDeviceLocale()
{
    LocaleSettings::instance().useDeviceLocale();
}

void LocaleChooser::setLocale(const QString &languageCode)
{
    LocaleSettings::instance().setLocale(languageCode == u"es" ? AppLocale::es : AppLocale::en);
}
