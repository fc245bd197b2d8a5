#pragma once

#include "cache/sql/value.h"

#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

// Each cached entity lists its fields once, in column order, in its
// `…_fields.h`: a macro that takes two macros, one for the fields an insert
// must give (NOT NULL without a default) and one for the others.
//
//   #define CHAT_MESSAGE_FIELDS(REQUIRED, OPTIONAL)
//       REQUIRED(id, QString, "id")
//       REQUIRED(creator, QString, "creator", .constraint = "REFERENCES user (id)")
//       OPTIONAL(updatedAt, std::optional<Moment>, "updated_at")
//       OPTIONAL(pending, bool, "pending", .defaultSql = "0")
//
// Each entry names the member, its row type (std::optional for a NULL column),
// the column, and the column's ColumnOptions. The member's name is the field
// name of the printed and JSON forms (a trailing "_", as in `private_`, dropped);
// the type decides the column's SQL type (see record_forms.h). The row
// (`…Data`), the partial update (`…Companion`) and its `insert`, the table's
// columns, the row reader and the printed and JSON forms are all expanded from
// that list. A type must hold no comma.
namespace RecordFields {

// What a column declares beyond its name, type and NULL-ness.
struct ColumnOptions {
    // The default as written after " DEFAULT ".
    const char *defaultSql = nullptr;
    // The default is the moment of the insert (Column::currentTimeDefault()).
    bool defaultsToNow = false;
    const char *constraint = nullptr;

    constexpr bool hasDefault() const { return defaultSql != nullptr || defaultsToNow; }
};

template <typename T> struct IsOptional : std::false_type {
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {
};
// A field of type std::optional is a NULL column.
template <typename T> inline constexpr bool isNullable = IsOptional<T>::value;

// One entry of the list, as a record's forEachField hands it over with the
// record's member.
struct Field {
    // The field name of the printed and JSON forms and of integrity reports.
    QString name;
    // The SQL name, as a QString and as the row reader takes it.
    QString columnName;
    const char *column;
    ColumnOptions options;
};

inline Field field(QString member, QString columnName, const char *column, ColumnOptions options)
{
    if (member.endsWith(QLatin1Char('_')))
        member.chop(1);
    return Field{std::move(member), std::move(columnName), column, options};
}

} // namespace RecordFields

// The expansions of an entity's list. Each takes an entry's arguments.
#define QUORVANE_NO_FIELD(...)
// `Type member{};`, a member of the row.
#define QUORVANE_ROW_FIELD(member, Type, column, ...) Type member{};
// `Value<Type> member{};`, a slot of the partial update.
#define QUORVANE_COMPANION_FIELD(member, Type, column, ...) Value<Type> member{};
#define QUORVANE_REQUIRED_PARAMETER(member, Type, column, ...) Type member,
#define QUORVANE_OPTIONAL_PARAMETER(member, Type, column, ...) Value<Type> member = {},
#define QUORVANE_MOVE_FIELD(member, Type, column, ...) .member = std::move(member),
#define QUORVANE_FIELD_ENTRY(member, column, ...)                                                            \
    RecordFields::field(QStringLiteral(#member), QStringLiteral(column), column,                             \
                        RecordFields::ColumnOptions{__VA_ARGS__})
#define QUORVANE_VISIT_REQUIRED(member, Type, column, ...)                                                   \
    static_assert(!RecordFields::isNullable<Type> && !RecordFields::ColumnOptions{__VA_ARGS__}.hasDefault(), \
                  #member " is NULL or has a default: list it as OPTIONAL");                                 \
    visit(QUORVANE_FIELD_ENTRY(member, column, __VA_ARGS__), record.member);
#define QUORVANE_VISIT_OPTIONAL(member, Type, column, ...)                                                   \
    static_assert(RecordFields::isNullable<Type> || RecordFields::ColumnOptions{__VA_ARGS__}.hasDefault(),   \
                  #member " is NOT NULL without a default: list it as REQUIRED");                            \
    visit(QUORVANE_FIELD_ENTRY(member, column, __VA_ARGS__), record.member);

// Inside the row and the partial update: calls `visit(field, member)` for
// every entry of FIELDS, in column order.
#define QUORVANE_FOR_EACH_FIELD(FIELDS)                                                                      \
    template <typename Self, typename Visit> static void forEachField(Self &record, Visit &&visit)           \
    {                                                                                                        \
        FIELDS(QUORVANE_VISIT_REQUIRED, QUORVANE_VISIT_OPTIONAL)                                             \
    }

// Inside the partial update: `insert` with the REQUIRED fields first, then the
// OPTIONAL ones and the row id, each absent unless given.
#define QUORVANE_COMPANION_INSERT(Companion, FIELDS)                                                         \
    static Companion insert(FIELDS(QUORVANE_REQUIRED_PARAMETER, QUORVANE_NO_FIELD)                           \
                                FIELDS(QUORVANE_NO_FIELD, QUORVANE_OPTIONAL_PARAMETER) Value<qint64>         \
                                    rowid = {})                                                              \
    {                                                                                                        \
        return Companion{FIELDS(QUORVANE_MOVE_FIELD, QUORVANE_MOVE_FIELD).rowid = std::move(rowid)};         \
    }
