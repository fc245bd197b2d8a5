/*
 * Runs SQL text with its values over one SQLite connection and answers rows or change counts.
 * select and write do the running: both lease a prepared statement, bind it, step it to its end
 * and throw on an error, and the transactions, version reads, file copy and row carrying are built
 * on them. m_db is null while no file is open, which ensureOpen turns into the message that open
 * kept. Kept statements have to be dropped before the connection closes or another file is
 * detached.
 */
#include "cache/sql/sqlite_database.h"

#include "core/durable_file.h"
#include "core/failures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cstring>
#include <mutex>
#include <sqlite3.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The string comes from sqlite3_mprintf because SQLite may free this global with its own
// allocator. Without a temporary path it stays unset and SQLite searches for a folder itself.
void setTemporaryDirectoryOnce()
{
    static std::once_flag done;
    std::call_once(done, [] {
        const QString path = QDir::tempPath();
        if (!path.isEmpty())
            sqlite3_temp_directory =
                sqlite3_mprintf("%s", QDir::toNativeSeparators(path).toUtf8().constData());
    });
}

// The file holds every cached message and notification, so it is the user's
// alone: a missing file is created with mode 0600 before SQLite opens it, and
// an existing one, with any journal, WAL or shared-memory file beside it, is
// narrowed to that mode. SQLite gives the files it creates later the mode of
// the database file. The existing files are changed by path, never opened: a
// closed descriptor would drop locks that SQLite holds on the file.
void restrictToOwner(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    // O_EXCL makes this open succeed only when it creates the file, so the descriptor closed below
    // is never one of an existing database. The result of chmod is not checked either: a side file
    // that does not exist is passed over.
    const int created = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created >= 0)
        ::close(created);
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        ::chmod((file + suffix).constData(), 0600);
}

// SQLite loads a text or blob value whole to read it, even to take its start
// with substr; glibc keeps the heap those buffers leave on this thread. A read
// that loaded a value of this size or more hands the freed memory back.
constexpr sqlite3_int64 largeValueBytes = 256 * 1024;

// Sets SQLite's record of its largest single allocation back, so that the value read after the
// select tells of that select and not of an earlier one. The record is process-wide.
void forgetLargestAllocation()
{
    sqlite3_int64 current = 0;
    sqlite3_int64 largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 1);
}

void releaseAfterLargeValues()
{
    sqlite3_int64 current = 0;
    sqlite3_int64 largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 0);
    // The limit is 262144 bytes: after a text of 300 KiB (307200 bytes) the heap is trimmed, after
    // one of 100 KiB it is left as it is, which spares small reads the cost.
    if (largest >= largeValueBytes)
        malloc_trim(0);
}

