#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

// One result row: the value of each result column under the column's name
// (joined selects name them "table.column"). A missing key and a null value
// both mean NULL.
using SqlRow = QVariantHash;

// The rows of one select, with the result columns' names in select order.
class QueryResult {
public:
    QueryResult() = default;
    QueryResult(QStringList columns, QList<QVariantList> values);
    // The result of that one row, its keys as the columns.
    static QueryResult ofRow(const SqlRow &row);

    const QStringList &columns() const { return m_columns; }
    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    SqlRow row(qsizetype index) const;
    // A row's values in the order of columns().
    const QVariantList &values(qsizetype index) const { return m_values.at(index); }
    QList<SqlRow> rows() const;
    // The first column of the first row: the answer of a count or a pragma.
    QVariant scalar() const;

    bool operator==(const QueryResult &) const = default;

private:
    QStringList m_columns;
    QList<QVariantList> m_values;
};
