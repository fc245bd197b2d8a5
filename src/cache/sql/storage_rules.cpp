/*
 * Converts between C++ values and the plain values a SQLite column holds: stored makes what is
 * bound, and the read functions turn a column back. The reading rules are written once, as
 * templates over the row type, and the public overloads choose SqlRow with a QString key or
 * ResultRow with a column name. A required column that holds NULL throws TypeError, while an
 * optional one reads as nullopt.
 */
#include "cache/sql/storage_rules.h"

#include "core/failures.h"

namespace {

// The two overloads let requireValue name the column in its message for either row type.
QString keyOf(const SqlRow &, const QString &key)
{
    return key;
}

QString keyOf(const ResultRow &row, const char *column)
{
    return row.key(column);
}

template <typename Row, typename Key> void requireValue(const QVariant &value, const Row &row, const Key &key)
{
    if (value.isNull())
        throw TypeError(
            QStringLiteral("Null check operator used on a null value: the column \"%1\" is NOT NULL")
                .arg(keyOf(row, key)));
}

template <typename Row, typename Key> QString text(const Row &row, const Key &key)
{
    // The reference fits both a value returned by reference and a temporary, whose life it extends
    // to the end of the function.
    const auto &value = row.value(key);
    requireValue(value, row, key);
    return value.toString();
}

template <typename Row, typename Key> std::optional<QString> optionalText(const Row &row, const Key &key)
{
    const auto &value = row.value(key);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

template <typename Row, typename Key> qint64 integer(const Row &row, const Key &key)
{
    const auto &value = row.value(key);
    requireValue(value, row, key);
    return value.toLongLong();
}

template <typename Row, typename Key> Moment dateTime(const Row &row, const Key &key)
{
    return Moment::fromSecondsSinceEpoch(integer(row, key), false);
}

template <typename Row, typename Key> std::optional<Moment> optionalDateTime(const Row &row, const Key &key)
{
    // NULL has to be sorted out first, because dateTime reads through integer, which throws on it.
    if (row.value(key).isNull())
        return std::nullopt;
    return dateTime(row, key);
}

} // namespace

namespace StorageRules {

QVariant stored(const QString &text)
{
    return text;
}

QVariant stored(qint64 integer)
{
    return integer;
}

QVariant stored(bool boolean)
{
    // Stored as the integer 1 or 0. readBoolean takes each number other than 0 as true, so a 2 in
    // the column reads as true as well.
    return qint64(boolean ? 1 : 0);
}

QVariant stored(const Moment &moment)
{
    // The unit must stay the same as in dateTime, which reads the number back as seconds.
    return moment.secondsSinceEpoch();
}

QVariant stored(const QStringList &list)
{
    return StringListConverter::toSql(list);
}

QVariant stored(const QList<PlatformId> &platforms)
{
    return PlatformListConverter::toSql(platforms);
}

QString readText(const SqlRow &row, const QString &key)
{
    return text(row, key);
}

std::optional<QString> readOptionalText(const SqlRow &row, const QString &key)
{
    return optionalText(row, key);
}

qint64 readInteger(const SqlRow &row, const QString &key)
{
    return integer(row, key);
}

bool readBoolean(const SqlRow &row, const QString &key)
{
    return integer(row, key) != 0;
}

Moment readDateTime(const SqlRow &row, const QString &key)
{
    return dateTime(row, key);
}

std::optional<Moment> readOptionalDateTime(const SqlRow &row, const QString &key)
{
    return optionalDateTime(row, key);
}

QStringList readTextList(const SqlRow &row, const QString &key)
{
    // text throws on NULL before the converter is called, so a list column needs a stored text
    // even for an empty list.
    return StringListConverter::fromSql(text(row, key));
}

QList<PlatformId> readPlatformList(const SqlRow &row, const QString &key)
{
    return PlatformListConverter::fromSql(text(row, key));
}

QString readText(const ResultRow &row, const char *column)
{
    return text(row, column);
}

std::optional<QString> readOptionalText(const ResultRow &row, const char *column)
{
    return optionalText(row, column);
}

qint64 readInteger(const ResultRow &row, const char *column)
{
    return integer(row, column);
}

bool readBoolean(const ResultRow &row, const char *column)
{
    return integer(row, column) != 0;
}

Moment readDateTime(const ResultRow &row, const char *column)
{
    return dateTime(row, column);
}

std::optional<Moment> readOptionalDateTime(const ResultRow &row, const char *column)
{
    return optionalDateTime(row, column);
}

QStringList readTextList(const ResultRow &row, const char *column)
{
    return StringListConverter::fromSql(text(row, column));
}

QList<PlatformId> readPlatformList(const ResultRow &row, const char *column)
{
    return PlatformListConverter::fromSql(text(row, column));
}

} // namespace StorageRules
