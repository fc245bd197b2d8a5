#pragma once

#include "cache/app_database.h"

#include <QCoroTask>
#include <QList>
#include <optional>

// The rows of one table that a filter selects (every row when unfiltered).
// A manager is an immutable value: filter() gives a new manager, the old one
// is unchanged. It refers to the database, which outlives it.
template <typename Table> class TableManager {
public:
    using Row = typename Table::Row;
    using Companion = typename Table::Companion;

    TableManager(AppDatabase &database, Table table)
        : m_database(&database)
        , m_table(std::move(table))
    {
    }

    const Table &table() const { return m_table; }
    const std::optional<SqlExpression> &condition() const { return m_filter; }

    // A manager whose filter is this one's and `condition` together.
    TableManager filter(const SqlExpression &condition) const
    {
        TableManager narrowed = *this;
        narrowed.m_filter = m_filter ? *m_filter && condition : condition;
        return narrowed;
    }

    // Deletes the selected rows and answers their number; when rows went, the
    // table is announced as changed by a deletion.
    QCoro::Task<qint64> deleteRows() const { return m_database->deleteWhere(m_table, m_filter); }

    QCoro::Task<QList<Row>> get() const { return read(m_database, m_table, query()); }

    LiveQuery *watch(QObject *parent = nullptr) const { return m_database->watch(query(), parent); }

    // The insert constructor of the table's partial-update record.
    template <typename... Args> static Companion insertRecord(Args &&...args)
    {
        return Companion::insert(std::forward<Args>(args)...);
    }

private:
    SelectQuery query() const
    {
        SelectQuery select(m_table);
        if (m_filter)
            select.where(*m_filter);
        return select;
    }

    static QCoro::Task<QList<Row>> read(AppDatabase *database, Table table, SelectQuery query)
    {
        const QueryResult result = co_await database->select(std::move(query));
        co_return table.mapRows(result);
    }

    AppDatabase *m_database;
    Table m_table;
    std::optional<SqlExpression> m_filter;
};
