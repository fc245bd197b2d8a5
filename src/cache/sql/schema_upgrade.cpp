#include "cache/sql/schema_upgrade.h"

#include "cache/cache_log.h"
#include "cache/sql/migration_copy.h"
#include "cache/sql/sqlite_database.h"
#include "core/debug_output.h"
#include "core/failures.h"

#include <QDateTime>

namespace {

QList<SqlStatement> plain(const QStringList &statements)
{
    QList<SqlStatement> steps;
    for (const QString &statement : statements)
        steps << SqlStatement{statement, {}};
    return steps;
}

// The last steps of every write of the layout: its version and the lowest
// version that reads it.
QList<SqlStatement> stamped(QList<SqlStatement> steps, const DatabaseConnection::Schema &schema)
{
    steps << SqlStatement{QStringLiteral("PRAGMA user_version = %1").arg(schema.version), {}}
          << SqlStatement{QStringLiteral("PRAGMA application_id = %1").arg(schema.lowestReaderVersion()), {}};
    return steps;
}

// The steps from a stored version up to the schema's, ending with the new
// version, for one transaction: a file keeps its rows and its version when a
// step fails. A version without a way up fails before anything runs.
QList<SqlStatement> upgradeSteps(const DatabaseConnection::Schema &schema, int stored)
{
    QList<SqlStatement> steps;
    for (int version = stored; version != schema.version; ++version) {
        if (version <= 0 || version > schema.version || !schema.upgrades.contains(version))
            throw DatabaseError(QStringLiteral("The cache file has schema version %1, but this client reads "
                                               "version %2 and has no migration from it; the file was left "
                                               "unchanged")
                                    .arg(stored)
                                    .arg(schema.version));
        steps << plain(schema.upgrades.value(version).statements);
    }
    return stamped(steps, schema);
}

// The version that wrote the file may come back (an update that is rolled
// back): it finds its own file in the copy. Without room for the copy the
// upgrade still runs, and says so.
void copyBeforeUpgrade(SqliteDatabase &database, const QString &file, int stored, int version)
{
    const QString copy = MigrationCopy::path(file, stored);
    try {
        MigrationCopy::removeCopies(file);
        database.copyTo(copy);
        DebugOutput::write(
            cacheLog(),
            QStringLiteral("The cache file of schema version %1 was copied to \"%2\" before its "
                           "upgrade to version %3")
                .arg(stored)
                .arg(copy)
                .arg(version),
            QtInfoMsg);
    } catch (const DatabaseError &error) {
        DebugOutput::write(
            cacheLog(),
            QStringLiteral("The cache file of schema version %1 could not be copied before its "
                           "upgrade to version %2, which goes on: %3")
                .arg(stored)
                .arg(version)
                .arg(error.message()),
            QtWarningMsg);
    }
}

QString carriedText(const QList<KeptRows> &kept, const QList<qint64> &carried)
{
    QStringList parts;
    for (qsizetype index = 0; index < kept.size() && index < carried.size(); ++index)
        parts << QStringLiteral("%1 of \"%2\"").arg(carried.at(index)).arg(kept.at(index).table);
    return parts.isEmpty() ? QStringLiteral("no rows") : parts.join(QStringLiteral(", "));
}

// A file of a later version that this one cannot read is renamed, never
// deleted: that version reads it again. The fresh file keeps the rows of it
// that this version can read.
void replaceUnreadable(SqliteDatabase &database, const DatabaseConnection::Schema &schema,
                       const QString &file, int stored, int lowest)
{
    const QString aside = MigrationCopy::setAsidePath(file, stored, QDateTime::currentDateTimeUtc());
    database.moveAside(aside);
    database.batch(stamped(plain(schema.creationStatements), schema));
    QString kept;
    try {
        kept = QStringLiteral("kept ") +
               carriedText(schema.keptRows, database.carryRowsFrom(aside, schema.keptRows));
    } catch (const DatabaseError &error) {
        kept = QStringLiteral("kept no rows of it (%1)").arg(error.message());
    }
    DebugOutput::write(
        cacheLog(),
        QStringLiteral("The cache file has schema version %1, which only version %2 or later "
                       "reads, and this client reads version %3: it was set aside as \"%4\" and "
                       "a fresh cache started, which %5")
            .arg(stored)
            .arg(lowest)
            .arg(schema.version)
            .arg(aside, kept),
        QtWarningMsg);
}

} // namespace

void SchemaUpgrade::run(SqliteDatabase &database, const DatabaseConnection::Schema &schema,
                        const QString &file)
{
    const int stored = database.userVersion();
    bool indexed = true;
    if (stored == 0) {
        database.batch(stamped(plain(schema.creationStatements), schema));
    } else if (stored > schema.version) {
        const int kept = database.lowestReaderVersion();
        const int lowest = kept > 0 ? kept : stored;
        if (lowest > schema.version) {
            replaceUnreadable(database, schema, file, stored, lowest);
        } else {
            // Its own version keeps its layout as it left it, indexes included.
            indexed = false;
            DebugOutput::write(cacheLog(),
                               QStringLiteral("The cache file has schema version %1, which version %2 "
                                              "reads: this client (version %3) uses it as it is")
                                   .arg(stored)
                                   .arg(lowest)
                                   .arg(schema.version),
                               QtInfoMsg);
        }
    } else if (stored != schema.version) {
        const QList<SqlStatement> steps = upgradeSteps(schema, stored);
        copyBeforeUpgrade(database, file, stored, schema.version);
        database.batch(steps);
    }
    if (indexed && !schema.indexStatements.isEmpty())
        database.batch(plain(schema.indexStatements));
}
