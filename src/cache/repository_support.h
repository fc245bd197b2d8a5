#pragma once

#include "cache/sql/query_result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>

// Small steps that the repositories share.
namespace RepositorySupport {

// Texts as values to bind (an IN list).
QVariantList storedTexts(const QStringList &texts);

// Writes "Error in <operation>: <error's text>" to the debug output.
void writeOperationError(const QString &operation, const std::exception_ptr &error);

// The items of a list without repeats, in the order of first appearance.
QStringList withoutRepeats(const QStringList &items);

// The ids of `ids` that none of `rows` carries, in the order of `ids`.
template <typename Row> QStringList missingIds(const QStringList &ids, const QList<Row> &rows)
{
    QSet<QString> present;
    for (const Row &row : rows)
        present.insert(row.id);
    QStringList missing;
    for (const QString &id : ids) {
        if (!present.contains(id))
            missing << id;
    }
    return missing;
}

} // namespace RepositorySupport
