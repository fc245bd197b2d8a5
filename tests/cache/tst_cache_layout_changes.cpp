#include "cache/app_database.h"
#include "cache/cache_file.h"
#include "cache/chat_message_repository.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/name_registry.h"
#include "expected_schema.h"
#include "peers/task_wait.h"
#include "test_part.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

// What happens to the cache file when the layout a client meets is not its
// own: the copy an upgrade makes and its way back, and a file of a later
// version, which opens as it is when it only adds and is otherwise set aside
// for a fresh file. Each case writes its file by hand and goes through the
// pending-send road of the chat-message repository: the messages that wait
// to be sent are found once, confirmed, and then no more.
namespace {

QString supportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString cacheFile()
{
    return CacheFile::path(supportPath());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs SQL on a file with a connection of the test's own, outside the cache;
// answers the first column of each row.
QStringList sqlOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        char *error = nullptr;
        sqlite3_exec(
            db, sql.toUtf8().constData(),
            [](void *into, int, char **row, char **) {
                static_cast<QStringList *>(into)->append(QString::fromUtf8(row[0] ? row[0] : ""));
                return 0;
            },
            &values, &error);
        if (error)
            qWarning("%s", error);
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return values;
}

QStringList filesBeside()
{
    return QDir(supportPath()).entryList({QStringLiteral("quorvane.sqlite*")}, QDir::Files, QDir::Name);
}

// The current layout with what a later version adds: a table, and a column
// with a default that this version's writes leave to it.
QString laterLayout(int version, int lowestReader)
{
    return AppDatabase::creationStatements().join(QString()) +
           QStringLiteral("CREATE TABLE \"reaction\" (\"message\" TEXT NOT NULL, \"emoji\" TEXT NOT NULL);"
                          "ALTER TABLE \"chat_message\" ADD COLUMN \"edited\" INTEGER NOT NULL DEFAULT 0;"
                          "INSERT INTO reaction VALUES ('m1', 'ok');"
                          "PRAGMA user_version = %1; PRAGMA application_id = %2;")
               .arg(version)
               .arg(lowestReader);
}

const QString ann = QStringLiteral("INSERT INTO user VALUES ('u1', 'Ann', 'ann', '', '', 1700000000, 0);");

// One row of "chat_message" in the columns every layout has.
QString message(const char *id, int status, const char *conversation, const char *creator, qint64 date,
                bool pending)
{
    return QStringLiteral("INSERT INTO chat_message (id, status, content, conversation, creator, date, type, "
                          "pending) VALUES ('%1', %2, 'Text of %1', '%3', '%4', %5, 0, %6);")
        .arg(QLatin1String(id))
        .arg(status)
        .arg(QLatin1String(conversation), QLatin1String(creator))
        .arg(date)
        .arg(pending ? 1 : 0);
}

// The pending-send road, once: the ids it finds, each then confirmed by the service.
QStringList sendPending()
{
    TestPart part;
    return part.run([] {
        ChatMessageRepository messages(AppDatabase::instance());
        QStringList sent;
        for (const ChatMessageData &row : await(messages.getAllSentMessages())) {
            sent << row.id;
            await(messages.messageSended(row.id, QStringLiteral("server-") + row.id,
                                         Moment::now().wholeSeconds()));
        }
        return sent;
    });
}

void waitForTheWorkerToEnd()
{
    QTRY_VERIFY(!NameRegistry::lookup(DatabaseConnection::connectionName(CacheFile::databaseName())));
}

// Collects the debug output while it lives.
class Lines {
public:
    Lines()
    {
        m_previous = DebugOutput::setSink([lines = m_lines](const QString &line) { lines->append(line); });
    }
    ~Lines() { DebugOutput::setSink(m_previous); }
    QString containing(const QString &text) const
    {
        for (const QString &line : std::as_const(*m_lines)) {
            if (line.contains(text))
                return line;
        }
        return QString();
    }

private:
    std::shared_ptr<QStringList> m_lines = std::make_shared<QStringList>();
    DebugOutput::Sink m_previous;
};

} // namespace

