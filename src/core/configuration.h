#pragma once

#include <QHash>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

// The key=value configuration asset ("assets/.env.prod"), loaded once at
// start-up into one process-wide map. Each value is read where it is used.
class Configuration {
public:
    static Configuration &instance();

    // Replaces the map with the asset's lines. A missing or empty file fails.
    void load(const QString &path);
    // Replaces the map with the lines of a text: "KEY=value", "#" comments and
    // blank lines; a value in matching quotes loses them. An address that
    // carries secrets (API_URL, SOCKETS_URL, LIVEKIT_URL, NETBIRD_URL,
    // RAWG_API_URL, SENTRY_DSN) must pass AddressPolicy::checkedAddress and
    // is kept as written back there, so every user of it (the room page too)
    // gets the address exactly as checked; any other fails naming the key,
    // and the map stays as it was.
    void loadFromText(const QString &text);
    // The value of a key; a key the asset lacks throws an error naming it.
    QString value(const QString &key) const;
    QString valueOr(const QString &key, const QString &fallback) const;
    bool contains(const QString &key) const;
    // Every key of the map, in no particular order.
    QStringList keys() const;
    bool isLoaded() const;

private:
    Configuration() = default;
    mutable QReadWriteLock m_lock;
    QHash<QString, QString> m_values;
    bool m_loaded = false;
};
