#pragma once

#include "cache/records/record_fields.h"
#include "cache/sql/column.h"
#include "cache/sql/column_values.h"
#include "cache/sql/printed_form.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/storage_rules.h"
#include "cache/sql/value_serializer.h"
#include "models/enumerations.h"
#include "models/platform_catalogue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <type_traits>

// What the rows, partial updates and tables derive from their field lists
// (see record_fields.h): the columns and their stored values, the row reader,
// and the printed and JSON forms.
namespace RecordFields {

// The column kind of a field type: text, integer, boolean, date-time,
// enumeration (stored as its position) and the two lists.
template <typename T> constexpr ColumnKind kindOf()
{
    if constexpr (isNullable<T>)
        return kindOf<typename T::value_type>();
    else if constexpr (std::is_same_v<T, QString>)
        return ColumnKind::text;
    else if constexpr (std::is_same_v<T, qint64>)
        return ColumnKind::integer;
    else if constexpr (std::is_same_v<T, bool>)
        return ColumnKind::boolean;
    else if constexpr (std::is_same_v<T, Moment>)
        return ColumnKind::dateTime;
    else if constexpr (std::is_enum_v<T>)
        return ColumnKind::enumeration;
    else if constexpr (std::is_same_v<T, QStringList>)
        return ColumnKind::textList;
    else if constexpr (std::is_same_v<T, QList<PlatformId>>)
        return ColumnKind::platformList;
    else
        static_assert(sizeof(T) == 0, "no column kind for this field type");
}

template <typename T> Column columnOf(const Field &field)
{
    const ColumnOptions &options = field.options;
    return Column(field.columnName, field.name, kindOf<T>(), isNullable<T>,
                  options.defaultsToNow ? Column::currentTimeDefault()
                                        : QString::fromLatin1(options.defaultSql),
                  QString::fromLatin1(options.constraint));
}

// The table's columns, in the list's order.
template <typename Row> QList<Column> columns()
{
    QList<Column> list;
    Row row;
    Row::forEachField(row, [&]<typename T>(const Field &field, const T &) { list << columnOf<T>(field); });
    return list;
}

// Every column of the row with its stored value; a NULL column whose field is none is left out.
template <typename Row> ColumnValues rowColumns(const Row &row)
{
    ColumnValues columns;
    Row::forEachField(row, [&]<typename T>(const Field &field, const T &value) {
        if constexpr (isNullable<T>) {
            if (!value)
                return;
        }
        columns.append({field.columnName, StorageRules::stored(value)});
    });
    return columns;
}

// Every present slot of the partial update with its stored value, "rowid" last.
template <typename Companion> ColumnValues companionColumns(const Companion &record)
{
    ColumnValues columns;
    Companion::forEachField(record, [&](const Field &field, const auto &slot) {
        if (slot.present())
            columns.append({field.columnName, StorageRules::stored(slot.value())});
    });
    if (record.rowid.present())
        columns.append({QStringLiteral("rowid"), record.rowid.value()});
    return columns;
}

template <typename T> T read(const ResultRow &row, const char *column)
{
    if constexpr (std::is_same_v<T, QString>)
        return StorageRules::readText(row, column);
    else if constexpr (std::is_same_v<T, std::optional<QString>>)
        return StorageRules::readOptionalText(row, column);
    else if constexpr (std::is_same_v<T, qint64>)
        return StorageRules::readInteger(row, column);
    else if constexpr (std::is_same_v<T, bool>)
        return StorageRules::readBoolean(row, column);
    else if constexpr (std::is_same_v<T, Moment>)
        return StorageRules::readDateTime(row, column);
    else if constexpr (std::is_same_v<T, std::optional<Moment>>)
        return StorageRules::readOptionalDateTime(row, column);
    else if constexpr (std::is_enum_v<T>)
        return StorageRules::readEnumeration<T>(row, column);
    else if constexpr (std::is_same_v<T, QStringList>)
        return StorageRules::readTextList(row, column);
    else if constexpr (std::is_same_v<T, QList<PlatformId>>)
        return StorageRules::readPlatformList(row, column);
    else
        static_assert(sizeof(T) == 0, "no column reading for this field type");
}

// The row read from one row of a select's result, column by column in the
// list's order (the order ResultRow looks its columns up fastest in).
template <typename Row> Row readRow(const ResultRow &row)
{
    Row result;
    Row::forEachField(
        result, [&]<typename T>(const Field &field, T &member) { member = read<T>(row, field.column); });
    return result;
}

// Every row of a SelectQuery result, read under the table's (alias) name.
template <typename Table> auto readRows(const Table &table, const QueryResult &result)
{
    QList<typename Table::Row> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << table.map(ResultRow(result, index, table.aliasedName()));
    return rows;
}

// An enumeration as its position; the platforms as their games-database ids.
template <typename T> QJsonValue jsonOf(const T &value, const ValueSerializer &serializer)
{
    if constexpr (std::is_enum_v<T>) {
        return serializer.toJson(qint64(EnumInfo::position(value)));
    } else if constexpr (std::is_same_v<T, QList<PlatformId>>) {
        QJsonArray ids;
        for (PlatformId platform : value)
            ids.append(PlatformCatalogue::rawgId(platform));
        return ids;
    } else {
        return serializer.toJson(value);
    }
}

// Every field under its field name, a none field as null.
template <typename Row> QJsonObject rowJson(const Row &row, const ValueSerializer &serializer)
{
    QJsonObject json;
    Row::forEachField(row, [&](const Field &field, const auto &value) {
        json.insert(field.name, jsonOf(value, serializer));
    });
    return json;
}

template <typename T> T fromJson(const QJsonObject &json, const QString &key)
{
    const ValueSerializer &serializer = ValueSerializer::defaultSerializer();
    if constexpr (std::is_enum_v<T>)
        return PositionConverter<T>::fromSql(serializer.fromJson<qint64>(json.value(key)));
    else
        return serializer.fromJson<T>(json.value(key));
}

// A row from its JSON form, read through the default serializer.
template <typename Row> Row rowFromJson(const QJsonObject &json)
{
    Row row;
    Row::forEachField(
        row, [&]<typename T>(const Field &field, T &member) { member = fromJson<T>(json, field.name); });
    return row;
}

// "ClassName(field: value, ...)", a partial update's slots as "Value(x)" or
// "Value.absent()" and its row id last.
template <typename Record> QString printed(const QString &className, const Record &record)
{
    PrintedForm::Fields fields;
    Record::forEachField(record, [&](const Field &field, const auto &value) {
        fields.append({field.name, PrintedForm::value(value)});
    });
    if constexpr (requires { record.rowid; })
        fields.append({QStringLiteral("rowid"), PrintedForm::value(record.rowid)});
    return PrintedForm::record(className, fields);
}

template <typename Companion> size_t companionHash(const Companion &record, size_t seed)
{
    for (const auto &[column, value] : companionColumns(record))
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}

} // namespace RecordFields
