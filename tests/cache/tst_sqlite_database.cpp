/*
 * Exercises SqliteDatabase directly on a real file, looking for state that a kept statement or an
 * unfinished transaction could carry from one call to the next. Each case starts from a table item
 * with the single row a/Ann, made by init() in a file of its own. The cases then repeat the same
 * SQL text after schema changes, failures and rollbacks. Where locks matter, a second raw sqlite3
 * connection opens the same file and tries to write or holds a lock.
 */
#include "cache/sql/sqlite_database.h"
#include "core/failures.h"
#include "error_of.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace {

// How many descriptors of this process are open on the file.
int descriptorsOn(const QString &path)
{
    // The links under /proc/self/fd point to resolved paths, so the path is resolved too before
    // comparing. canonicalFilePath() is empty for a file that does not exist, and the check in the
    // loop then counts nothing.
    const QString file = QFileInfo(path).canonicalFilePath();
    int open = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // Linux lists one symbolic link here for each open descriptor of the process, so a file opened
    // twice counts as two.
    for (const QFileInfo &entry : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        if (!file.isEmpty() && entry.symLinkTarget() == file)
            ++open;
    }
    return open;
}

} // namespace

// The worker's connection keeps each statement text it ran prepared for the
// next run and runs a group of selects in one transaction; these cases hold it
// to the answers fresh statements would give.
class SqliteDatabaseTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_path;
    // Declared after m_folder, so it is destroyed first and the file is closed before the folder
    // is deleted.
    std::unique_ptr<SqliteDatabase> m_database;

