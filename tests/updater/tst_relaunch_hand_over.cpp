/*
 * Runs RelaunchHandOver against install records that name real, waiting processes, so its answers
 * rest on what is alive rather than on invented ids. Before each test an application folder
 * holding version 2.0.0 build 20 is laid out and a helper process is started. exchangedRecord()
 * then describes that same version, folder and helper, and a test changes just the fields it is
 * about. of() is asked with a record and a process id given by the test, while settle() works on
 * the record's file and on the test's own process. The processes must be ended before the next
 * test replaces the temporary folder they were started from.
 */
#include "updater/native/install_transaction_record.h"
#include "updater/native/relaunch_hand_over.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Start = RelaunchHandOver::Start;

// A start of the exchanged version while the helper waits for its window is
// that helper's relaunch by what the record says, whichever way the helper
// started it: never by the process that started it.
class TestRelaunchHandOver : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row as well as every plain test, so a
    // row never meets the processes or the record of the row before.
    void init();
    void cleanup();
    void knowsTheRelaunchByTheRecord_data();
    void knowsTheRelaunchByTheRecord();
    void aStartWithoutATokenRecordsItselfAsTheRelaunch();
    void noStartIsAwaitedOnceTheFirstFrameShowed();

private:
    // A program that waits, copied to `path`, started from there.
    qint64 startWaiting(const QString &path);
    InstallTransactionRecord exchangedRecord() const;

    // Held by pointer so that init() can replace it; replacing it deletes the earlier folder with
    // its contents.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_app;
    QString m_recordPath;
    // Keeps the QProcess objects alive, since destroying one kills its process. The newest is
    // last, which the "ended" row relies on.
    std::vector<std::unique_ptr<QProcess>> m_processes;
    qint64 m_helper = 0;
};

void TestRelaunchHandOver::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // The canonical path has symbolic links resolved, so the record and the programs started below
    // it share one spelling of the folder.
    m_app = QDir(m_root->path()).canonicalPath() + QStringLiteral("/quorvane");
    m_recordPath = QDir(m_root->path()).canonicalPath() + QStringLiteral("/install-transaction.json");
    QVERIFY(QDir().mkpath(m_app + QStringLiteral("/data/assets")));
    QFile version(m_app + QStringLiteral("/data/assets/version.json"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    // The same version and build number that exchangedRecord() names, so folder and record agree
    // on what was exchanged.
    version.write(R"({"version":"2.0.0","build_number":20})");
    version.close();
    // The helper runs from a folder beside m_app, not from inside it, and under the name the
    // record class gives for helpers.
    m_helper = startWaiting(QDir(m_root->path()).canonicalPath() + QStringLiteral("/quorvane.previous/") +
                            InstallTransactionRecord::helperName());
    // Zero means the helper could not be started; a failure here keeps the test itself from
    // running without one.
    QVERIFY(m_helper > 0);
}

void TestRelaunchHandOver::cleanup()
{
    for (const std::unique_ptr<QProcess> &process : m_processes) {
        // kill() does not wait for the end, so waitForFinished() follows before the object and
        // later the folder go away.
        process->kill();
        process->waitForFinished();
    }
    m_processes.clear();
}

// Returns the process id, or 0 when copying, starting or the check of the shown name fails. A copy
// is needed because the process has to carry the wanted file name and folder.
qint64 TestRelaunchHandOver::startWaiting(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy() keeps the permissions, so the copy can be executed, and it refuses to
    // overwrite, so a path can be used once per test.
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path))
        return 0;
    auto process = std::make_unique<QProcess>();
    process->start(path, {QStringLiteral("600")});
    if (!process->waitForStarted())
        return 0;
    const qint64 id = process->processId();
    // Stored before the name is checked, so cleanup() ends the process even when that check times
    // out. The id was read earlier because the pointer is empty after the move.
    m_processes.push_back(std::move(process));
    // The records name a process by its program: wait until the started one
    // shows it, not the test's own that it was forked from.
    const QString program = QFileInfo(path).fileName();
    // The arguments in cmdline are separated by NUL bytes, so the first piece is the program's
    // path: for the copied application its file name is "quorvane". A file that is unreadable or
    // still empty counts as not shown yet and is read again until the wait runs out.
    const bool shown = QTest::qWaitFor([id, &program] {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(id));
        return commandLine.open(QIODevice::ReadOnly) &&
               QFileInfo(QFile::decodeName(commandLine.readAll().split('\0').value(0))).fileName() == program;
    });
    return shown ? id : 0;
}

// The token, the relaunch process and the first-frame flag stay at the record's defaults here.
InstallTransactionRecord TestRelaunchHandOver::exchangedRecord() const
{
    InstallTransactionRecord record;
    record.transactionId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    record.state = NativeInstallTransactionStatus::State::commitAccepted;
    record.updateVersion = QStringLiteral("2.0.0");
    record.updateBuildNumber = 20;
    record.applicationDirectory = m_app;
    record.executableName = QStringLiteral("quorvane");
    record.helperProcessId = m_helper;
    return record;
}

