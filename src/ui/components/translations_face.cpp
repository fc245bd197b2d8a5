/*
 * Hands QML the process-wide translation provider through an object that stores no texts or
 * language itself.
 */
#include "ui/components/translations_face.h"

#include "i18n/translation_provider.h"

TranslationsFace::TranslationsFace(QObject *parent)
    : QObject(parent)
{
    // One signal notifies both locale and revision, so bindings that read either are evaluated
    // again when the provider's translations change.
    connect(&TranslationProvider::instance(), &TranslationProvider::translationsChanged, this,
            &TranslationsFace::translationsChanged);
}

TranslationsFace *TranslationsFace::create(QQmlEngine *, QJSEngine *)
{
    return new TranslationsFace;
}

QString TranslationsFace::locale() const
{
    return TranslationProvider::instance().languageCode();
}

int TranslationsFace::revision() const
{
    return TranslationProvider::instance().revision();
}

QString TranslationsFace::text(const QString &key, const QVariantMap &params) const
{
    return TranslationProvider::instance().text(key, params);
}
