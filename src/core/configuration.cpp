/*
 * Holds the process-wide settings map and guards it with a read-write lock. load reads the file
 * and hands its text to loadFromText, which builds and checks a separate map before swapping it
 * in. Readers take the shared lock and return copies. Before the first load value throws, while
 * valueOr and contains answer as for an empty map.
 */
#include "core/configuration.h"

#include "core/address_policy.h"
#include "core/failures.h"

#include <QFile>

Configuration &Configuration::instance()
{
    // Built on first use; C++ guarantees that concurrent first calls construct it once.
    static Configuration configuration;
    return configuration;
}

void Configuration::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Configuration asset %1 cannot be read: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    // Only blank text is refused; a file of nothing but comments loads as an empty map.
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("Configuration asset %1 is empty").arg(path));
    loadFromText(text);
}

namespace {

// The addresses that carry the session token, passwords, the LAN setup key, the
// games database's key or error reports.
const QStringList secretCarryingAddresses{QStringLiteral("API_URL"),      QStringLiteral("SOCKETS_URL"),
                                          QStringLiteral("LIVEKIT_URL"),  QStringLiteral("NETBIRD_URL"),
                                          QStringLiteral("RAWG_API_URL"), QStringLiteral("SENTRY_DSN")};

} // namespace

static QString unquoted(const QString &value)
{
    // Without the size test a lone quote would count as its own partner and vanish. Just one pair
    // is removed, and mixed quotes stay.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

void Configuration::loadFromText(const QString &text)
{
    QHash<QString, QString> values;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // A "#" counts only at the start of a line: "KEY=a # b" gives "a # b".
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // Splitting at the first "=" keeps later ones: "A=b=c" gives "b=c". Trimming comes before
        // unquoting, so spaces inside quotes survive. A repeated key keeps its last value.
        values.insert(line.left(equals).trimmed(), unquoted(line.mid(equals + 1).trimmed()));
    }
    for (const QString &key : secretCarryingAddresses) {
        const auto found = values.find(key);
        // A missing address is no error here; value reports it when the key is read.
        if (found == values.end())
            continue;
        const auto userName = key == QLatin1String("SENTRY_DSN") ? AddressPolicy::UserName::allowed
                                                                 : AddressPolicy::UserName::refused;
        *found = AddressPolicy::checkedAddress(key, *found, userName);
    }
    // Locked only after every check has passed, so a throw above leaves the old map whole and
    // readers never see a half-filled one.
    QWriteLocker lock(&m_lock);
    m_values = std::move(values);
    m_loaded = true;
}

QString Configuration::value(const QString &key) const
{
    QReadLocker lock(&m_lock);
    if (!m_loaded)
        throw StateError(QStringLiteral("Configuration is not loaded; cannot read \"%1\"").arg(key));
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        throw Exception(QStringLiteral("Configuration key \"%1\" is missing").arg(key));
    return *it;
}

QString Configuration::valueOr(const QString &key, const QString &fallback) const
{
    QReadLocker lock(&m_lock);
    // The fallback covers an absent key only; a key with an empty value returns the empty string.
    return m_values.value(key, fallback);
}

bool Configuration::contains(const QString &key) const
{
    QReadLocker lock(&m_lock);
    return m_values.contains(key);
}

QStringList Configuration::keys() const
{
    QReadLocker lock(&m_lock);
    return m_values.keys();
}

bool Configuration::isLoaded() const
{
    QReadLocker lock(&m_lock);
    return m_loaded;
}