// A recorded token decides alone: the start that brings it is the relaunch. Without one, the start
// is the relaunch unless another process of the folder already holds that place and still runs.
// The expected value travels as an int, so the enum needs no metatype declaration.
void TestRelaunchHandOver::knowsTheRelaunchByTheRecord_data()
{
    QTest::addColumn<QString>("recordedToken");
    QTest::addColumn<QString>("token");
    // Who the record names as the relaunch: none, a process of the folder
    // that runs, one that has ended, or this start itself.
    QTest::addColumn<QString>("claimant");
    QTest::addColumn<int>("start");
    QTest::newRow("this release's helper, its start") << "t-1"
                                                      << "t-1"
                                                      << "none" << int(Start::relaunch);
    QTest::newRow("this release's helper, a second launch") << "t-1"
                                                            << ""
                                                            << "none" << int(Start::secondLaunch);
    // A token that is present but different counts the same as none: "t-0" does not match "t-1".
    QTest::newRow("this release's helper, a stale token") << "t-1"
                                                          << "t-0"
                                                          << "none" << int(Start::secondLaunch);
    QTest::newRow("an earlier helper, the first start") << ""
                                                        << ""
                                                        << "none" << int(Start::relaunch);
    QTest::newRow("an earlier helper, the start it recorded") << ""
                                                              << ""
                                                              << "self" << int(Start::relaunch);
    QTest::newRow("an earlier helper, a second launch") << ""
                                                        << ""
                                                        << "running" << int(Start::secondLaunch);
    // A process that has ended no longer holds the place, so the next start gets it.
    QTest::newRow("an earlier helper, after its start ended") << ""
                                                              << ""
                                                              << "ended" << int(Start::relaunch);
}

void TestRelaunchHandOver::knowsTheRelaunchByTheRecord()
{
    QFETCH(QString, recordedToken);
    QFETCH(QString, token);
    QFETCH(QString, claimant);
    QFETCH(int, start);
    InstallTransactionRecord record = exchangedRecord();
    record.relaunchToken = recordedToken;
    // of() takes the id of the asking process as an argument, so a plain number is enough here;
    // the "self" row puts the same number into the record.
    const qint64 self = 4242;
    if (claimant == QLatin1String("self"))
        record.relaunchProcessId = self;
    else if (claimant == QLatin1String("running"))
        record.relaunchProcessId = startWaiting(m_app + QStringLiteral("/quorvane"));
    else if (claimant == QLatin1String("ended")) {
        // The id has to belong to a process that really ran from the folder and then ended;
        // startWaiting() put that process last in the list.
        record.relaunchProcessId = startWaiting(m_app + QStringLiteral("/quorvane"));
        m_processes.back()->kill();
        // Without this wait the process could still be found alive when of() looks.
        QVERIFY(m_processes.back()->waitForFinished());
    }
    QCOMPARE(int(RelaunchHandOver::of(record, m_app, token, self)), start);
}

// The first start of an earlier helper's exchange records itself, so that a
// launch meanwhile is told, and the start itself is still the relaunch.
void TestRelaunchHandOver::aStartWithoutATokenRecordsItselfAsTheRelaunch()
{
    exchangedRecord().write(m_recordPath);
    // No token is recorded and none is brought, so this start claims the relaunch, and settle()
    // writes the claim into the file that is read back next.
    QCOMPARE(RelaunchHandOver::settle(m_recordPath, m_app, QString()), Start::relaunch);
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->relaunchProcessId, QCoreApplication::applicationPid());
    // The record now holds this very process, as in the "self" row, so asking again must not turn
    // it into a second launch.
    QCOMPARE(RelaunchHandOver::settle(m_recordPath, m_app, QString()), Start::relaunch);
}

void TestRelaunchHandOver::noStartIsAwaitedOnceTheFirstFrameShowed()
{
    InstallTransactionRecord record = exchangedRecord();
    // With a recorded token and none brought, the answer would be secondLaunch, as the table above
    // shows; notAwaited can therefore only come from the first-frame flag.
    record.relaunchToken = QStringLiteral("t-1");
    record.firstFrameShown = true;
    QCOMPARE(RelaunchHandOver::of(record, m_app, QString(), 1), Start::notAwaited);
    // Cleared again so that the second check rests on the missing helper alone.
    record.firstFrameShown = false;
    record.helperProcessId = 0;
    QCOMPARE(RelaunchHandOver::of(record, m_app, QString(), 1), Start::notAwaited);
}

QTEST_GUILESS_MAIN(TestRelaunchHandOver)
#include "tst_relaunch_hand_over.moc"
