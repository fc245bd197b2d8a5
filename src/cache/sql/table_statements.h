#pragma once

#include "cache/sql/column_values.h"
#include "cache/sql/sql_expression.h"
#include "cache/sql/sql_statement.h"
#include "cache/sql/table_info.h"

#include <optional>

// The write statements over the stored forms of a record's present columns.
namespace TableStatements {

// INSERT INTO "t" ("a", "b") VALUES (?, ?) ON CONFLICT("id") DO UPDATE SET "a" = ?, "b" = ?
// A column named in `neverLowered` keeps the greater of its stored and new value
// on conflict ("a" = MAX(...)), for values that only ever move forward.
SqlStatement upsert(const TableInfo &table, const ColumnValues &present,
                    const QStringList &neverLowered = {});
SqlStatement insert(const TableInfo &table, const ColumnValues &present);
// UPDATE "t" SET "a" = ? [WHERE ...]; `present` must not be empty.
SqlStatement update(const TableInfo &table, const ColumnValues &present,
                    const std::optional<SqlExpression> &where);
// DELETE FROM "t" [WHERE ...]
SqlStatement remove(const TableInfo &table, const std::optional<SqlExpression> &where);

} // namespace TableStatements
