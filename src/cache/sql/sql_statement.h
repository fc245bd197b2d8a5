#pragma once

#include <QString>
#include <QVariantList>

// One SQL statement and the values bound to its "?" parameters, in order.
// The text holds identifiers of the fixed schema only; every value is bound.
struct SqlStatement {
    QString sql;
    QVariantList arguments;

    bool operator==(const SqlStatement &) const = default;
};

// An identifier between double quotes, inner quotes doubled.
inline QString quoteIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}
