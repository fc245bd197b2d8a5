/*
 * Holds the built translation trees and switches between them. Both public selectors and device
 * changes go through select, which builds a missing tree, applies the choice if it is still the
 * newest, then publishes. Language and tree are announced separately because a language can become
 * current before its tree has arrived.
 */
#include "i18n/locale_settings.h"

#include "i18n/device_locale.h"
#include "i18n/translations.h"

#include <QPointer>

LocaleSettings::LocaleSettings(QObject *parent)
    : QObject(parent)
    , m_device(new DeviceLocale(this))
{
    m_trees[AppLocale::en] = buildTranslationsSync(AppLocale::en);
    m_published = m_trees[AppLocale::en].get();
    connect(m_device, &DeviceLocale::preferredTagsChanged, this, &LocaleSettings::followDevice);
}

LocaleSettings::~LocaleSettings() = default;

LocaleSettings &LocaleSettings::instance()
{
    static LocaleSettings settings;
    return settings;
}

const Translations &LocaleSettings::currentTranslations() const
{
    const auto found = m_trees.find(m_current);
    // The constructor stores the English tree, so this fallback lookup cannot fail.
    return found != m_trees.end() ? *found->second : *m_trees.at(AppLocale::en);
}

QCoro::Task<AppLocale> LocaleSettings::useDeviceLocale()
{
    return select(utils().findDeviceLocale(DeviceLocale::preferredTags()), true);
}

QCoro::Task<AppLocale> LocaleSettings::setLocale(AppLocale locale)
{
    return select(locale, false);
}

QCoro::Task<AppLocale> LocaleSettings::select(AppLocale locale, bool follow)
{
    const quint64 selection = ++m_selections;
    // A second selection of a language already loading does not wait: it makes the language
    // current at once, and English is served meanwhile.
    if (!m_trees.contains(locale) && !m_loading.contains(locale)) {
        m_loading.insert(locale);
        // The object may be destroyed during the await; the check after it keeps the resumed
        // coroutine from touching its members.
        QPointer<LocaleSettings> self(this);
        std::unique_ptr<Translations> tree = co_await buildTranslations(locale);
        if (!self)
            co_return locale;
        m_loading.erase(locale);
        m_trees[locale] = std::move(tree);
    }
    // A newer selection made while this one was loading has the last word.
    if (selection == m_selections) {
        if (locale != m_current) {
            m_current = locale;
            emit localeChanged(locale);
        }
        m_followDevice = follow;
    }
    // Runs even for an outdated selection, since its load may have delivered the tree that the
    // current language was waiting for.
    publishTranslations();
    co_return locale;
}

void LocaleSettings::followDevice(const QStringList &preferredTags)
{
    if (!m_followDevice)
        return;
    // Finished tasks are dropped here, before the next one is added, so the list does not grow
    // with every device change.
    std::erase_if(m_following, [](const QCoro::Task<AppLocale> &task) { return task.isReady(); });
    m_following.push_back(select(utils().findDeviceLocale(preferredTags), true));
}

void LocaleSettings::publishTranslations()
{
    const Translations *current = &currentTranslations();
    if (current == m_published)
        return;
    m_published = current;
    emit translationsChanged();
}

const Translations &t()
{
    return LocaleSettings::instance().currentTranslations();
}
