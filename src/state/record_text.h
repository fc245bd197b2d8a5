#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The debug-output text of a list of rows: "[" + each row's toString() + "]".
template <typename Row> QString recordListText(const QList<Row> &rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    for (const Row &row : rows) {
        texts << row.toString();
    }
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
