/*
 * Signs in to a server process once, opens the cache database, and checks how RepositoryManager
 * shares that database and what clearAllData() removes. The clearing case puts one row in each of
 * nine tables, records the deletions the connection reports while clearing runs, and compares
 * their order and the rows left behind. The last case creates files next to the database file and
 * checks that clearing deletes them but keeps the database itself.
 */
#include "cache/cache_file.h"
#include "cache/repository_manager.h"
#include "cache/repository_test_support.h"
#include "core/app_paths.h"

#include <QTest>

using namespace RepositoryTestSupport;

class TestRepositoryManager : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    // Points at the object openCache() returns by reference; the class never deletes it.
    AppDatabase *m_database = nullptr;

    // Writes one row to each table. Rows that name another row's id come after it: match m1 uses
    // g1 and u1, chat_message x1 uses c1 and u1, and attachment a1 uses x1. Keep that order when
    // adding tables.
    void fillEveryTable()
    {
        const std::pair<QString, QString> rows[] = {
            {QStringLiteral("INSERT INTO \"user\" VALUES ('u1', 'n', 'u', 't', 'i', 0, 0)"),
             QStringLiteral("user")},
            {QStringLiteral("INSERT INTO \"friendship\" VALUES ('f1', 'u1', 0, 0, 0)"),
             QStringLiteral("friendship")},
            {QStringLiteral("INSERT INTO \"game\" VALUES ('g1', 'n', 's', 1, '[]', NULL, '[]', 'd', 0)"),
             QStringLiteral("game")},
            {QStringLiteral(
                 "INSERT INTO \"match\" VALUES ('m1', 'g1', 't', 0, 0, 'u1', 'd', 1, 0, NULL, 0, '[]', "
                 "'[]', '[]', 0, 0, NULL, 0)"),
             QStringLiteral("match")},
            {QStringLiteral("INSERT INTO \"conversation\" VALUES ('c1', 2, 1)"),
             QStringLiteral("conversation")},
            {QStringLiteral(
                 "INSERT INTO \"chat_message\" VALUES ('x1', 0, 'c', 'c1', 'u1', 0, NULL, NULL, 0, 1, 0, 0)"),
             QStringLiteral("chat_message")},
            {QStringLiteral("INSERT INTO \"attachment\" VALUES ('a1', 'x1', NULL, 'f', 0, 0, NULL)"),
             QStringLiteral("attachment")},
            {QStringLiteral("INSERT INTO \"notification\" VALUES ('n1', 0, 't', NULL, NULL, 'p', 0, 0, 0)"),
             QStringLiteral("notification")},
            {QStringLiteral("INSERT INTO \"notifications_config\" VALUES ('o', 0, 0, NULL)"),
             QStringLiteral("notifications_config")},
        };
        for (const auto &[sql, table] : rows)
            await(m_database->connection()->write(SqlStatement{sql, {}}, {}));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every case of the class, so none of them runs with
        // m_database still null.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_repository_manager"), qPrintable(m_server.errorText()));
        m_database = &openCache();
    }

    void theRegistryIsOnePerThreadOverTheOneDatabase()
    {
        RepositoryManager &first = RepositoryManager::instance();
        QCOMPARE(&RepositoryManager::instance(), &first);
        QCOMPARE(&first.database(), m_database);
    }

    void clearingEmptiesTheSevenServiceTablesInOrder()
    {
        // Rows left by an earlier case would clash with the fixed ids that fillEveryTable()
        // inserts.
        emptyEveryTable(*m_database);
        fillEveryTable();
        QStringList emptied;
        // Connected only after the fill, so the list holds what clearing reports and not the
        // inserts.
        const QMetaObject::Connection watch =
            connect(m_database->connection(), &DatabaseConnection::tablesUpdated, this,
                    [&emptied](const TableUpdates &updates) {
                        for (const TableUpdate &update : updates) {
                            if (update.kind == UpdateKind::deletion)
                                emptied << update.table;
                        }
                    });

        await(RepositoryManager::instance().clearAllData());
        // The lambda writes to a local list through a reference while its context object is the
        // whole test, so the connection has to end before this function returns.
        disconnect(watch);

        // The comparison covers order as well as content: a table cleared earlier or later than
        // listed here fails the case even if it ends up empty.
        QCOMPARE(emptied,
                 (QStringList{QStringLiteral("chat_message"), QStringLiteral("conversation"),
                              QStringLiteral("friendship"), QStringLiteral("game"), QStringLiteral("match"),
                              QStringLiteral("user"), QStringLiteral("notification")}));
        for (const QString &table : emptied)
            QCOMPARE(countRows(*m_database, table), 0);
        // Clearing leaves these two tables alone. The attachment row stays although the message x1
        // it names is gone.
        QCOMPARE(countRows(*m_database, QStringLiteral("attachment")), 1);
        QCOMPARE(countRows(*m_database, QStringLiteral("notifications_config")), 1);
    }

    // The copy an upgrade made and a later version's file set aside hold
    // the same messages: they go with the rows.
    void clearingRemovesTheCopiesBesideTheFile()
    {
        const QString file = CacheFile::path(AppPaths::applicationSupportDirectory());
        const QStringList beside{file + QStringLiteral(".v1.bak"),
                                 file + QStringLiteral(".v3.set-aside-20261217T101500123Z")};
        for (const QString &path : beside) {
            // Opening for writing creates an empty file, which is enough because only its
            // existence is checked; the destructor closes it at the end of each pass.
            QFile copy(path);
            QVERIFY(copy.open(QIODevice::WriteOnly));
        }
        await(RepositoryManager::instance().clearAllData());
        for (const QString &path : beside)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        // The database is still open through m_database, so only the neighbouring copies may go.
        QVERIFY(QFile::exists(file));
    }
};

QTEST_GUILESS_MAIN(TestRepositoryManager)
#include "tst_repository_manager.moc"
