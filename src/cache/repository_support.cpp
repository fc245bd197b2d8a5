/*
 * Holds the non-template helpers of the repositories: bind values, error lines and lists without
 * repeats.
 */
#include "cache/repository_support.h"

#include "cache/cache_log.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QSet>

namespace RepositorySupport {

QVariantList storedTexts(const QStringList &texts)
{
    // An empty list stays empty, which Column::isIn turns into a condition that matches nothing.
    QVariantList stored;
    stored.reserve(texts.size());
    for (const QString &text : texts)
        stored << text;
    return stored;
}

void writeOperationError(const QString &operation, const std::exception_ptr &error)
{
    DebugOutput::write(cacheLog(),
                       QStringLiteral("Error in ") + operation + QStringLiteral(": ") + describeError(error));
}

QStringList withoutRepeats(const QStringList &items)
{
    QStringList unique;
    // The set answers whether an item was met, while the list keeps the order: b, a, b gives b, a.
    QSet<QString> seen;
    for (const QString &item : items) {
        if (!seen.contains(item)) {
            seen.insert(item);
            unique << item;
        }
    }
    return unique;
}

} // namespace RepositorySupport
