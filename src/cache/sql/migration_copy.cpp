/*
 * Names, finds, deletes and restores the backup files kept next to a database file. The names
 * built for copies are recognised again by a pattern over the directory, so the two must change
 * together. Putting a copy back compares versions, carries the kept rows into the copy, rejects a
 * pending journal and only then renames the copy over the database.
 */
#include "cache/sql/migration_copy.h"

#include "cache/sql/sqlite_database.h"
#include "core/durable_file.h"
#include "core/failures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct Copy {
    QString path;
    int version = 0;
    qint64 madeMs = 0;
};

QList<Copy> copiesBeside(const QString &databaseFile)
{
    const QFileInfo file(databaseFile);
    // The file name is escaped so that its dots match literally: for "a.sqlite" the pattern
    // accepts "a.sqlite.v12.bak" and captures 12, but passes over files set aside.
    const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(file.fileName()) +
                                  QStringLiteral("\\.v(\\d+)\\.bak$"));
    QList<Copy> copies;
    for (const QFileInfo &entry : file.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(entry.fileName());
        if (match.hasMatch())
            copies << Copy{entry.absoluteFilePath(), match.captured(1).toInt(),
                           entry.lastModified().toMSecsSinceEpoch()};
    }
    return copies;
}

} // namespace

QString MigrationCopy::path(const QString &databaseFile, int version)
{
    return databaseFile + QStringLiteral(".v%1.bak").arg(version);
}

QString MigrationCopy::setAsidePath(const QString &databaseFile, int version, const QDateTime &now)
{
    return databaseFile + QStringLiteral(".v%1.set-aside-%2")
                              .arg(version)
                              .arg(now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")));
}

void MigrationCopy::removeCopies(const QString &databaseFile)
{
    for (const Copy &copy : copiesBeside(databaseFile))
        DurableFile::remove(copy.path);
}

void MigrationCopy::removeAll(const QString &databaseFile)
{
    removeCopies(databaseFile);
    const QFileInfo file(databaseFile);
    const QString setAside = file.fileName() + QStringLiteral(".v*.set-aside-*");
    for (const QFileInfo &entry : file.absoluteDir().entryInfoList({setAside}, QDir::Files | QDir::Hidden))
        DurableFile::remove(entry.absoluteFilePath());
}

bool MigrationCopy::putBack(const QString &databaseFile, qint64 sinceMs, const QList<KeptRows> &kept)
{
    std::optional<Copy> newest;
    for (const Copy &copy : copiesBeside(databaseFile)) {
        // Of the copies made at or after the limit the latest modification time wins; on equal
        // times the first one found stays.
        if (copy.madeMs >= sinceMs && (!newest || copy.madeMs > newest->madeMs))
            newest = copy;
    }
    if (!newest)
        return false;
    if (QFileInfo(databaseFile).isFile()) {
        {
            // Opening the file plays back what a killed writer left in its journal.
            SqliteDatabase current(databaseFile);
            // File version 2 with a copy of version 1 goes on; version 1 with a copy of version 1
            // has nothing to undo.
            if (current.userVersion() <= newest->version)
                return false;
        }
        // Scoped to this block, so the object is gone before its file is renamed below.
        SqliteDatabase copy(newest->path);
        copy.carryRowsFrom(databaseFile, kept);
    }
    // A journal or log still beside the file is another connection's, which
    // would play it into the copy.
    for (const char *suffix : {"-journal", "-wal"}) {
        // The size of a file that does not exist is 0, so a missing journal passes just as an
        // empty one does.
        if (QFileInfo(databaseFile + QLatin1String(suffix)).size() > 0)
            throw DatabaseError(
                QStringLiteral("The cache file \"%1\" is still in use: its copy was not put back")
                    .arg(databaseFile));
    }
    // Removed before the rename, since SQLite pairs these files with a database by name alone.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(databaseFile + QLatin1String(suffix));
    if (!DurableFile::rename(newest->path, databaseFile))
        throw DatabaseError(
            QStringLiteral("Cannot put \"%1\" back in place of \"%2\"").arg(newest->path, databaseFile));
    return true;
}
