#pragma once

#include "cache/sql/platform_list_converter.h"
#include "cache/sql/position_converter.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/string_list_converter.h"
#include "core/moment.h"

#include <QStringList>
#include <QVariant>
#include <optional>
#include <type_traits>

// How row values become stored values and back: text as text, integers as
// integers, booleans as 1/0 (any non-zero reads true), date-times as whole
// seconds since the epoch (read back as local time), enumerations as
// positions, lists through their converters. A NOT NULL column that holds
// NULL fails the read with TypeError.
namespace StorageRules {

QVariant stored(const QString &text);
QVariant stored(qint64 integer);
QVariant stored(bool boolean);
QVariant stored(const Moment &moment);
QVariant stored(const QStringList &list);
QVariant stored(const QList<PlatformId> &platforms);

template <typename E>
requires std::is_enum_v<E> QVariant stored(E value)
{
    return PositionConverter<E>::toSql(value);
}

template <typename T> QVariant stored(const std::optional<T> &value)
{
    return value ? stored(*value) : QVariant();
}

QString readText(const SqlRow &row, const QString &key);
std::optional<QString> readOptionalText(const SqlRow &row, const QString &key);
qint64 readInteger(const SqlRow &row, const QString &key);
bool readBoolean(const SqlRow &row, const QString &key);
Moment readDateTime(const SqlRow &row, const QString &key);
std::optional<Moment> readOptionalDateTime(const SqlRow &row, const QString &key);
QStringList readTextList(const SqlRow &row, const QString &key);
QList<PlatformId> readPlatformList(const SqlRow &row, const QString &key);

template <typename E> E readEnumeration(const SqlRow &row, const QString &key)
{
    return PositionConverter<E>::fromSql(readInteger(row, key));
}

// The same readings of a typed table's column in a result row.
QString readText(const ResultRow &row, const char *column);
std::optional<QString> readOptionalText(const ResultRow &row, const char *column);
qint64 readInteger(const ResultRow &row, const char *column);
bool readBoolean(const ResultRow &row, const char *column);
Moment readDateTime(const ResultRow &row, const char *column);
std::optional<Moment> readOptionalDateTime(const ResultRow &row, const char *column);
QStringList readTextList(const ResultRow &row, const char *column);
QList<PlatformId> readPlatformList(const ResultRow &row, const char *column);

template <typename E> E readEnumeration(const ResultRow &row, const char *column)
{
    return PositionConverter<E>::fromSql(readInteger(row, column));
}

} // namespace StorageRules
