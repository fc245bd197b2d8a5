/*
 * Typed access to one QSettings object, where both readers give none for an absent key and leave
 * the default to the caller.
 */
#include "core/preference_store.h"

std::optional<bool> PreferenceStore::boolValue(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The settings file keeps booleans as the words "true" and "false".
    const QString text = value.toString();
    // The match is exact: "True" or "1" gives none.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<QString> PreferenceStore::stringValue(const QString &key) const
{
    const QVariant value = m_settings.value(key);
    // Checked before converting, since an invalid variant would turn into an empty text and pass
    // for a stored one.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void PreferenceStore::setBool(const QString &key, bool value)
{
    m_settings.setValue(key, value);
}

void PreferenceStore::setString(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
}

void PreferenceStore::remove(const QString &key)
{
    m_settings.remove(key);
}
