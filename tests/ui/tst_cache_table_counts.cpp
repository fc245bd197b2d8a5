/*
 * Compares the counts of CacheTableCounts with the contents of a real database. The set-up removes
 * the cache file, waits for the new database to be ready and empties its tables; each test then
 * changes the database with plain SQL, refreshes and reads the counts by table name. The database
 * is shared, so inserted rows and the dropped table stay for whatever runs later.
 */
#include "cache/app_database.h"
#include "cache/repository_manager.h"
#include "peers/fresh_cache.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "ui/shell/cache_table_counts.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void execute(const QString &sql)
{
    QVERIFY_TASK(RepositoryManager::instance().database().connection()->write(SqlStatement{sql, {}}, {}));
}

QStringList tableNames()
{
    QStringList names;
    for (const TableInfo *table : RepositoryManager::instance().database().allTables())
        names << table->actualTableName();
    return names;
}

QVariantMap countsByName(const CacheTableCounts &counts)
{
    QVariantMap rows;
    for (const QVariant &table : counts.tables())
        rows.insert(table.toMap().value(u"name"_s).toString(), table.toMap().value(u"rows"_s));
    return rows;
}

// refresh() only starts the reading; the counts may be compared once loading() is false again.
bool refreshed(CacheTableCounts &counts)
{
    counts.refresh();
    return waitUntil([&counts] { return !counts.loading(); });
}

} // namespace

// The developer's cache page reads its counts from a real cache file.
class TestCacheTableCounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // Must come before the first use of the connection, which opens the file.
        QVERIFY(removeCacheFile());
        QVERIFY_TASK(RepositoryManager::instance().database().connection()->ready());
        for (const QString &table : tableNames())
            execute(u"DELETE FROM \"%1\""_s.arg(table));
    }

    void everyTableWithItsRows()
    {
        execute(u"INSERT INTO \"user\" VALUES ('u1', 'n', 'u', 't', 'i', 0, 0)"_s);
        execute(u"INSERT INTO \"user\" VALUES ('u2', 'n', 'v', 't', 'i', 0, 0)"_s);
        CacheTableCounts counts;

        QVERIFY(refreshed(counts));

        const QVariantMap rows = countsByName(counts);
        // Measured against the database's own table list, so a new table needs no change here.
        QCOMPARE(rows.keys().size(), tableNames().size());
        QCOMPARE(rows.value(u"user"_s).toInt(), 2);
        QCOMPARE(rows.value(u"chat_message"_s).toInt(), 0);
        QVERIFY(counts.failure().isEmpty());
    }

    // Runs last: it drops a table.
    void aFailedReadShowsItsErrorAfterTheTablesRead()
    {
        CacheTableCounts counts;
        // A complete refresh first, so that the attachment count exists and its absence below
        // shows that old rows are dropped.
        QVERIFY(refreshed(counts));
        execute(u"DROP TABLE \"attachment\""_s);

        QVERIFY(refreshed(counts));

        QVERIFY(counts.failure().contains(u"attachment"_s));
        const QVariantMap rows = countsByName(counts);
        QVERIFY(rows.contains(u"chat_message"_s));
        QVERIFY(!rows.contains(u"attachment"_s));
    }
};

QTEST_GUILESS_MAIN(TestCacheTableCounts)
#include "tst_cache_table_counts.moc"
