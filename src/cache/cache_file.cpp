/*
 * Locates the cache file and describes, as SQL conditions, the rows a replacement file takes over
 * from the old one.
 */
#include "cache/cache_file.h"

#include "cache/sql/migration_copy.h"
#include "models/enumerations.h"

#include <QDir>

QString CacheFile::path(const QString &supportDirectory)
{
    return QDir(supportDirectory).filePath(databaseName() + QStringLiteral(".sqlite"));
}

QList<KeptRows> CacheFile::keptRows()
{
    // The condition "1" is true for every row, so all waiting messages qualify. The flag goes on
    // the last entry, which must therefore remain chat_message.
    QList<KeptRows> kept = keptRowsWhere(QStringLiteral("1"));
    kept.last().exactly = true;
    return kept;
}

QList<KeptRows> CacheFile::keptRowsWhere(const QString &condition)
{
    // Only what this version reads: a status or type that a later version
    // appended would fail the row's reading.
    const QString pending =
        QStringLiteral("\"pending\" = 1 AND \"status\" = %1 AND \"type\" IN (%2, %3, %4) AND (%5)")
            .arg(int(ChatMessageStatus::sent))
            .arg(int(ChatMessageType::user))
            .arg(int(ChatMessageType::group))
            .arg(int(ChatMessageType::match))
            .arg(condition);
    const QString source = QLatin1String(KeptRows::source);
    // The sub-select names the other file's chat_message explicitly, so users and conversations
    // are picked by the messages waiting there.
    const auto referenced = [&](const char *column) {
        return QStringLiteral("\"id\" IN (SELECT \"%1\" FROM %2.\"chat_message\" WHERE %3)")
            .arg(QLatin1String(column), source, pending);
    };
    // Authors and conversations come before the messages that refer to them.
    return {
        {QStringLiteral("user"), referenced("creator")},
        {QStringLiteral("conversation"), referenced("conversation")},
        {QStringLiteral("chat_message"), pending, false},
    };
}

bool CacheFile::putBackMigrationCopy(const QString &supportDirectory, qint64 sinceMs)
{
    return MigrationCopy::putBack(path(supportDirectory), sinceMs, keptRows());
}