private slots:
    void init()
    {
        // Naming the file after the running test function gives each case a fresh database within
        // the one shared folder.
        m_path = m_folder.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction()));
        m_database = std::make_unique<SqliteDatabase>(m_path);
        m_database->write({QStringLiteral("CREATE TABLE item (id TEXT PRIMARY KEY, name TEXT)"), {}});
        // Several cases use exactly this text again, so their first insert is already a repeated
        // run of a text this connection has seen.
        m_database->write({QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"),
                           {QStringLiteral("a"), QStringLiteral("Ann")}});
    }

    void cleanup() { m_database.reset(); }

    void aTextRunAgainAfterTheSchemaChangedReadsTheNewSchema()
    {
        // SQLite settles what the star stands for when it prepares a statement. A kept statement
        // that was not prepared again would go on answering with id and name only.
        const SqlStatement everything{QStringLiteral("SELECT * FROM item"), {}};
        QCOMPARE(m_database->select(everything).columns(), QStringList({"id", "name"}));

        m_database->write({QStringLiteral("ALTER TABLE item ADD COLUMN age INTEGER"), {}});
        const QueryResult widened = m_database->select(everything);
        QCOMPARE(widened.columns(), QStringList({"id", "name", "age"}));
        QCOMPARE(widened.row(0).value(QStringLiteral("name")).toString(), QStringLiteral("Ann"));

        // The table comes back under the same name with a different column and type, so the same
        // text must now give the single column code and the value 7.
        m_database->write({QStringLiteral("DROP TABLE item"), {}});
        m_database->write({QStringLiteral("CREATE TABLE item (code INTEGER)"), {}});
        m_database->write({QStringLiteral("INSERT INTO item (code) VALUES (?)"), {qint64(7)}});
        const QueryResult remade = m_database->select(everything);
        QCOMPARE(remade.columns(), QStringList({"code"}));
        QCOMPARE(remade.scalar().toLongLong(), 7);
    }

    void aTextRunAgainAfterItsTableWasDroppedFailsWithSQLitesMessage()
    {
        const SqlStatement names{QStringLiteral("SELECT name FROM item"), {}};
        // This run has to succeed first, so that the later failure comes from a text that has
        // already been run.
        QCOMPARE(m_database->select(names).size(), 1);
        m_database->write({QStringLiteral("DROP TABLE item"), {}});
        QVERIFY(errorOf([&] { m_database->select(names); }).contains(QStringLiteral("no such table: item")));
    }

    void eachRunBindsItsOwnValues()
    {
        const QString insert = QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)");
        // An empty QVariant is stored as NULL. The same text last ran with a and Ann, so a value
        // left over from that run would show up in row b.
        m_database->write({insert, {QStringLiteral("b"), QVariant()}});
        const QString nameOf = QStringLiteral("SELECT name FROM item WHERE id = ?");
        QCOMPARE(m_database->select({nameOf, {QStringLiteral("a")}}).scalar().toString(),
                 QStringLiteral("Ann"));
        // A row whose name is NULL and no row at all are different answers: b gives one null
        // value, c gives an empty result.
        QVERIFY(m_database->select({nameOf, {QStringLiteral("b")}}).scalar().isNull());
        QVERIFY(m_database->select({nameOf, {QStringLiteral("c")}}).isEmpty());
    }

    void aFailedRunLeavesItsTextReadyForTheNext()
    {
        const QString insert = QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)");
        // The key a is taken by the row from init(), so this run fails while the statement
        // executes. The next one fails for another reason: two placeholders but one value.
        QVERIFY(errorOf([&] {
                    m_database->write({insert, {QStringLiteral("a"), QStringLiteral("Again")}});
                }).contains(QStringLiteral("UNIQUE constraint failed")));
        QVERIFY(errorOf([&] {
                    m_database->write({insert, {QStringLiteral("b")}});
                }).contains(QStringLiteral("takes 2 values but 1 were given")));
        // The same text works after both failures. Only this insert took effect, so the count is
        // 2: Ann and Bo.
        QCOMPARE(m_database->write({insert, {QStringLiteral("b"), QStringLiteral("Bo")}}).changes, 1);
        QCOMPARE(m_database->select({QStringLiteral("SELECT count(*) FROM item"), {}}).scalar().toLongLong(),
                 2);
    }

    void aFailedBatchRollsBackAndTheSameBatchCanRunAgain()
    {
        // The order matters: b goes in first and a then hits the existing key, so there is a
        // finished step for the rollback to undo.
        const QList<SqlStatement> steps{
            {QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"),
             {QStringLiteral("b"), QStringLiteral("Bo")}},
            {QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"),
             {QStringLiteral("a"), QStringLiteral("Al")}},
        };
        QVERIFY(!errorOf([&] { m_database->batch(steps); }).isEmpty());
        // Removes the row that caused the clash. Had b survived the failed batch, the second run
        // would now fail on b instead.
        m_database->write({QStringLiteral("DELETE FROM item WHERE id = ?"), {QStringLiteral("a")}});
        QCOMPARE(m_database->batch(steps).changes, 2);
        QCOMPARE(m_database->select({QStringLiteral("SELECT count(*) FROM item"), {}}).scalar().toLongLong(),
                 2);
    }

    void selectsRunTogetherAnswerEachInOrder()
    {
        const QList<QueryResult> results = m_database->selectEach({
            {QStringLiteral("SELECT name FROM item WHERE id = ?"), {QStringLiteral("a")}},
            {QStringLiteral("SELECT count(*) FROM item"), {}},
        });
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).scalar().toString(), QStringLiteral("Ann"));
        QCOMPARE(results.at(1).scalar().toLongLong(), 1);
    }

    // A failed group of selects ends its transaction: the next write and the
    // next transaction of this connection run, and so do other connections' writes.
    void aFailedGroupOfSelectsLeavesNoTransactionOpen()
    {
        // The first select succeeds and the second fails, so the error arrives when the group's
        // transaction has already been used.
        QVERIFY(errorOf([&] {
                    m_database->selectEach({{QStringLiteral("SELECT name FROM item"), {}},
                                            {QStringLiteral("SELECT name FROM missing"), {}}});
                }).contains(QStringLiteral("no such table: missing")));
        // SQLite refuses to begin a transaction inside another, so this batch would fail if the
        // group had left its own open.
        QCOMPARE(
            m_database->batch({{QStringLiteral("INSERT INTO item (id) VALUES (?)"), {QStringLiteral("b")}}})
                .changes,
            1);
        // A raw connection has no busy timeout unless one is set, so a lock in its way fails the
        // insert at once instead of delaying it.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &other), SQLITE_OK);
        const int written =
            sqlite3_exec(other, "INSERT INTO item (id) VALUES ('c')", nullptr, nullptr, nullptr);
        // Closed before the comparison, because a failing QCOMPARE returns from the function and
        // would leave the connection open.
        sqlite3_close(other);
        QCOMPARE(written, SQLITE_OK);
        // The three rows are a from init(), b from the batch and c from the other connection.
        QCOMPARE(m_database->select({QStringLiteral("SELECT count(*) FROM item"), {}}).scalar().toLongLong(),
                 3);
    }

    void keptStatementsLeaveTheFileFreeForOtherConnections()
    {
        QCOMPARE(m_database->select({QStringLiteral("SELECT name FROM item"), {}}).size(), 1);
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &other), SQLITE_OK);
        // A select that was kept without being reset could still hold a read lock, and asking for
        // an exclusive transaction brings that to light.
        const int written = sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO item (id) VALUES ('x'); COMMIT",
                                         nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(written, SQLITE_OK);
    }

    void aWriteWaitsForALockAnotherConnectionHoldsForAMoment()
    {
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Holds the exclusive lock for 300 ms while the main thread writes, so the write meets a
        // locked file and must wait instead of reporting an error.
        std::thread holder([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        // The error is kept as text and compared only after the join. Leaving the function with
        // the thread still joinable would end the process, and closing the connection earlier
        // would pull it from under the thread.
        const QString error = errorOf([this] {
            m_database->write({QStringLiteral("INSERT INTO item (id, name) VALUES ('b', 'Bo')"), {}});
        });
        holder.join();
        sqlite3_close(other);
        QCOMPARE(error, QString());
        QCOMPARE(m_database->select({QStringLiteral("SELECT count(*) FROM item"), {}}).scalar().toLongLong(),
                 2);
    }

    void closingTheDatabaseClosesTheFileDespiteKeptStatements()
    {
        m_database->select({QStringLiteral("SELECT name FROM item"), {}});
        // Shows that the count can see the open file at all; without this, the zero below would
        // prove nothing.
        QVERIFY(descriptorsOn(m_path) > 0);
        // SQLite does not fully close a connection that still has unfinalized statements, so the
        // kept ones must be finalized first for the descriptor to go away.
        m_database.reset();
        QCOMPARE(descriptorsOn(m_path), 0);

        m_database = std::make_unique<SqliteDatabase>(m_path);
        QCOMPARE(m_database->select({QStringLiteral("SELECT name FROM item"), {}}).scalar().toString(),
                 QStringLiteral("Ann"));
    }
};

QTEST_GUILESS_MAIN(SqliteDatabaseTest)
#include "tst_sqlite_database.moc"
