#include "cache/unconfirmed_cache.h"

#include "cache/cache_file.h"
#include "cache/sql/migration_copy.h"
#include "cache/sql/sqlite_database.h"
#include "core/durable_file.h"
#include "core/failures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>

namespace {

QString &awaited()
{
    static QString transaction;
    return transaction;
}

const QRegularExpression &copyName()
{
    static const QRegularExpression name(QLatin1Char('^') +
                                         QRegularExpression::escape(CacheFile::databaseName()) +
                                         QStringLiteral("\\.unconfirmed-([0-9a-f-]+)\\.sqlite$"));
    return name;
}

// What the confirmation of a start leaves beside its copy, or in its stead
// when the start was confirmed before the cache opened.
const QRegularExpression &markerName()
{
    static const QRegularExpression name(QLatin1Char('^') +
                                         QRegularExpression::escape(CacheFile::databaseName()) +
                                         QStringLiteral("\\.unconfirmed-([0-9a-f-]+)\\.sqlite\\.confirmed$"));
    return name;
}

// A journal or log beside the file belongs to a connection that still has it open.
bool inUse(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo(file + QLatin1String(suffix)).size() > 0)
            return true;
    }
    return false;
}

void removeLeftovers(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

// The messages that waited in the file when the copy was made: the copy
// keeps their ids, so that the ones typed in the new version are known.
const QString originTable = QStringLiteral("unconfirmed_origin");

int layoutOf(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return 0;
    SqliteDatabase database(file);
    return database.userVersion();
}

} // namespace

void UnconfirmedCache::startAwaitedBy(const QString &transactionId)
{
    awaited() = transactionId;
}

QString UnconfirmedCache::awaitedTransaction()
{
    return awaited();
}

QString UnconfirmedCache::databaseName(const QString &transactionId)
{
    return CacheFile::databaseName() + QStringLiteral(".unconfirmed-") + transactionId;
}

QString UnconfirmedCache::path(const QString &supportDirectory, const QString &transactionId)
{
    return QDir(supportDirectory).filePath(databaseName(transactionId) + QStringLiteral(".sqlite"));
}

QString UnconfirmedCache::confirmedMarker(const QString &copy)
{
    return copy + QStringLiteral(".confirmed");
}

void UnconfirmedCache::removeCopy(const QString &copy)
{
    MigrationCopy::removeCopies(copy);
    removeLeftovers(copy);
    DurableFile::remove(copy);
    DurableFile::remove(confirmedMarker(copy));
}

UnconfirmedCache::Choice UnconfirmedCache::chooseForStart(const QString &supportDirectory, int layoutVersion)
{
    Choice choice{CacheFile::databaseName(), {}};
    const QString file = CacheFile::path(supportDirectory);
    const QString own = awaitedTransaction();
    for (const QFileInfo &entry : QDir(supportDirectory).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = copyName().match(entry.fileName());
        const QString copy = entry.absoluteFilePath();
        const QRegularExpressionMatch marker = markerName().match(entry.fileName());
        if (marker.hasMatch() && marker.captured(1) != own &&
            !QFileInfo::exists(path(supportDirectory, marker.captured(1))))
            DurableFile::remove(copy);
        if (!match.hasMatch() || match.captured(1) == own || inUse(copy))
            continue;
        if (QFileInfo::exists(confirmedMarker(copy))) {
            {
                // Opening the copy plays back what a killed writer left in its journal.
                SqliteDatabase database(copy);
                database.write({QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(originTable), {}});
            }
            removeLeftovers(file);
            if (!DurableFile::rename(copy, file))
                throw DatabaseError(QStringLiteral("Cannot put \"%1\" in place of \"%2\"").arg(copy, file));
            removeCopy(copy);
            choice.notes << QStringLiteral(
                                "The cache of the confirmed update \"%1\" took the place of \"%2\"")
                                .arg(copy, file);
        } else {
            choice.notes << setAside(file, copy);
        }
    }
    const QString copy = path(supportDirectory, own);
    // Confirmed before the cache opened: no rollback comes any more.
    if (own.isEmpty() || QFileInfo::exists(confirmedMarker(copy)) || layoutOf(file) == layoutVersion)
        return choice;
    choice.databaseName = databaseName(own);
    if (QFileInfo::exists(copy) || !QFileInfo(file).isFile())
        return choice;
    {
        SqliteDatabase database(file);
        database.copyTo(copy);
    }
    SqliteDatabase database(copy);
    database.batch(
        {{QStringLiteral("CREATE TABLE \"%1\" (\"id\" TEXT PRIMARY KEY)").arg(originTable), {}},
         {QStringLiteral("INSERT INTO \"%1\" SELECT \"id\" FROM \"chat_message\" WHERE \"pending\" = 1")
              .arg(originTable),
          {}}});
    choice.notes << QStringLiteral(
                        "The update's start is not confirmed yet: it uses \"%1\", a copy of \"%2\", "
                        "which stays as the previous version left it")
                        .arg(copy, file);
    return choice;
}

// The update was put back by a helper that knew nothing of the copy: the
// file, which the previous version went on with, takes over the messages
// typed in the new version that still wait (not the ones it had itself,
// which it may have sent since), and the copy is kept aside.
QString UnconfirmedCache::setAside(const QString &file, const QString &copy)
{
    QString kept;
    if (QFileInfo(file).isFile()) {
        try {
            SqliteDatabase database(file);
            const QString typedThere = QStringLiteral("\"id\" NOT IN (SELECT \"id\" FROM %1.\"%2\")")
                                           .arg(QLatin1String(KeptRows::source), originTable);
            const QList<qint64> carried = database.carryRowsFrom(copy, CacheFile::keptRowsWhere(typedThere));
            kept = QStringLiteral(", after %1 message(s) waiting to be sent in it went to \"%2\"")
                       .arg(carried.value(2))
                       .arg(file);
        } catch (const DatabaseError &error) {
            kept = QStringLiteral(", keeping its messages (%1)").arg(error.message());
        }
    }
    const QString aside = MigrationCopy::setAsidePath(file, layoutOf(copy), QDateTime::currentDateTimeUtc());
    DurableFile::rename(copy, aside);
    removeCopy(copy);
    return QStringLiteral(
               "The cache of an update that was put back without it, \"%1\", was set aside as \"%2\"%3")
        .arg(copy, aside, kept);
}

void UnconfirmedCache::confirm(const QString &supportDirectory, const QString &transactionId)
{
    DurableFile::write(confirmedMarker(path(supportDirectory, transactionId)), QByteArray(),
                       O_CREAT | O_TRUNC);
}

bool UnconfirmedCache::putBack(const QString &supportDirectory, const QString &transactionId)
{
    const QString copy = path(supportDirectory, transactionId);
    if (!QFileInfo::exists(copy))
        return false;
    // Opening the copy plays back what the stopped version left in its journal.
    layoutOf(copy);
    if (inUse(copy))
        throw DatabaseError(
            QStringLiteral("The cache file \"%1\" is still in use: its messages were not put back")
                .arg(copy));
    const QString file = CacheFile::path(supportDirectory);
    if (QFileInfo(file).isFile()) {
        SqliteDatabase database(file);
        database.carryRowsFrom(copy, CacheFile::keptRows());
        removeCopy(copy);
        return true;
    }
    // A file of a layout the previous version cannot read: kept aside.
    setAside(file, copy);
    return true;
}
