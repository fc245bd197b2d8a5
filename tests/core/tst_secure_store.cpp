/*
 * Checks the asynchronous secure store by writing, reading and removing entries in a running
 * keyring. The store's tasks are awaited through the test helpers, while keyringEntry asks a
 * separate program for the stored value. Entries stay in the keyring between tests, so a test
 * either writes the key it reads or relies on one that no test writes. The last test turns the
 * event loop by hand to check that each write reports its end.
 */
#include "core/failures.h"
#include "core/secure_store.h"
#include "peers/task_wait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

// Runs against the real keyring of the private test session (scripts/test-session.sh).
class TestSecureStore : public QObject {
    Q_OBJECT

private:
    // The same name appears as the server attribute in keyringEntry; if the two differed, the
    // outside lookup would find nothing.
    SecureStore m_store{QStringLiteral("quorvane-test")};

    // Turns a task into its plain value so that a read can stand inside QCOMPARE. The task is
    // moved because QCoro tasks can't be copied.
    template <typename T> T run(QCoro::Task<T> task) { return QTASK_VALUE(std::move(task)); }

    // What the keyring itself holds, asked by another program: this process
    // answers known keys from memory, so its own reads cannot show it.
    static QString keyringEntry(const QString &key)
    {
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("quorvane-test"),
                      QStringLiteral("user"), key});
        // An absent entry produces no output, so it comes back as an empty string, which the
        // removal test compares with.
        lookup.waitForFinished();
        return QString::fromUtf8(lookup.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_secure_store"));
        // A skip in initTestCase skips all the test functions of the class, so none of them
        // touches a keyring without a session bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
    }

    void writesAndReadsBack()
    {
        QVERIFY_TASK(m_store.write(QStringLiteral("token"), QStringLiteral("secret-value")));
        QCOMPARE(run(m_store.read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("secret-value")));
        QVERIFY_TASK(m_store.write(QStringLiteral("token"), QStringLiteral("replaced")));
        QCOMPARE(run(m_store.read(QStringLiteral("token"))),
                 std::optional<QString>(QStringLiteral("replaced")));
    }

    void writesAndRemovalsReachTheKeyring()
    {
        QVERIFY_TASK(m_store.write(QStringLiteral("username"), QStringLiteral("ana")));
        QCOMPARE(keyringEntry(QStringLiteral("username")), QStringLiteral("ana"));
        QVERIFY_TASK(m_store.remove(QStringLiteral("username")));
        QCOMPARE(keyringEntry(QStringLiteral("username")), QString());
        // The store must also forget the value it remembered, or this read would still answer ana
        // after the keyring entry is gone.
        QCOMPARE(run(m_store.read(QStringLiteral("username"))), std::optional<QString>());
    }

    void absentKeyReadsAsNone()
    {
        QCOMPARE(run(m_store.read(QStringLiteral("never-written"))), std::optional<QString>());
    }

    void anotherStoreObjectSeesTheSameEntries()
    {
        QVERIFY_TASK(m_store.write(QStringLiteral("userId"), QStringLiteral("u-1")));
        // The two objects share nothing but the name, so an entry belongs to the name and not to
        // the object that wrote it.
        const SecureStore other(QStringLiteral("quorvane-test"));
        QCOMPARE(run(other.read(QStringLiteral("userId"))), std::optional<QString>(QStringLiteral("u-1")));
    }

    void deleteAllRemovesKnownAndWrittenKeys()
    {
        QVERIFY_TASK(m_store.write(QStringLiteral("token"), QStringLiteral("t")));
        QVERIFY_TASK(m_store.write(QStringLiteral("lastSyncDate"), QStringLiteral("2024-01-01")));
        QVERIFY_TASK(m_store.write(QStringLiteral("extra"), QStringLiteral("e")));
        QVERIFY_TASK(m_store.deleteAll());
        // The userId key is not written in this test; in a full run it is left over from the test
        // before, and it has to go as well.
        for (const QString &key : {QStringLiteral("token"), QStringLiteral("userId"),
                                   QStringLiteral("lastSyncDate"), QStringLiteral("extra")})
            QCOMPARE(run(m_store.read(key)), std::optional<QString>());
    }

    // Qt flushes deferred deletions alone at some boundaries (QtTest does after
    // each test function): one that comes right after a turn of the event loop
    // in which a job ended, before the queued delivery of that end, must not
    // leave the caller waiting for ever.
    void everyJobEndsWhenDeferredDeletionsAreFlushedBetweenTurns()
    {
        for (int round = 0; round < 20; ++round) {
            bool ended = false;
            QCoro::connect(m_store.write(QStringLiteral("extra"), QString::number(round)), this,
                           [&ended] { ended = true; });
            // The limit turns a write that doesn't end into a failed check instead of a hanging
            // test.
            QDeadlineTimer deadline(std::chrono::seconds(5));
            while (!ended && !deadline.hasExpired()) {
                // The zero timer quits the loop after about one turn, so the flush below falls
                // between two turns, where the end of a job may still be queued.
                QEventLoop turn;
                QTimer::singleShot(0, &turn, &QEventLoop::quit);
                turn.exec();
                // Naming the event type delivers the deferred deletions now, whichever loop level
                // they were posted from.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            QVERIFY2(ended, qPrintable(QStringLiteral("write %1 never ended").arg(round)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
