/*
 * Exercises, on real SQLite files, which cache file a start opens while an update is unconfirmed
 * and what becomes of the copy afterwards. The longer tests write the old layout, announce the
 * awaited transaction, let chooseForStart() make the copy, edit that copy as the new version
 * would, and then confirm it, put it back or start again with neither. The announced transaction
 * is static state, so it is cleared around each test. The copy has to exist before useTheCopy()
 * runs, because that alters a table inside it.
 */
#include "cache/cache_file.h"
#include "cache/expected_schema.h"
#include "cache/unconfirmed_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

const QString transaction = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
// The new version's layout, compared with a file's user_version; writeLayoutOne() leaves 1, so its
// file counts as earlier.
constexpr int layout = 2;

// Runs SQL on a file with a connection of the test's own; answers the first
// column of each row.
QStringList sqlOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        // The callback answers 0 so that SQLite goes on to the next row; any other value would
        // abort the query.
        sqlite3_exec(
            db, sql.toUtf8().constData(),
            [](void *into, int, char **row, char **) {
                // A NULL column is added as an empty string, so the list keeps one entry per row.
                static_cast<QStringList *>(into)->append(QString::fromUtf8(row[0] ? row[0] : ""));
                return 0;
            },
            &values, nullptr);
    }
    // Stands outside the condition because SQLite can hand back a handle even when opening fails;
    // closing a null one does nothing.
    sqlite3_close(db);
    return values;
}

// Sorted, so that the lists can be compared without depending on the order of rows.
const QString pendingIds = QStringLiteral("SELECT id FROM chat_message WHERE pending = 1 ORDER BY id");

} // namespace

// The cache of an update's unconfirmed start, on real SQLite files: the
// earlier version's file stays as it was until the start is confirmed.
class TestUnconfirmedCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void choosesTheFileOfThisStart_data();
    void choosesTheFileOfThisStart();
    void aConfirmedCopyTakesTheFilesPlaceAtTheNextStart();
    void thisReleasesRollbackGivesTheFileTheMessagesThatWait();
    void aCopyPutBackWithoutItGivesTheFileWhatWasTypedInIt();

private:
    void writeLayoutOne() const;
    // The copy as the new version leaves it: the earlier version's waiting
    // message sent (its id now the service's), one typed and waiting.
    void useTheCopy() const;

    std::unique_ptr<QTemporaryDir> m_support;
    QString m_file;
    QString m_copy;
};

void TestUnconfirmedCache::init()
{
    m_support = std::make_unique<QTemporaryDir>();
    m_file = CacheFile::path(m_support->path());
    m_copy = UnconfirmedCache::path(m_support->path(), transaction);
    // chooseForStart() is not told the transaction and takes it from here, so one left by an
    // earlier test would change its choice.
    UnconfirmedCache::startAwaitedBy(QString());
}

void TestUnconfirmedCache::cleanup()
{
    UnconfirmedCache::startAwaitedBy(QString());
}

void TestUnconfirmedCache::writeLayoutOne() const
{
    // Opening the missing file creates it. The statements are joined with nothing between them, so
    // each has to bring its own semicolon.
    sqlOn(m_file, versionOneCreationStatements().join(QString()) +
                      QStringLiteral("INSERT INTO user VALUES ('u1', 'Ann', 'ann', '', '', 1700000000, 0);"
                                     "INSERT INTO chat_message (id, status, content, conversation, creator, "
                                     "date, type, pending) VALUES ('typed-in-1.0.0', 0, 'Typed', 'c1', 'u1', "
                                     "1700000000, 0, 1);"
                                     "PRAGMA user_version = 1;"));
}

void TestUnconfirmedCache::useTheCopy() const
{
    // The UPDATE has no WHERE and so must run before the INSERT: at that point the table holds
    // only the earlier version's message. The other way round it would also reach the newly typed
    // one.
    sqlOn(m_copy,
          QStringLiteral("ALTER TABLE chat_message ADD COLUMN full_date INTEGER;"
                         "UPDATE chat_message SET id = 'server-typed-in-1.0.0', pending = 0;"
                         "INSERT INTO chat_message (id, status, content, conversation, creator, date, "
                         "type, pending) VALUES ('typed-in-2.0.0', 0, 'Typed', 'c1', 'u1', 1700000100, "
                         "0, 1);"
                         "PRAGMA user_version = 2;"));
}

void TestUnconfirmedCache::choosesTheFileOfThisStart_data()
{
    QTest::addColumn<bool>("awaited");
    QTest::addColumn<int>("fileLayout");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("usesTheCopy");
    QTest::newRow("no update waits for this start") << false << 1 << false << false;
    QTest::newRow("an update's start, an earlier layout") << true << 1 << false << true;
    // Layout 0 stands for no file: the start gets the copy's name, but there is nothing to copy,
    // so no copy is on disk yet.
    QTest::newRow("an update's start, no file yet") << true << 0 << false << true;
    QTest::newRow("an update's start, this layout") << true << layout << false << false;
    // confirm() runs before chooseForStart() here, so the start stays with the ordinary file
    // although its layout is earlier.
    QTest::newRow("an update's start confirmed before the cache opened") << true << 1 << true << false;
}

