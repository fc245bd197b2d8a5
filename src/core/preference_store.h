#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <optional>

// Plain, non-secret preferences (the media choices) in the user's settings file.
class PreferenceStore {
public:
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    void setBool(const QString &key, bool value);
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    QSettings m_settings;
};
