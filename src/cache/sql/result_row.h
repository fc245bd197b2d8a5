#pragma once

#include "cache/sql/query_result.h"

#include <QString>
#include <QVariant>

// One row of a select's result as a typed table reads it: each of the
// table's columns by its SQL name under the table's prefix ("prefix.column",
// the plain name without a prefix), straight from the result's values. A
// column the result lacks reads as NULL. It refers to the result, which must
// outlive it.
class ResultRow {
public:
    ResultRow(const QueryResult &result, qsizetype index, QString tablePrefix);

    const QVariant &value(const char *column) const;
    // The column's key in the result, as failures name it.
    QString key(const char *column) const;

private:
    qsizetype position(QLatin1String column) const;
    bool isKeyOf(const QString &name, QLatin1String column) const;

    const QStringList &m_columns;
    const QVariantList &m_values;
    QString m_prefix;
    // Tables read their columns in the order a select lists them, so the
    // search for the next column starts after the last one found.
    mutable qsizetype m_next = 0;
};