class TestCacheLayoutChanges : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_cache_layout_changes"));
    }

    void init()
    {
        waitForTheWorkerToEnd();
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_home->path().toUtf8());
        QVERIFY(QDir().mkpath(supportPath()));
    }

    void cleanup() { waitForTheWorkerToEnd(); }

    // The copy holds the file as version 1 left it; copies of earlier
    // upgrades go.
    void anUpgradeCopiesTheFileAsideFirst()
    {
        sqlOn(cacheFile(), versionOneCreationStatements().join(QString()) + ann +
                               message("waiting", 0, "c1", "u1", 1700000000, true) +
                               QStringLiteral("PRAGMA user_version = 1;"));
        const QByteArray before = fileBytes(cacheFile());
        QVERIFY(QFile::copy(cacheFile(), cacheFile() + QStringLiteral(".v0.bak")));
        Lines lines;
        {
            TestPart part;
            part.run([] { await(AppDatabase::instance().connection()->ready()); });
        }
        waitForTheWorkerToEnd();

        const QString copy = cacheFile() + QStringLiteral(".v1.bak");
        QCOMPARE(filesBeside(),
                 (QStringList{QStringLiteral("quorvane.sqlite"), QStringLiteral("quorvane.sqlite.v1.bak")}));
        QCOMPARE(QFile::permissions(copy),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(sqlOn(copy, QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
        QCOMPARE(sqlOn(copy, QStringLiteral("SELECT id || ' ' || pending FROM chat_message")),
                 QStringList{QStringLiteral("waiting 1")});
        QCOMPARE(sqlOn(copy, QStringLiteral("SELECT count(*) FROM pragma_table_info('chat_message')")),
                 QStringList{QStringLiteral("10")});
        QVERIFY(fileBytes(cacheFile()) != before);
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA application_id")),
                 QStringList{QStringLiteral("2")});
        const QString told = lines.containing(QStringLiteral("copied to"));
        QVERIFY2(told.contains(copy) && told.contains(QLatin1String("version 1")), qPrintable(told));
    }

    // A later version that only added says version 2 reads its file: the
    // file opens as it is and keeps what that version added.
    void aLaterFileThatOnlyAddsOpensAsItIs()
    {
        sqlOn(cacheFile(), laterLayout(3, 2) + ann + message("waiting", 0, "c1", "u1", 1700000000, true));
        const QStringList sent = sendPending();
        QCOMPARE(sent, QStringList{QStringLiteral("waiting")});
        QCOMPARE(sendPending(), QStringList());
        waitForTheWorkerToEnd();

        QCOMPARE(filesBeside(), QStringList{QStringLiteral("quorvane.sqlite")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("3")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA application_id")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT emoji FROM reaction")),
                 QStringList{QStringLiteral("ok")});
        QCOMPARE(sqlOn(cacheFile(),
                       QStringLiteral("SELECT id || ' ' || pending || ' ' || edited FROM chat_message")),
                 QStringList{QStringLiteral("server-waiting 0 0")});
    }

    void aLaterFileThisVersionCannotReadIsSetAside_data()
    {
        QTest::addColumn<int>("lowestReader");
        QTest::newRow("read from version 3 on") << 3;
        // A file that does not say: only its own version reads it.
        QTest::newRow("lowest reader not kept") << 0;
    }

    // The file is renamed as it was; the fresh file keeps the messages that
    // wait to be sent and can be read here, with their authors.
    void aLaterFileThisVersionCannotReadIsSetAside()
    {
        QFETCH(int, lowestReader);
        sqlOn(cacheFile(), laterLayout(3, lowestReader) + ann +
                               message("waiting", 0, "c1", "u1", 1700000000, true) +
                               message("confirmed", 0, "c1", "u1", 1690000000, false) +
                               // A status that version 3 appended.
                               message("later status", 7, "c1", "u1", 1700000001, true) +
                               QStringLiteral("INSERT INTO conversation VALUES ('c1', 4, 0);"));
        const QByteArray before = fileBytes(cacheFile());
        Lines lines;
        QCOMPARE(sendPending(), QStringList{QStringLiteral("waiting")});
        QCOMPARE(sendPending(), QStringList());
        waitForTheWorkerToEnd();

        const QStringList files = filesBeside();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.first(), QStringLiteral("quorvane.sqlite"));
        QVERIFY2(files.last().startsWith(QLatin1String("quorvane.sqlite.v3.set-aside-")),
                 qPrintable(files.last()));
        const QString aside = QDir(supportPath()).filePath(files.last());
        QCOMPARE(fileBytes(aside), before);
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT name FROM user")),
                 QStringList{QStringLiteral("Ann")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT id || ' ' || unread_count FROM conversation")),
                 QStringList{QStringLiteral("c1 4")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT id FROM chat_message")),
                 QStringList{QStringLiteral("server-waiting")});
        const QString told = lines.containing(QStringLiteral("set aside"));
        QVERIFY2(told.contains(aside) && told.contains(QLatin1String("schema version 3")) &&
                     told.contains(
                         QLatin1String("kept 1 of \"user\", 1 of \"conversation\", 1 of \"chat_message\"")),
                 qPrintable(told));
    }

    // The version that wrote the file comes back: the copy goes back in
    // place with the messages that wait to be sent, those typed after the
    // upgrade included; a message the service confirmed meanwhile is sent no
    // more.
    void puttingTheCopyBackKeepsTheMessagesToSend()
    {
        sqlOn(cacheFile(), versionOneCreationStatements().join(QString()) + ann +
                               message("waiting", 0, "c1", "u1", 1700000000, true) +
                               message("confirmed meanwhile", 0, "c1", "u1", 1700000001, true) +
                               QStringLiteral("PRAGMA user_version = 1;"));
        const qint64 installed = QDateTime::currentMSecsSinceEpoch() - 1000;
        {
            TestPart part;
            part.run([] {
                AppDatabase &database = AppDatabase::instance();
                ChatMessageRepository messages(database);
                await(messages.messageSended(QStringLiteral("confirmed meanwhile"), QStringLiteral("srv1"),
                                             Moment::now().wholeSeconds()));
                await(database.upsert(database.user(),
                                      UserCompanion::insert(QStringLiteral("u2"), QStringLiteral("Bea"),
                                                            QStringLiteral("bea"), QString(), QString(),
                                                            SubscriptionStatus::active)));
                await(database.upsert(
                    database.chatMessage(),
                    ChatMessageCompanion::insert(QStringLiteral("typed after"), ChatMessageStatus::sent,
                                                 QStringLiteral("Typed after"), QStringLiteral("c2"),
                                                 QStringLiteral("u2"), Moment::now().wholeSeconds(),
                                                 ChatMessageType::user, {}, {}, true)));
            });
        }
        waitForTheWorkerToEnd();

        QVERIFY(CacheFile::putBackMigrationCopy(supportPath(), installed));
        QCOMPARE(filesBeside(), QStringList{QStringLiteral("quorvane.sqlite")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT id FROM chat_message WHERE pending ORDER BY id")),
                 (QStringList{QStringLiteral("typed after"), QStringLiteral("waiting")}));
        QCOMPARE(sqlOn(cacheFile(), QStringLiteral("SELECT name FROM user ORDER BY id")),
                 (QStringList{QStringLiteral("Ann"), QStringLiteral("Bea")}));
        QCOMPARE(sendPending(), (QStringList{QStringLiteral("waiting"), QStringLiteral("typed after")}));
        QCOMPARE(sendPending(), QStringList());
    }

    void aCopyThatIsNotOfTheUpgradeStays_data()
    {
        QTest::addColumn<bool>("madeBeforeTheInstall");
        QTest::newRow("made before the install") << true;
        QTest::newRow("file not upgraded since") << false;
    }

    void aCopyThatIsNotOfTheUpgradeStays()
    {
        QFETCH(bool, madeBeforeTheInstall);
        sqlOn(cacheFile(), versionOneCreationStatements().join(QString()) + ann +
                               QStringLiteral("PRAGMA user_version = 1;"));
        {
            TestPart part;
            part.run([] { await(AppDatabase::instance().connection()->ready()); });
        }
        waitForTheWorkerToEnd();
        QString copy = cacheFile() + QStringLiteral(".v1.bak");
        if (!madeBeforeTheInstall) {
            // The copy of an upgrade from version 2 on a file still at 2.
            QVERIFY(QFile::rename(copy, cacheFile() + QStringLiteral(".v2.bak")));
            copy = cacheFile() + QStringLiteral(".v2.bak");
        }
        const QByteArray before = fileBytes(cacheFile());
        const qint64 installed = madeBeforeTheInstall ? QDateTime::currentMSecsSinceEpoch() + 60000 : 0;

        QVERIFY(!CacheFile::putBackMigrationCopy(supportPath(), installed));
        QCOMPARE(fileBytes(cacheFile()), before);
        QVERIFY(QFile::exists(copy));
    }
};

QTEST_GUILESS_MAIN(TestCacheLayoutChanges)
#include "tst_cache_layout_changes.moc"