void TestUnconfirmedCache::choosesTheFileOfThisStart()
{
    QFETCH(bool, awaited);
    QFETCH(int, fileLayout);
    QFETCH(bool, confirmed);
    QFETCH(bool, usesTheCopy);
    if (fileLayout == 1)
        writeLayoutOne();
    else if (fileLayout == layout)
        sqlOn(m_file, QStringLiteral("CREATE TABLE t (x); PRAGMA user_version = 2;"));
    if (awaited)
        UnconfirmedCache::startAwaitedBy(transaction);
    if (confirmed)
        UnconfirmedCache::confirm(m_support->path(), transaction);
    const UnconfirmedCache::Choice choice = UnconfirmedCache::chooseForStart(m_support->path(), layout);
    // A choice carries the file name without its last suffix, hence completeBaseName().
    QCOMPARE(choice.databaseName,
             usesTheCopy ? QFileInfo(m_copy).completeBaseName() : CacheFile::databaseName());
    QCOMPARE(QFileInfo::exists(m_copy), usesTheCopy && fileLayout == 1);
    // Whatever was chosen, the earlier file must keep its layout and its waiting message.
    if (fileLayout == 1) {
        QCOMPARE(sqlOn(m_file, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
        QCOMPARE(sqlOn(m_file, pendingIds), QStringList{QStringLiteral("typed-in-1.0.0")});
    }
    // The copy records which messages were already waiting when it was made. That is what tells
    // them later from those typed in the new version.
    if (usesTheCopy && fileLayout == 1)
        QCOMPARE(sqlOn(m_copy, QStringLiteral("SELECT id FROM unconfirmed_origin")),
                 QStringList{QStringLiteral("typed-in-1.0.0")});
}

void TestUnconfirmedCache::aConfirmedCopyTakesTheFilesPlaceAtTheNextStart()
{
    writeLayoutOne();
    UnconfirmedCache::startAwaitedBy(transaction);
    UnconfirmedCache::chooseForStart(m_support->path(), layout);
    useTheCopy();
    UnconfirmedCache::confirm(m_support->path(), transaction);
    // Stands for the next start, which no update waits for.
    UnconfirmedCache::startAwaitedBy(QString());
    const UnconfirmedCache::Choice next = UnconfirmedCache::chooseForStart(m_support->path(), layout);
    QCOMPARE(next.databaseName, CacheFile::databaseName());
    QCOMPARE(sqlOn(m_file, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
    // The message sent by the new version has pending = 0, so only the one typed in the copy still
    // waits.
    QCOMPARE(sqlOn(m_file, pendingIds), QStringList{QStringLiteral("typed-in-2.0.0")});
    QCOMPARE(
        sqlOn(m_file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'unconfirmed_origin'")),
        QStringList());
    // The copy is gone too, and no journal file stays beside the cache.
    QCOMPARE(QDir(m_support->path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvane.sqlite")});
}

// The message the new version sent no longer waits in the file, and the one
// typed in it does: each goes out once.
void TestUnconfirmedCache::thisReleasesRollbackGivesTheFileTheMessagesThatWait()
{
    writeLayoutOne();
    UnconfirmedCache::startAwaitedBy(transaction);
    UnconfirmedCache::chooseForStart(m_support->path(), layout);
    useTheCopy();
    // Traced: the file waits with typed-in-1.0.0, which the copy records as its origin but no
    // longer holds as pending, so it is dropped; typed-in-2.0.0 waits only in the copy, so it is
    // added. The file stays at layout 1.
    QVERIFY(UnconfirmedCache::putBack(m_support->path(), transaction));
    QCOMPARE(sqlOn(m_file, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
    QCOMPARE(sqlOn(m_file, pendingIds), QStringList{QStringLiteral("typed-in-2.0.0")});
    QCOMPARE(QDir(m_support->path()).entryList(QDir::Files), QStringList{QStringLiteral("quorvane.sqlite")});
    // The first call used up the copy, so a second one answers false.
    QVERIFY(!UnconfirmedCache::putBack(m_support->path(), transaction));
}

// A helper of an earlier release put its version back, which went on with
// its own file: the next start gives that file only what was typed in the
// new version, and keeps the copy aside.
void TestUnconfirmedCache::aCopyPutBackWithoutItGivesTheFileWhatWasTypedInIt()
{
    writeLayoutOne();
    UnconfirmedCache::startAwaitedBy(transaction);
    UnconfirmedCache::chooseForStart(m_support->path(), layout);
    useTheCopy();
    // The earlier version sends its message meanwhile.
    sqlOn(m_file, QStringLiteral("UPDATE chat_message SET id = 'server-typed-in-1.0.0', pending = 0;"));
    // No confirm() and no putBack() came before this, so chooseForStart() finds a copy that nobody
    // settled.
    UnconfirmedCache::startAwaitedBy(QString());
    const UnconfirmedCache::Choice next = UnconfirmedCache::chooseForStart(m_support->path(), layout);
    QCOMPARE(next.databaseName, CacheFile::databaseName());
    // typed-in-1.0.0 must not return: the file has sent it itself, and waiting again would send it
    // twice.
    QCOMPARE(sqlOn(m_file, pendingIds), QStringList{QStringLiteral("typed-in-2.0.0")});
    QCOMPARE(sqlOn(m_file, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
    const QStringList aside =
        QDir(m_support->path()).entryList({QStringLiteral("quorvane.sqlite.v2.set-aside-*")});
    QCOMPARE(aside.size(), 1);
    // The copy has left its own path and lives on only under the set-aside name, so a later start
    // does not take it up again.
    QVERIFY(!QFileInfo::exists(m_copy));
}

QTEST_GUILESS_MAIN(TestUnconfirmedCache)
#include "tst_unconfirmed_cache.moc"
