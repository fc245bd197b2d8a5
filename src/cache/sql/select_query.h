#pragma once

#include "cache/sql/column.h"
#include "cache/sql/sql_expression.h"
#include "cache/sql/sql_statement.h"
#include "cache/sql/table_info.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// A select over one table and its joins, built from the schema's tables and
// columns. By default it reads every column of every table, each under
// "table.column" (the table's alias name when it has one), so the typed
// tables' map(row, aliasedName) and mapRows read the result. Limits and
// offsets are bound like every other value.
class SelectQuery {
public:
    enum class Order { ascending, descending };
    enum class Aggregate { max, min, count, sum };

    explicit SelectQuery(const TableInfo &table);

    SelectQuery &innerJoin(const TableInfo &table, const SqlExpression &on);
    SelectQuery &leftOuterJoin(const TableInfo &table, const SqlExpression &on);
    // Conditions given one after the other must all hold.
    SelectQuery &where(const SqlExpression &condition);
    SelectQuery &orderBy(const Column &column, Order order = Order::ascending);
    SelectQuery &groupBy(const Column &column);
    SelectQuery &limit(qint64 count, qint64 offset = 0);
    SelectQuery &distinct();

    // Reads only the columns and aggregates added here instead of every column.
    // A column keeps its "table.column" key; an aggregate is read under `key`.
    SelectQuery &addColumn(const Column &column);
    SelectQuery &addAggregate(Aggregate aggregate, const Column &column, const QString &key);
    // Reads only the first `characters` characters of a text column, under its
    // own key, where the query reads every column: what a list shows of a
    // long text, without the rest crossing from the database.
    SelectQuery &readPrefix(const Column &column, qint64 characters);

    SqlStatement statement() const;
    // The SQL names of the tables the query reads: a live query re-runs on their changes.
    QSet<QString> readTables() const;

private:
    struct Join {
        QString kind;
        TableInfo table;
        SqlExpression on;
    };
    struct Ordering {
        Column column;
        Order order;
    };

    QString resultColumns() const;
    QString resultColumnsOf(const TableInfo &table) const;

    TableInfo m_table;
    QList<Join> m_joins;
    QList<SqlExpression> m_conditions;
    QList<Ordering> m_orderings;
    QList<Column> m_groupBy;
    QStringList m_selected;
    // The prefix length of each column read by its start, by qualified name.
    QHash<QString, qint64> m_prefixes;
    std::optional<std::pair<qint64, qint64>> m_limit;
    bool m_distinct = false;
};
