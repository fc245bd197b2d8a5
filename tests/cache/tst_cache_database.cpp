/*
 * Exercises the cache database against real SQLite files: how a file is created, protected,
 * indexed, upgraded or set aside when it is opened, and how rows are then written, read, joined,
 * deleted and watched. Every case drives the cache from a TestPart thread, and the cases about
 * existing files first build one with a direct SQLite connection. Before a case starts, the data
 * folder is switched to a new temporary one, which must wait until the previous connection's name
 * has left the registry. Results are handed back to the main thread for checking, or are checked
 * inside the part where a case needs several steps on the same database.
 */
#include "cache/app_database.h"
#include "cache/app_database_manager.h"
#include "cache/sql/storage_rules.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/name_registry.h"
#include "error_of.h"
#include "expected_schema.h"
#include "peers/task_wait.h"
#include "test_part.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Follows the current XDG_DATA_HOME, so the result changes whenever a case switches folders and
// should not be kept across a switch. The call goes through AppPaths, which also narrows the
// folder's permissions; the permission case therefore builds its path another way.
QString databaseFile()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/quorvane.sqlite");
}

// A missing or unreadable file gives empty bytes, the same result as an empty file. Callers use it
// to compare a whole file before and after the cache has had it open.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs SQL on a file with a connection of the test's own, outside the cache.
void runDirectly(const QString &path, const char *sql)
{
    // The comparisons below return from this helper alone when they fail: the failure is recorded,
    // but the calling case goes on.
    sqlite3 *db = nullptr;
    // SQLite creates the file when it is missing, but not its folder, so the folder has to exist
    // before this call.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection also folds a write-ahead log back into the main file, so the
    // cache later finds everything in the one file.
    sqlite3_close(db);
}

// Reads through the cache's own connection, past the table classes, to see what SQLite really
// stores. Call it inside a part's run(), where the database object is in use.
QueryResult rawSelect(const QString &sql)
{
    return await(AppDatabase::instance().connection()->select({sql, {}}));
}

// Writes past the companions, for values they would not produce. The table is reported with the
// kind "insert" whatever the SQL does; one case below passes an UPDATE through here.
void rawWrite(const QString &sql, const QString &table)
{
    await(AppDatabase::instance().connection()->write({sql, {}}, {{table, UpdateKind::insert}}));
}

// A complete user row except for its `last_updated` stamp, which is left absent so that the cases
// can see what the cache does about it. The user name follows the name: "Ann" gives "ann".
UserCompanion user(const QString &id, const QString &name)
{
    return UserCompanion::insert(id, name, name.toLower(), QStringLiteral("thumb"), QStringLiteral("image"),
                                 SubscriptionStatus::active);
}

// The text must be one that Moment::parse accepts, since the result is dereferenced without a
// check. The texts used here name no time zone.
Moment local(const char *text)
{
    return *Moment::parse(QString::fromLatin1(text));
}

// The permission bits of a file or folder, 0 when it is missing.
int modeOf(const QString &path)
{
    // The struct needs its keyword here because a function of the same name hides the type.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // st_mode also holds the file type, which the mask removes: a regular file with 0100600 gives
    // 0600. The set-id and sticky bits stay in, so an unexpected one would fail the comparison.
    return int(status.st_mode & 07777);
}