// Copies the value out, because SQLite's text and blob pointers end with the next step. The type
// is asked per row, as one SQLite column can hold values of several types; NULL becomes an invalid
// QVariant, whose isNull is true.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return {};
    }
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString &path)
    : m_path(path)
{
    setTemporaryDirectoryOnce();
    open();
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

void SqliteDatabase::open()
{
    restrictToOwner(m_path);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // A failed open usually still leaves a handle, which carries the message and must be closed;
    // it is null only when SQLite had no memory for it. The message is therefore read before the
    // close.
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = QStringLiteral("Cannot open the cache database \"%1\": %2")
                          .arg(m_path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // moveAside opens again on the same object, so the message of an earlier failure must not
    // outlive a success.
    m_openError.clear();
    // Another process that holds the file for a moment (a second client
    // starting, a backup, the sqlite3 shell) is waited for instead of failing
    // the request.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

void SqliteDatabase::close()
{
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so the
    // kept ones go first. After a failed open m_db is null, and closing null does nothing.
    m_statements.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
}

QueryResult SqliteDatabase::select(const SqlStatement &statement)
{
    // prepare runs before the lease exists, so a failure there has nothing to give back. From here
    // on each way out, thrown errors included, resets the statement and returns it to the cache.
    const StatementCache::Lease handle(m_statements, statement.sql, prepare(statement.sql));
    sqlite3_stmt *prepared = handle.get();
    bind(prepared, statement);
    forgetLargestAllocation();
    // A kept statement is prepared again by its first step when the schema has
    // changed since, so the result's columns are read after that step.
    int step = sqlite3_step(prepared);
    const int count = sqlite3_column_count(prepared);
    QStringList columns;
    for (int column = 0; column < count; ++column)
        columns << QString::fromUtf8(sqlite3_column_name(prepared, column));
    QList<QVariantList> rows;
    // The first step has already run, so the loop starts by testing its result. An empty result
    // skips the loop but still has its column names.
    for (; step == SQLITE_ROW; step = sqlite3_step(prepared)) {
        QVariantList values;
        values.reserve(count);
        for (int column = 0; column < count; ++column)
            values << columnValue(prepared, column);
        rows.append(std::move(values));
    }
    releaseAfterLargeValues();
    // The loop also ends on an error in the middle of the rows; those read so far are then dropped
    // and the error is thrown.
    if (step != SQLITE_DONE)
        fail(statement.sql);
    return QueryResult(columns, rows);
}

QList<QueryResult> SqliteDatabase::selectEach(const QList<SqlStatement> &statements)
{
    ensureOpen();
    // BEGIN stays outside the try, since there is nothing to roll back when it fails. SQLite takes
    // the read snapshot at the first select, not here.
    execute(QStringLiteral("BEGIN"));
    QList<QueryResult> results;
    try {
        for (const SqlStatement &statement : statements)
            results << select(statement);
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Called directly and without a look at its result: SQLite may have rolled back by itself
        // already, and a second exception here would replace the one being passed on.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return results;
}

WriteResult SqliteDatabase::write(const SqlStatement &statement)
{
    const StatementCache::Lease handle(m_statements, statement.sql, prepare(statement.sql));
    bind(handle.get(), statement);
    int step = sqlite3_step(handle.get());
    // Some statements that write also answer rows, such as an INSERT with RETURNING; they are
    // finished only once the rows, unused here, have been stepped through.
    while (step == SQLITE_ROW)
        step = sqlite3_step(handle.get());
    if (step != SQLITE_DONE)
        fail(statement.sql);
    // Both numbers belong to the connection: after a statement that is no INSERT, UPDATE or
    // DELETE, such as BEGIN, they still tell of an earlier one.
    return {sqlite3_changes64(m_db), sqlite3_last_insert_rowid(m_db)};
}

WriteResult SqliteDatabase::batch(const QList<SqlStatement> &statements)
{
    ensureOpen();
    execute(QStringLiteral("BEGIN"));
    WriteResult total;
    try {
        for (const SqlStatement &statement : statements) {
            const WriteResult one = write(statement);
            // Changes add up while the row id is the last one reported: statements that change 2
            // and 3 rows give 5.
            total.changes += one.changes;
            total.lastInsertRowId = one.lastInsertRowId;
        }
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return total;
}

int SqliteDatabase::userVersion()
{
    return select({QStringLiteral("PRAGMA user_version"), {}}).scalar().toInt();
}

int SqliteDatabase::lowestReaderVersion()
{
    return select({QStringLiteral("PRAGMA application_id"), {}}).scalar().toInt();
}

void SqliteDatabase::copyTo(const QString &path)
{
    ensureOpen();
    // VACUUM INTO writes only into a missing or empty file: an empty one of
    // the owner's alone, which takes the name once it is whole.
    const QString partial = path + QStringLiteral(".partial");
    // A partial file left by an interrupted copy would not be empty, and VACUUM INTO would refuse
    // it.
    QFile::remove(partial);
    restrictToOwner(partial);
    try {
        write({QStringLiteral("VACUUM INTO ?"), {partial}});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // The content is flushed before the rename, so that the final name never points to a copy
    // whose data could still be lost in a crash. Until then a file already at `path` stays
    // untouched.
    const int fd = ::open(QFile::encodeName(partial).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!flushed || !DurableFile::rename(partial, path)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw DatabaseError(QStringLiteral("Cannot write the copy \"%1\": %2").arg(path, reason));
    }
}

void SqliteDatabase::moveAside(const QString &path)
{
    close();
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(path);
    const bool moved = ::rename(from.constData(), to.constData()) == 0;
    // errno is read at once, because the calls that follow, open among them, may overwrite it.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    if (moved) {
        // A journal or log left beside the file belongs to it: under the old
        // name it would be played into the new file.
        for (const char *suffix : {"-journal", "-wal"}) {
            if (QFile::exists(QFile::decodeName(from + suffix)))
                ::rename((from + suffix).constData(), (to + suffix).constData());
        }
        ::unlink((from + "-shm").constData());
        DurableFile::syncFolder(QFileInfo(m_path).absolutePath());
    }
    // Runs whether or not the rename worked: after a failure the old file is opened again and the
    // object stays usable when the error is thrown.
    open();
    if (!moved)
        throw DatabaseError(
            QStringLiteral("Cannot move the cache database \"%1\" to \"%2\": %3").arg(m_path, path, reason));
}

QList<qint64> SqliteDatabase::carryRowsFrom(const QString &path, const QList<KeptRows> &kept)
{
    ensureOpen();
    // Attaching a missing file would create it.
    if (!QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("There is no cache file \"%1\" to take rows from").arg(path));
    write({QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(QLatin1String(KeptRows::source)), {path}});
    QList<qint64> carried;
    try {
        execute(QStringLiteral("BEGIN"));
        for (const KeptRows &rows : kept)
            carried << carry(rows);
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        detachSource();
        throw;
    }
    // Comes after the commit, as it comes after the rollback above, because SQLite does not detach
    // a database that a transaction is using.
    detachSource();
    return carried;
}

void SqliteDatabase::detachSource()
{
    // The kept statements that name the other file would hold it attached.
    m_statements.clear();
    execute(QStringLiteral("DETACH DATABASE \"%1\"").arg(QLatin1String(KeptRows::source)));
}

// Works with the columns both files have, so their schemas may differ: own columns id, text, seen
// and theirs id, text, old carry id and text, and seen takes its default. A table missing from
// either file has no common column, so nothing is deleted or copied and the answer is 0.
qint64 SqliteDatabase::carry(const KeptRows &kept)
{
    const QString source = QLatin1String(KeptRows::source);
    QStringList key;
    const QStringList own = columnNames(QStringLiteral("main"), kept.table, &key);
    const QStringList theirs = columnNames(source, kept.table);
    QStringList common;
    for (const QString &column : own) {
        if (theirs.contains(column))
            common << QLatin1Char('"') + column + QLatin1Char('"');
    }
    if (common.isEmpty())
        return 0;
    const QString table = QLatin1Char('"') + kept.table + QLatin1Char('"');
    // The parentheses keep an OR inside the condition from reaching past the AND it is joined
    // with.
    const QString condition = QLatin1Char('(') + kept.condition + QLatin1Char(')');
    if (kept.exactly && !key.isEmpty()) {
        const QString keyColumns = QLatin1Char('"') + key.join(QStringLiteral("\", \"")) + QLatin1Char('"');
        // Removes the selected rows whose key the other file does not have, before its rows are
        // added. With the key columns a and b, %3 becomes "a", "b" and the pairs are compared as a
        // whole.
        write({QStringLiteral("DELETE FROM main.%1 WHERE %2 AND (%3) NOT IN (SELECT %3 FROM %4.%1 WHERE %2)")
                   .arg(table, condition, keyColumns, source),
               {}});
    }
    const QString columns = common.join(QStringLiteral(", "));
    // A row whose key is already here is ignored: the existing one keeps its values and is not
    // counted. Only inserted rows are in the answer, not those deleted above.
    return write({QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) SELECT %2 FROM %3.%1 WHERE %4")
                      .arg(table, columns, source, condition),
                  {}})
        .changes;
}

QStringList SqliteDatabase::columnNames(const QString &schema, const QString &table, QStringList *key)
{
    QStringList names;
    QMap<int, QString> keyed;
    const QueryResult columns =
        select({QStringLiteral("PRAGMA \"%1\".table_info(\"%2\")").arg(schema, table), {}});
    for (const SqlRow &row : columns.rows()) {
        const QString name = row.value(QStringLiteral("name")).toString();
        names << name;
        // pk is 0 outside the primary key and otherwise the column's place in it, from 1. The map
        // sorts by that place: for columns a, b with PRIMARY KEY (b, a) the names are a, b and the
        // key is b, a.
        if (const int position = row.value(QStringLiteral("pk")).toInt(); position > 0)
            keyed.insert(position, name);
    }
    if (key)
        *key = keyed.values();
    return names;
}

void SqliteDatabase::ensureOpen() const
{
    if (!m_db)
        throw DatabaseError(m_openError);
}

// The statement belongs to the caller, who has to give it back; select and write do so by wrapping
// it in a lease at once.
sqlite3_stmt *SqliteDatabase::prepare(const QString &sql)
{
    ensureOpen();
    if (sqlite3_stmt *kept = m_statements.take(sql))
        return kept;
    sqlite3_stmt *prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                           nullptr) != SQLITE_OK)
        fail(sql);
    return prepared;
}

void SqliteDatabase::bind(sqlite3_stmt *prepared, const SqlStatement &statement) const
{
    // Checked first because SQLite runs a statement with unbound parameters as if they were NULL,
    // without an error.
    if (sqlite3_bind_parameter_count(prepared) != statement.arguments.size())
        throw DatabaseError(QStringLiteral("The statement takes %1 values but %2 were given: %3")
                                .arg(sqlite3_bind_parameter_count(prepared))
                                .arg(statement.arguments.size())
                                .arg(statement.sql));
    for (int index = 0; index < statement.arguments.size(); ++index) {
        const QVariant &value = statement.arguments.at(index);
        // SQLite counts parameters from 1, the list from 0.
        const int parameter = index + 1;
        int result = SQLITE_OK;
        if (value.isNull()) {
            result = sqlite3_bind_null(prepared, parameter);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                result = sqlite3_bind_int64(prepared, parameter, value.toLongLong());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(prepared, parameter, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
                // array is gone before the statement runs. constData is not null even for an empty
                // array, so that is bound as an empty blob and not as NULL.
                result = sqlite3_bind_blob64(prepared, parameter, bytes.constData(),
                                             sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text64(prepared, parameter, text.constData(),
                                             sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (result != SQLITE_OK)
            fail(statement.sql);
    }
}

// Has to be called before anything else uses the connection, which holds only its latest error.
// The extended code is more exact: a broken UNIQUE constraint gives 2067 instead of the general
// 19.
void SqliteDatabase::fail(const QString &sql) const
{
    throw DatabaseError(QStringLiteral("%1 (code %2) while running: %3")
                            .arg(QString::fromUtf8(sqlite3_errmsg(m_db)))
                            .arg(sqlite3_extended_errcode(m_db))
                            .arg(sql));
}

void SqliteDatabase::execute(const QString &sql)
{
    write({sql, {}});
}
