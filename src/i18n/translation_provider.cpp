/*
 * Keeps a pointer to the current translation tree and answers key lookups from it for C++ and QML.
 * When the settings report a change, the pointer is swapped and the revision raised before the
 * signal goes out, so a binding that re-evaluates on the signal already reads the new tree.
 */
#include "i18n/translation_provider.h"

#include "core/debug_output.h"
#include "core/failures.h"
#include "i18n/i18n_log.h"
#include "i18n/locale_settings.h"
#include "i18n/translations.h"

#include <QQmlEngine>

TranslationProvider::TranslationProvider(LocaleSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_tree(&settings.currentTranslations())
{
    connect(&m_settings, &LocaleSettings::translationsChanged, this,
            &TranslationProvider::adoptCurrentTranslations);
}

TranslationProvider &TranslationProvider::instance()
{
    static TranslationProvider provider(LocaleSettings::instance());
    return provider;
}

TranslationProvider *TranslationProvider::create(QQmlEngine *, QJSEngine *)
{
    TranslationProvider *provider = &instance();
    // Without this the QML engine could claim the object and delete it, although it is a
    // function-local static.
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    return provider;
}

AppLocale TranslationProvider::appLocale() const
{
    return m_tree->locale();
}

QString TranslationProvider::languageCode() const
{
    return ::languageCode(appLocale());
}

QString TranslationProvider::text(const QString &key, const QVariantMap &params) const
{
    const std::optional<TranslationEntry> entry = (*m_tree)[key];
    if (!entry) {
        DebugOutput::write(i18nLog(), QStringLiteral("TranslationProvider: no translation key ") + key);
        return {};
    }
    // Only wrong or missing value names are caught here; another exception from the entry passes
    // on to the caller.
    try {
        return (*entry)(params);
    } catch (const ArgumentError &error) {
        DebugOutput::write(i18nLog(), QStringLiteral("TranslationProvider: ") + key + QStringLiteral(": ") +
                                          error.message());
        return {};
    }
}

void TranslationProvider::adoptCurrentTranslations()
{
    const Translations *current = &m_settings.currentTranslations();
    // The same tree again is no change, so the revision stays and no binding is re-evaluated.
    if (current == m_tree)
        return;
    m_tree = current;
    ++m_revision;
    emit translationsChanged();
}