// Asks Qt for the folder and does nothing to it, so the folder may be missing and its permissions
// stay as they are. Cases that place a file here first create the folder themselves.
QString applicationSupportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Lists the indexes made by a CREATE INDEX statement. Those SQLite adds on its own for primary
// keys and UNIQUE columns have no SQL text and are filtered out by the null check. Sorting by name
// makes the result comparable with a fixed list.
QStringList indexNames(const QString &table)
{
    QStringList names;
    for (const SqlRow &row :
         rawSelect(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' AND "
                            "sql IS NOT NULL ORDER BY name")
                 .arg(table))
             .rows())
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// The columns of the message table of the cache file the cache opens, each
// as "position|name|type|not null|default|key".
QStringList messageTableColumns()
{
    // The part ends when this function returns, so two calls in a row can look at two different
    // files, provided the caller waits in between for the connection's name to disappear.
    TestPart part;
    return part.run([] {
        await(AppDatabase::instance().connection()->ready());
        QStringList columns;
        // For `full_date` this gives "10|full_date|INTEGER|1|0|0": position 10, not null, default
        // 0, not in the key. A column without a default yields an empty field there, as
        // "0|id|TEXT|1||1" shows for the id, whose last 1 is its place in the key.
        for (const SqlRow &row : rawSelect(QStringLiteral("PRAGMA table_info(\"chat_message\")")).rows()) {
            QStringList fields;
            for (const char *field : {"cid", "name", "type", "notnull", "dflt_value", "pk"})
                fields << row.value(QString::fromLatin1(field)).toString();
            columns << fields.join(QLatin1Char('|'));
        }
        return columns;
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls init() before each case
// and again before each row of a case with data. Checks made inside part.run() leave only the
// lambda when they fail, so such a lambda must return nothing.
class TestCacheDatabase : public QObject {
    Q_OBJECT

private:
    // Holds the current case's folder until init() replaces it, so files can still be inspected
    // after the part that wrote them has ended.
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    // Both names become part of the data path, giving "QuorvaneTest/tst_cache_database" below
    // XDG_DATA_HOME, so they have to be set before a path is asked for.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_cache_database"));
    }

    void init()
    {
        // Each case opens a fresh file: the worker of the previous case must have ended.
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));
        // The assignment deletes the previous case's folder along with its files, which is why the
        // wait above has to come first.
        m_home = std::make_unique<QTemporaryDir>();
        // QStandardPaths reads the variable at each request, so the new folder applies from here
        // on without restarting the program.
        qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
    }

    // Opens the cache where no file exists and compares the result with the hand-written schema.
    // The names come from the cache's own list of entities, the SQL from SQLite's catalogue, and
    // both must agree on the order.
    void firstOpenCreatesTheNineTablesAtTheCurrentVersion()
    {
        QStringList debugLines;
        // The sink fills a local list from the part's thread. That needs no lock, because run()
        // blocks this thread while the part works.
        const auto previous = DebugOutput::setSink([&](const QString &line) { debugLines << line; });
        TestPart part;
        const auto [tables, version, entities] = part.run([] {
            AppDatabase &database = AppDatabase::instance();
            // A second request for the same object. The single "database connected" line expected
            // below shows that it opens nothing further.
            AppDatabase::instance();
            await(database.connection()->ready());
            QStringList names;
            for (const TableInfo *table : database.allSchemaEntities())
                names << table->actualTableName();
            // Rows of sqlite_master are numbered as the tables are created, so sorting by rowid
            // gives the order of creation. The type filter keeps the indexes out.
            return std::make_tuple(
                rawSelect(QStringLiteral(
                    "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")),
                rawSelect(QStringLiteral("PRAGMA user_version")).scalar().toInt(), names);
        });
        // Restored before the first check, because a failing check returns at once and would leave
        // a sink behind that refers to a local list that is gone.
        DebugOutput::setSink(previous);

        QVERIFY(QFile::exists(databaseFile()));
        // Written as a number and not taken from the class, so raising the schema version makes
        // this case fail until it is looked at again.
        QCOMPARE(version, 2);
        QCOMPARE(debugLines, QStringList{QStringLiteral("database connected")});
        const QStringList order{"user",       "friendship",   "game",
                                "match",      "conversation", "chat_message",
                                "attachment", "notification", "notifications_config"};
        QCOMPARE(entities, order);
        QCOMPARE(tables.size(), 9);
        const QStringList expected = expectedCreationStatements();
        for (int i = 0; i < 9; ++i) {
            const SqlRow row = tables.row(i);
            QCOMPARE(row.value(QStringLiteral("name")).toString(), order.at(i));
            // SQLite keeps the statement without "IF NOT EXISTS" and the closing semicolon.
            QString stored = expected.at(i);
            // replace() changes the copy in place and returns it, which allows chop() to be
            // chained on. The expected list itself is untouched.
            stored.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "))
                .chop(1);
            QCOMPARE(row.value(QStringLiteral("sql")).toString(), stored);
        }
    }

    void theCacheIsReadableByItsOwnerAlone_data()
    {
        QTest::addColumn<bool>("earlierFile");
        QTest::newRow("new file") << false;
        // A file and folder an earlier version left readable by everyone, in
        // WAL mode so that its write-ahead and shared-memory files appear too.
        QTest::newRow("earlier file 0644 in a 0755 folder") << true;
    }

    // Checks the modes of the folder, the main file and SQLite's two side files, once for a new
    // file and once for one that started out too open.
    void theCacheIsReadableByItsOwnerAlone()
    {
        QFETCH(bool, earlierFile);
        // Paths of their own: asking AppPaths for the folder would already narrow it.
        const QString folder = applicationSupportPath();
        const QString file = folder + QStringLiteral("/quorvane.sqlite");
        if (earlierFile) {
            QVERIFY(QDir().mkpath(folder));
            // WAL mode is stored in the file itself, so the cache's connection will use it as
            // well. The script sets no version, which leaves it at 0, and the "user" table is
            // missing; the upsert below succeeds only if the cache adds its tables to the existing
            // file.
            runDirectly(file, "PRAGMA journal_mode = WAL; CREATE TABLE kept (x INTEGER);");
            // The modes are set explicitly, because those of a newly made folder or file depend on
            // the umask of whoever runs the test.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther));
            // Confirms the starting point. Without it the case could pass on a folder that was
            // narrow from the beginning.
            QCOMPARE(modeOf(folder), 0755);
            QCOMPARE(modeOf(file), 0644);
        }
        TestPart part;
        // The side files must be looked at while the connection is open, since SQLite removes them
        // when the last connection closes. The upsert comes first because a write makes sure that
        // the log exists. In the row with a new file their modes are not checked, as they may be
        // absent and read as 0.
        const auto [walMode, shmMode] = part.run([file] {
            AppDatabase &database = AppDatabase::instance();
            await(database.upsert(database.user(), user("u1", "Ann")));
            return std::make_pair(modeOf(file + QStringLiteral("-wal")),
                                  modeOf(file + QStringLiteral("-shm")));
        });
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(file), 0600);
        if (earlierFile) {
            QCOMPARE(walMode, 0600);
            QCOMPARE(shmMode, 0600);
        }
    }

    // Each row is index SQL to add to a file that is otherwise current: none, or one of two
    // earlier indexes over the messages. The expected outcome is the same for all three, so an
    // earlier index has to be dropped as well as the present ones made.
    void theIndexesAreMadeAtEveryOpenWithoutChangingTheTables_data()
    {
        QTest::addColumn<QString>("earlierIndexes");
        QTest::newRow("made before the indexes existed") << QString();
        QTest::newRow("made with the conversation index over the id")
            << QStringLiteral("CREATE INDEX \"chat_message_by_conversation_date\" ON \"chat_message\" "
                              "(\"conversation\", \"date\", \"id\");");
        QTest::newRow("made with the conversation index by arrival")
            << QStringLiteral("CREATE INDEX \"chat_message_by_conversation_arrival\" ON \"chat_message\" "
                              "(\"conversation\", \"date\");");
    }

    // The file is built at the current version, so no upgrade step applies to it. The indexes can
    // appear only if opening creates them regardless of the version.
    void theIndexesAreMadeAtEveryOpenWithoutChangingTheTables()
    {
        QFETCH(QString, earlierIndexes);
        QVERIFY(QDir().mkpath(applicationSupportPath()));
        QString creation;
        // Joined without a separator, so this relies on every statement ending in its own
        // semicolon.
        for (const QString &statement : AppDatabase::creationStatements())
            creation += statement;
        // The version goes in last. With 0 left in place the cache would treat the file as one
        // without a schema version, and the case would test something else.
        creation += earlierIndexes +
                    QStringLiteral("PRAGMA user_version = %1;").arg(AppDatabase::currentSchemaVersion);
        runDirectly(databaseFile(), creation.toUtf8().constData());
        TestPart part;
        const auto [messages, notifications, matches, version] = part.run([] {
            await(AppDatabase::instance().connection()->ready());
            return std::make_tuple(indexNames(QStringLiteral("chat_message")),
                                   indexNames(QStringLiteral("notification")),
                                   indexNames(QStringLiteral("match")),
                                   rawSelect(QStringLiteral("PRAGMA user_version")).scalar().toInt());
        });
        // An index left over from the data rows would show up as an extra name in this list, since
        // the comparison is for the exact set.
        QCOMPARE(messages, (QStringList{QStringLiteral("chat_message_by_conversation_order"),
                                        QStringLiteral("chat_message_by_pending_date")}));
        QCOMPARE(notifications, QStringList{QStringLiteral("notification_by_date")});
        QCOMPARE(matches, QStringList{QStringLiteral("match_by_date")});
        // The version is the same as before the open, so making indexes does not count as a schema
        // change.
        QCOMPARE(version, 2);
    }

    // Writes one user, closes the cache, opens it again for reading and expects not a single byte
    // of the file to differ.
    void secondOpenMigratesNothing()
    {
        {
            // The inner block ends the part and with it the first connection; otherwise the second
            // part could share it and no second open would take place.
            TestPart first;
            first.run([] {
                await(AppDatabase::instance().upsert(AppDatabase::instance().user(), user("u1", "Ann")));
            });
        }
        // Ending the part does not by itself mean that the worker has finished with the file. Its
        // name leaving the registry is the sign to wait for before the bytes are read.
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));
        const QByteArray before = fileBytes(databaseFile());

        TestPart second;
        const auto [users, version] = second.run([] {
            AppDatabase &database = AppDatabase::instance();
            const QueryResult rows = await(database.select(SelectQuery(database.user())));
            return std::make_pair(database.user().mapRows(rows),
                                  rawSelect(QStringLiteral("PRAGMA user_version")).scalar().toInt());
        });
        QCOMPARE(version, 2);
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().name, QStringLiteral("Ann"));
        // Stricter than comparing rows: outside WAL mode, a committed change also moves a counter
        // in SQLite's file header, so writing the same values again would be noticed here.
        QCOMPARE(fileBytes(databaseFile()), before);
    }

    // Only version 3 reads it, as it does not say otherwise: it is set aside
    // as it was and the cache opens on a fresh file.
    void aLaterVersionIsSetAsideAndLeftAlone()
    {
        // Version 3 is one above the current 2. The table "kept" and its value 7 are unknown to
        // the cache and serve to show that the content survives.
        runDirectly(databaseFile(),
                    "CREATE TABLE kept (x INTEGER); INSERT INTO kept VALUES (7); PRAGMA user_version = 3;");
        // Taken before the cache sees the file, and compared at the end with the renamed file.
        const QByteArray before = fileBytes(databaseFile());
        {
            TestPart part;
            const auto [version, users] = part.run([] {
                AppDatabase &database = AppDatabase::instance();
                return std::make_pair(rawSelect(QStringLiteral("PRAGMA user_version")).scalar().toInt(),
                                      await(database.select(SelectQuery(database.user()))).size());
            });
            // Version 2 and an empty user table show that the open continued on a newly created
            // file and not on the one from version 3.
            QCOMPARE(version, 2);
            QCOMPARE(users, 0);
        }
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));
        // The name carries the version found in the file, followed by a part that varies, hence
        // the wildcard.
        const QStringList aside =
            QDir(applicationSupportPath()).entryList({QStringLiteral("quorvane.sqlite.v3.set-aside-*")});
        // Exactly one match is needed before first() may be used; it also shows that the file was
        // set aside once.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(QDir(applicationSupportPath()).filePath(aside.first())), before);
    }

    // Upgrades a version 1 file with three messages, two of them within the same second. Nothing
    // but their order of insertion tells those two apart, so the upgrade has to turn it into a
    // rank.
    void aFileOfVersionOneKeepsItsMessagesInTheirOrder()
    {
        QVERIFY(QDir().mkpath(applicationSupportPath()));
        // The second "tie" came after the first within the same second, and the
        // old index stood over (conversation, date).
        QString file = versionOneCreationStatements().join(QString());
        // The user row is given by position and must match the seven columns in order. The
        // messages name their columns, which leaves `updated_at` and `parent_message` null.
        // "second tie" is inserted last and is the one marked pending.
        file += QStringLiteral(
            "CREATE INDEX \"chat_message_by_conversation_arrival\" ON \"chat_message\" (\"conversation\", "
            "\"date\");"
            "INSERT INTO user VALUES ('u1', 'Ann', 'ann', '', '', 1700000000, 0);"
            "INSERT INTO chat_message (id, status, content, conversation, creator, date, type, pending) "
            "VALUES "
            "('older', 2, 'Older', 'c1', 'u1', 1699999990, 0, 0), "
            "('first tie', 2, 'First', 'c1', 'u1', 1700000000, 0, 0), "
            "('second tie', 2, 'Second', 'c1', 'u1', 1700000000, 0, 1);"
            "PRAGMA user_version = 1;");
        runDirectly(databaseFile(), file.toUtf8().constData());
        TestPart part;
        const auto [order, rows, indexes, version] = part.run([] {
            AppDatabase &database = AppDatabase::instance();
            QStringList ids;
            // Sorts by the two columns the upgrade adds, newest first. Joining id and full date
            // into one text lets a single comparison check the order and the converted values.
            for (const SqlRow &row :
                 rawSelect(QStringLiteral("SELECT id, full_date FROM chat_message WHERE conversation = 'c1' "
                                          "ORDER BY full_date DESC, tie_rank DESC"))
                     .rows())
                ids << row.value(QStringLiteral("id")).toString() + QLatin1Char('@') +
                           row.value(QStringLiteral("full_date")).toString();
            return std::make_tuple(
                ids,
                database.chatMessage().mapRows(await(database.select(SelectQuery(database.chatMessage())))),
                indexNames(QStringLiteral("chat_message")),
                rawSelect(QStringLiteral("PRAGMA user_version")).scalar().toInt());
        });
        QCOMPARE(version, 2);
        // The full date counts microseconds, so the stored second is multiplied by a million:
        // 1700000000 becomes 1700000000000000. Both ties get the same value, and the later one
        // comes first because its rank is higher.
        QCOMPARE(order, (QStringList{QStringLiteral("second tie@1700000000000000"),
                                     QStringLiteral("first tie@1700000000000000"),
                                     QStringLiteral("older@1699999990000000")}));
        // This query has no sort order, so index 2 stands for the third row inserted, as a plain
        // scan of the table returns it.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).content, QStringLiteral("Second"));
        QVERIFY(rows.at(2).pending);
        // The old index by arrival must be gone, not just joined by the new ones.
        QCOMPARE(indexes, (QStringList{QStringLiteral("chat_message_by_conversation_order"),
                                       QStringLiteral("chat_message_by_pending_date")}));
    }

    // Once migrated, a file of version one has the message table of a fresh
    // file: the same columns in the same places, types, nullability and defaults.
    void aMigratedMessageTableIsTheOneOfAFreshFile()
    {
        // The version 1 file holds no rows here, since the case is about the shape of the table
        // alone.
        QVERIFY(QDir().mkpath(applicationSupportPath()));
        const QString file =
            versionOneCreationStatements().join(QString()) + QStringLiteral("PRAGMA user_version = 1;");
        runDirectly(databaseFile(), file.toUtf8().constData());
        // Opens the file, which upgrades it, reads the columns and ends the part again.
        const QStringList migrated = messageTableColumns();
        // The fresh file is opened under the same connection name, so the first worker has to be
        // gone before the folder is switched.
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));

        // A second home beside m_home. The variable keeps pointing to it after the case, until the
        // next init() sets it again.
        QTemporaryDir freshHome;
        qputenv("XDG_DATA_HOME", freshHome.path().toUtf8());
        // Proves that the switch took effect. If the path still led to the upgraded file, the
        // comparison below would compare that file with itself.
        QVERIFY(!QFile::exists(databaseFile()));
        const QStringList fresh = messageTableColumns();
        // The local folder is deleted when this function returns, so the worker must have let go
        // of the file by then.
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));

        // Guards the comparison that follows: two empty lists would be equal too. Twelve is the
        // ten columns of version 1 plus the two added ones.
        QCOMPARE(fresh.size(), 12);
        QCOMPARE(migrated, fresh);
    }

    // Forces an error during the upgrade and checks that the error reaches the caller and that no
    // part of the upgrade stays in the file.
    void anUpgradeThatFailsLeavesTheFileAsItWas()
    {
        QVERIFY(QDir().mkpath(applicationSupportPath()));
        // A file that claims version 1 but already has one of the new columns.
        QString file = versionOneCreationStatements().join(QString());
        // SQLite refuses to add a column that exists already, so the upgrade fails when it reaches
        // `tie_rank`.
        file +=
            QStringLiteral("ALTER TABLE chat_message ADD COLUMN tie_rank INTEGER; PRAGMA user_version = 1;");
        runDirectly(databaseFile(), file.toUtf8().constData());
        const QByteArray before = fileBytes(databaseFile());
        {
            TestPart part;
            // The error is turned into text on the part's own thread, and only that text is handed
            // back. An open that succeeded would give an empty text and fail the next check.
            const QString openError = part.run(
                [] { return errorOf([] { await(AppDatabase::instance().connection()->ready()); }); });
            // Looks for the column name alone, so the check does not depend on SQLite's full
            // wording but still rules out an unrelated failure.
            QVERIFY2(openError.contains(QLatin1String("tie_rank")), qPrintable(openError));
        }
        QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(QStringLiteral("quorvane"))));
        // Compared only after the worker has ended, when a rolled back change can no longer be in
        // flight.
        QCOMPARE(fileBytes(databaseFile()), before);
    }

    // Uses the debug sink to get into the constructor: opening the database writes a debug line,
    // and the sink asks for the instance again while the first request is still being served.
    void reenteringTheConstructionFails()
    {
        TestPart part;
        const auto [inner, sameObject] = part.run([] {
            QString innerError;
            // The nested error is caught inside the sink, so the outer construction can finish.
            // Each debug line overwrites the text, so a line written after the construction would
            // replace it with an empty one.
            const auto previous = DebugOutput::setSink(
                [&](const QString &) { innerError = errorOf([] { AppDatabase::instance(); }); });
            AppDatabase *first = &AppDatabase::instance();
            DebugOutput::setSink(previous);
            // The failed nested request must not have damaged the first: asking again returns the
            // same object.
            return std::make_pair(innerError, first == &AppDatabase::instance());
        });
        QCOMPARE(inner, QStringLiteral("Bad state: AppDatabase is already being initialized"));
        QVERIFY(sameObject);
    }

    // Shows that a caller need not wait for ready(): a statement issued early is carried out once
    // the connection is there.
    void statementIssuedBeforeTheConnectionIsEstablishedCompletes()
    {
        TestPart part;
        const auto [pendingAtFirst, rows] = part.run([] {
            AppDatabase &database = AppDatabase::instance();
            // Read directly after the instance is obtained and before control returns to the event
            // loop. If the connection were already established here, the case would prove nothing,
            // so the value is checked below.
            const bool pending = !database.connection()->isEstablished();
            // A QCoro task starts running when it is created, so the select is issued here and not
            // at the await. It is moved below because a task cannot be copied.
            auto task = database.select(SelectQuery(database.conversation()));
            return std::make_pair(pending, await(std::move(task)).size());
        });
        QVERIFY(pendingAtFirst);
        QCOMPARE(rows, 0);
    }

    // Covers both halves of an upsert: an insert that leaves a column to its default, and an
    // overwrite that must not touch a column the companion leaves out.
    void upsertInsertsOrOverwritesOnlyThePresentColumns()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            // The unread count is absent, so the new row gets the table's default of 0.
            const ConversationCompanion reachedEnd{.id = "c1", .hasReachedEnd = true};
            await(db.upsert(db.conversation(), reachedEnd));
            QCOMPARE(db.conversation().mapRows(await(db.select(SelectQuery(db.conversation())))),
                     (QList<ConversationData>{{.id = "c1", .unreadCount = 0, .hasReachedEnd = true}}));

            // Stored directly with 5 unread messages, a value different from the default, so that
            // a reset to 0 would be visible.
            rawWrite(QStringLiteral("INSERT INTO conversation VALUES ('c2', 5, 0)"),
                     QStringLiteral("conversation"));
            // Done twice on purpose: the second run finds the row already as requested and still
            // has to succeed.
            await(db.upsert(db.conversation(), ConversationCompanion{.id = "c2", .hasReachedEnd = true}));
            await(db.upsert(db.conversation(), ConversationCompanion{.id = "c2", .hasReachedEnd = true}));
            const auto rows = db.conversation().mapRows(await(db.select(
                SelectQuery(db.conversation()).where(db.conversation().column("id").equals("c2")))));
            // The 5 is kept because the companion has no unread count, while the flag changes from
            // 0 to 1.
            QCOMPARE(rows, (QList<ConversationData>{{.id = "c2", .unreadCount = 5, .hasReachedEnd = true}}));
        });
    }

    void upsertStampsNewRowsAndKeepsAbsentStamps()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            // The time is taken on both sides of the write, since the exact second of the stamp
            // cannot be known. The stamp has to lie between the two, ends included.
            const qint64 before = Moment::now().secondsSinceEpoch();
            await(db.upsert(db.user(), user("u1", "Ann")));
            const qint64 after = Moment::now().secondsSinceEpoch();
            // Reads the table anew at each call. first() needs a row to exist and is unambiguous
            // because the case works with a single user.
            auto read = [&] { return db.user().mapRows(await(db.select(SelectQuery(db.user())))).first(); };
            const qint64 stamped = read().lastUpdated.secondsSinceEpoch();
            QVERIFY(stamped >= before && stamped <= after);

            // Built without a stamp, like the first one: an absent stamp is filled in for a new
            // row but must leave an existing row's stamp alone.
            UserCompanion renamed = user("u1", "Anne");
            await(db.upsert(db.user(), renamed));
            QCOMPARE(read().name, QStringLiteral("Anne"));
            QCOMPARE(read().lastUpdated.secondsSinceEpoch(), stamped);

            // A stamp that is given replaces the stored one. The column holds whole seconds, so
            // the .750 is lost and the value reads back as 10:00:00.
            renamed.lastUpdated = local("2020-01-01T10:00:00.750");
            await(db.upsert(db.user(), renamed));
            QCOMPARE(read().lastUpdated, local("2020-01-01T10:00:00"));
        });
    }

    // Three writes that fail for different reasons: a required value missing, a constraint of
    // SQLite, and a conflict between two rows of one batch. The tables have to be empty at the
    // end.
    void refusedWritesLeaveTheTableUnchanged()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            // The missing name is reported with the cache's own message, which names the column.
            UserCompanion nameless = user("u1", "Ann");
            nameless.name = Value<QString>::absent();
            const QString integrity = errorOf([&] { await(db.upsert(db.user(), nameless)); });
            QVERIFY2(
                integrity.contains(QStringLiteral("• name: This value was required, but isn't present\n")),
                qPrintable(integrity));

            // The missing status gets past that check and is refused by SQLite, so its error has
            // another form. The user table must be empty for this: the companion still has to go
            // in as a new row.
            UserCompanion withoutStatus = user("u1", "Ann");
            withoutStatus.subscriptionStatus = Value<SubscriptionStatus>::absent();
            const QString database = errorOf([&] { await(db.upsert(db.user(), withoutStatus)); });
            QVERIFY2(database.startsWith(QLatin1String(
                         "DatabaseError: NOT NULL constraint failed: user.subscription_status")),
                     qPrintable(database));

            // The ids differ but both games have the API id 10, so the second one breaks the
            // UNIQUE rule on a column other than the key.
            const QList<GameCompanion> games{
                GameCompanion::insert("g1", "One", "one", 10, {PlatformId::pc}, {}, "d"),
                GameCompanion::insert("g2", "Two", "two", 10, {}, {}, "d"),
            };
            const QString unique = errorOf([&] { await(db.upsertAll(db.game(), games)); });
            QVERIFY2(unique.contains(QLatin1String("UNIQUE constraint failed: game.api_id")),
                     qPrintable(unique));

            QCOMPARE(await(db.select(SelectQuery(db.user()))).size(), 0);
            // The first game was valid on its own. Finding none shows that a batch is stored
            // completely or not at all.
            QCOMPARE(await(db.select(SelectQuery(db.game()))).size(), 0);
        });
    }

    // Stores rows, then writes them again with companions that say nothing about the pending flag
    // or the creation stamp, and expects both to be as they were.
    void pendingAndCreationStampsSurviveLaterUpserts()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            const Moment sent = local("2024-02-01T09:30:00");
            // insert() does not set the pending flag, so it is added separately. The second
            // message goes without it and shows the default of false.
            ChatMessageCompanion pending = ChatMessageCompanion::insert(
                "m1", ChatMessageStatus::sent, "hi", "c1", "u1", sent, ChatMessageType::user);
            pending.pending = true;
            await(db.upsert(db.chatMessage(), pending));
            await(db.upsert(db.chatMessage(),
                            ChatMessageCompanion::insert("m2", ChatMessageStatus::sent, "yo", "c1", "u1",
                                                         sent, ChatMessageType::user)));
            // The same message with a new status and no word about `pending`. The status must
            // change to delivered while the flag stays true.
            ChatMessageCompanion fromService{.id = "m1",
                                             .status = ChatMessageStatus::delivered,
                                             .content = "hi",
                                             .conversation = "c1",
                                             .creator = "u1",
                                             .date = sent,
                                             .updatedAt = std::nullopt,
                                             .type = ChatMessageType::user};
            await(db.upsert(db.chatMessage(), fromService));
            // Sorted by id, so index 0 is "m1" and index 1 is "m2".
            const auto messages = db.chatMessage().mapRows(
                await(db.select(SelectQuery(db.chatMessage()).orderBy(db.chatMessage().column("id")))));
            QCOMPARE(messages.size(), 2);
            QVERIFY(messages.at(0).pending);
            QCOMPARE(messages.at(0).status, ChatMessageStatus::delivered);
            QVERIFY(!messages.at(1).pending);

            NotificationCompanion notification{.id = "n1",
                                               .type = NotificationType::request,
                                               .title = "t",
                                               .thumb = std::nullopt,
                                               .sender = std::nullopt,
                                               .path = "p",
                                               .read = false,
                                               .date = sent};
            await(db.upsert(db.notification(), notification));
            // Replaces the automatic creation stamp with second 1000, long past, so that a second
            // upsert stamping the row anew could not go unnoticed.
            rawWrite(QStringLiteral("UPDATE notification SET created_at = 1000"),
                     QStringLiteral("notification"));
            notification.read = true;
            await(db.upsert(db.notification(), notification));
            const auto stored =
                db.notification().mapRows(await(db.select(SelectQuery(db.notification())))).first();
            QCOMPARE(stored.createdAt, Moment::fromSecondsSinceEpoch(1000));
            QVERIFY(stored.read);
        });
    }

    // Follows a message from its temporary id to its final one and counts how often a live query
    // runs along the way. Changes that touch no row must not make it run.
    void updatesWriteThePresentColumnsOfTheSelectedRowsOnly()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            const Moment sent = local("2024-02-01T09:30:00");
            ChatMessageCompanion pending = ChatMessageCompanion::insert(
                "tmp", ChatMessageStatus::sent, "hi", "c1", "u1", sent, ChatMessageType::match);
            pending.pending = true;
            // insert() is not an upsert: repeating it with the same id is an error and does not
            // overwrite the row.
            await(db.insert(db.chatMessage(), pending));
            QVERIFY(errorOf([&] {
                        await(db.insert(db.chatMessage(), pending));
                    }).contains(QLatin1String("UNIQUE constraint failed: chat_message.id")));

            // The case owns the live query through the pointer, so it ends with the lambda at the
            // latest.
            std::unique_ptr<LiveQuery> watched(db.watch(SelectQuery(db.chatMessage())));
            // The first run happens later on the event loop. Waiting for it gives a settled count
            // of 1 to compare against.
            QTRY_COMPARE(watched->runCount(), 1);
            const Column id = db.chatMessage().column("id");
            // The condition matches no row, so the update reports 0 and the count below stays at
            // 1.
            QCOMPARE(
                await(db.update(db.chatMessage(), ChatMessageCompanion{.status = ChatMessageStatus::read},
                                id.equals("unknown"))),
                0);
            QCOMPARE(watched->runCount(), 1);

            // The companion replaces the id as well, so the update changes the key of the row
            // found under "tmp". The content and type are left out and have to stay "hi" and
            // match.
            const ChatMessageCompanion confirmed{.id = "server-id",
                                                 .status = ChatMessageStatus::sent,
                                                 .date = local("2024-02-01T09:31:00"),
                                                 .pending = false};
            QCOMPARE(await(db.update(db.chatMessage(), confirmed, id.equals("tmp"))), 1);
            // One row changed, so the live query runs once more and the count goes from 1 to 2.
            QTRY_COMPARE(watched->runCount(), 2);
            const auto rows = db.chatMessage().mapRows(await(db.select(SelectQuery(db.chatMessage()))));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().id, QStringLiteral("server-id"));
            QCOMPARE(rows.first().content, QStringLiteral("hi"));
            QCOMPARE(rows.first().type, ChatMessageType::match);
            QVERIFY(!rows.first().pending);
            QCOMPARE(rows.first().date, local("2024-02-01T09:31:00"));

            QCOMPARE(await(db.deleteWhere(db.chatMessage(), id.equals("server-id"))), 1);
            QCOMPARE(await(db.select(SelectQuery(db.chatMessage()))).size(), 0);
        });
    }

    // Each row holds an insert, its table and the start of the expected error; an empty error
    // means that the read must succeed. Where a position is listed on both sides of the limit, as
    // with subscriptions 3 and 4 or attachments 4 and 5, the lower one is the last that is valid.
    // The inserts give their values by position, so a column added to a table has to be added here
    // too.
    void storedPositionsOutsideTheirOrderFailTheRead_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("error");
        QTest::newRow("user subscription 3") << "INSERT INTO user VALUES ('u', 'n', 'un', 't', 'i', 0, 3)"
                                             << "user"
                                             << "";
        QTest::newRow("user subscription 4") << "INSERT INTO user VALUES ('u', 'n', 'un', 't', 'i', 0, 4)"
                                             << "user"
                                             << "RangeError";
        QTest::newRow("friendship status 2") << "INSERT INTO friendship VALUES ('f', 'u', 2, 0, 0)"
                                             << "friendship"
                                             << "RangeError";
        QTest::newRow("match platform 17")
            << "INSERT INTO match VALUES ('m','g','t',17,0,'u','d',30,0,NULL,0,'[]','[]','[]',0,0,NULL,0)"
            << "match"
            << "RangeError";
        // The platform is 16 here instead of 17, which leaves the status 4 as the value under
        // test.
        QTest::newRow("match status 4")
            << "INSERT INTO match VALUES ('m','g','t',16,0,'u','d',30,0,NULL,4,'[]','[]','[]',0,0,NULL,0)"
            << "match"
            << "RangeError";
        // The last two zeros are `full_date` and `tie_rank`, the columns that came with version 2.
        QTest::newRow("message status 4")
            << "INSERT INTO chat_message VALUES ('m',4,'c','c','u',0,NULL,NULL,0,0,0,0)"
            << "chat_message"
            << "RangeError";
        QTest::newRow("notification type 3")
            << "INSERT INTO notification VALUES ('n',3,'t',NULL,NULL,'p',0,0,0)"
            << "notification"
            << "RangeError";
        QTest::newRow("attachment type 4") << "INSERT INTO attachment VALUES ('a','m',NULL,'f',4,0,NULL)"
                                           << "attachment"
                                           << "";
        QTest::newRow("attachment type 5") << "INSERT INTO attachment VALUES ('a','m',NULL,'f',5,0,NULL)"
                                           << "attachment"
                                           << "RangeError";
        QTest::newRow("settings status 3") << "INSERT INTO notifications_config VALUES ('o',0,3,NULL)"
                                           << "notifications_config"
                                           << "RangeError";
        // The list mixes a known id with an unknown one: a single unknown entry makes the whole
        // read fail.
        QTest::newRow("game with unknown platform")
            << "INSERT INTO game VALUES ('g','n','s',1,'[4,999]',NULL,'[]','d',0)"
            << "game"
            << "Bad state";
        // Text that is not a list is tolerated for the screenshots and reads as an empty list,
        // unlike the unknown platform above.
        QTest::newRow("game with unreadable list")
            << "INSERT INTO game VALUES ('g','n','s',1,'[4]',NULL,'x','d',0)"
            << "game"
            << "";
    }

    void storedPositionsOutsideTheirOrderFailTheRead()
    {
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QFETCH(QString, error);
        TestPart part;
        const QString failure = part.run([insert, table] {
            AppDatabase &db = AppDatabase::instance();
            // Stays outside errorOf(), so an insert that fails is not mistaken for a failing read.
            // The rows name users and games that are not stored, so this also relies on the
            // connection not enforcing references.
            rawWrite(insert, table);
            for (const TableInfo *entity : db.allTables()) {
                if (entity->actualTableName() != table)
                    continue;
                // The select is run on the generic table, while decoding needs the typed one,
                // hence the chain of names below. A table missing from that chain would fall
                // through to the game branch.
                return errorOf([&] {
                    const QueryResult rows = await(db.select(SelectQuery(*entity)));
                    const SqlRow row = rows.row(0);
                    if (table == QLatin1String("user"))
                        QCOMPARE(db.user().map(row, "user").subscriptionStatus, SubscriptionStatus::expired);
                    else if (table == QLatin1String("friendship"))
                        db.friendship().map(row, "friendship");
                    else if (table == QLatin1String("match"))
                        db.match().map(row, "match");
                    else if (table == QLatin1String("chat_message"))
                        db.chatMessage().map(row, "chat_message");
                    else if (table == QLatin1String("notification"))
                        db.notification().map(row, "notification");
                    else if (table == QLatin1String("attachment"))
                        QCOMPARE(db.attachment().map(row, "attachment").type, AttachmentType::poll);
                    else if (table == QLatin1String("notifications_config"))
                        db.notificationsConfig().map(row, "notifications_config");
                    else
                        QCOMPARE(db.game().map(row, "game").screenshots, QStringList());
                });
            }
            // Reached when no table has the given name. The text is neither empty nor the start of
            // an expected error, so a misspelt row fails either way.
            return QStringLiteral("no such table");
        });
        if (error.isEmpty())
            QCOMPARE(failure, QString());
        else
            QVERIFY2(failure.startsWith(error), qPrintable(failure));
    }

    // Two notifications, one with a stored sender and one without, check that an outer join keeps
    // both and that each table's columns are found under the right name. A grouped query then
    // checks the computed columns.
    void joinsReadEachTableUnderItsName()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            await(db.upsert(db.user(), user("u1", "Ann")));
            const Moment when = local("2024-02-01T09:30:00");
            // "n1" is sent by the stored user u1, "n2" by u9, who does not exist.
            for (const char *id : {"n1", "n2"}) {
                await(db.upsert(db.notification(),
                                NotificationCompanion{.id = id,
                                                      .type = NotificationType::system,
                                                      .title = "t",
                                                      .sender = id == QLatin1String("n1")
                                                                    ? std::optional<QString>("u1")
                                                                    : std::optional<QString>("u9"),
                                                      .path = "p",
                                                      .read = false,
                                                      .date = when}));
            }
            // The alias gives the joined user table a name of its own, which then prefixes its
            // columns in the result.
            const UserTable sender = db.user().createAlias("notification__sender__user__id");
            SelectQuery query(db.notification());
            // Both notifications have the same date, so the second sort key decides: ids in
            // descending order put "n2" first.
            query.leftOuterJoin(sender, sender.column("id").equalsColumn(db.notification().column("sender")))
                .orderBy(db.notification().column("date"), SelectQuery::Order::descending)
                .orderBy(db.notification().column("id"), SelectQuery::Order::descending)
                .limit(20);
            const QList<SqlRow> rows = await(db.select(query)).rows();
            QCOMPARE(rows.size(), 2);
            QCOMPARE(db.notification().map(rows.at(0), "notification").id, QStringLiteral("n2"));
            // A null id is how a reader recognises that the join found no partner, and it should
            // be checked before the row is mapped as a user.
            QVERIFY(rows.at(0).value(sender.column("id").resultKey()).isNull());
            QCOMPARE(sender.map(rows.at(1), sender.aliasedName()).name, QStringLiteral("Ann"));

            SelectQuery newest(db.notification());
            newest.addColumn(db.notification().column("type"))
                .addAggregate(SelectQuery::Aggregate::max, db.notification().column("date"), "newest")
                .addAggregate(SelectQuery::Aggregate::count, db.notification().column("id"), "count")
                .groupBy(db.notification().column("type"));
            // Both notifications are of the system type, so there is one group: its newest date is
            // the shared one and its count is 2.
            const SqlRow grouped = await(db.select(newest)).row(0);
            QCOMPARE(grouped.value("newest").toLongLong(), when.secondsSinceEpoch());
            QCOMPARE(grouped.value("count").toLongLong(), 2);
            QCOMPARE(newest.readTables(), QSet<QString>{"notification"});
            // The joined table is listed as "user", its real name, and not under the alias.
            QCOMPARE(query.readTables(), (QSet<QString>{"notification", "user"}));
        });
    }

    // Deletes through the managers, with and without a filter, and watches what a live query makes
    // of it: a deletion that removes rows delivers a new result, one that removes nothing stays
    // silent.
    void managersEmptyTheirTablesAndTellTheLiveQueries()
    {
        TestPart part;
        part.run([] {
            AppDatabase &db = AppDatabase::instance();
            const Moment when = local("2024-02-01T09:30:00");
            await(db.upsert(db.user(), user("u1", "Ann")));
            await(db.upsert(db.friendship(),
                            FriendshipCompanion::insert("f1", "u1", FriendshipStatus::alive, when)));
            for (const char *id : {"m1", "m2"}) {
                ChatMessageCompanion message = ChatMessageCompanion::insert(
                    id, ChatMessageStatus::sent, "x", "c1", "u1", when, ChatMessageType::user);
                message.pending = QLatin1String(id) == QLatin1String("m1");
                await(db.upsert(db.chatMessage(), message));
            }

            std::unique_ptr<LiveQuery> messages(db.watch(SelectQuery(db.chatMessage())));
            QList<qsizetype> sizes;
            // Connected after the query is made but before control returns to the event loop, so
            // the first result of two rows is recorded as well.
            QObject::connect(messages.get(), &LiveQuery::updated,
                             [&](const QueryResult &rows) { sizes << rows.size(); });
            QTRY_COMPARE(sizes, QList<qsizetype>{2});

            // The filter matches nothing: no rows are deleted and the run count stays at 1.
            QCOMPARE(await(db.managers()
                               .chatMessage()
                               .filter(db.chatMessage().column("id").equals("nothing"))
                               .deleteRows()),
                     0);
            QCOMPARE(messages->runCount(), 1);
            QCOMPARE(await(db.managers().chatMessage().deleteRows()), 2);
            // One further result for the whole deletion, not one for each of the two messages.
            QTRY_COMPARE(sizes, (QList<qsizetype>{2, 0}));
            // Emptying an empty table counts as no change, so the count of 2 checked next includes
            // the first run and the one real deletion.
            QCOMPARE(await(db.managers().chatMessage().deleteRows()), 0);
            QCOMPARE(messages->runCount(), 2);

            // The friendship refers to this user, yet it is still there afterwards: deleting a
            // user neither fails on the reference nor takes the friendship along.
            QCOMPARE(await(db.managers().user().deleteRows()), 1);
            QCOMPARE(await(db.managers().friendship().get()).size(), 1);
            // A filter compares against the value in the column, so the enum has to be converted
            // to its stored form first.
            const auto alive = db.managers().friendship().filter(
                db.friendship().column("status").equals(StorageRules::stored(FriendshipStatus::alive)));
            QCOMPARE(await(alive.get()).first().id, QStringLiteral("f1"));
        });
    }
};

// Provides a main() with a QCoreApplication and its event loop, which the waits need, but no
// graphical parts. The moc output is included below because the test class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestCacheDatabase)
#include "tst_cache_database.moc"
