#include "peers/notification_server.h"
#include "peers/wait_until.h"
#include "update_helper_process.h"
#include "update_test_support.h"
#include "updater/core/errors/update_disk_space_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/io/native_platform_error.h"
#include "updater/io/staging_directories.h"
#include "updater/native/folder_exchange_probe.h"
#include "updater/native/helper_time_limits.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/install_transaction_record.h"
#include "updater/native/linux_native_installer.h"
#include "updater/native/start_notice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The Linux native side's answer whether a copy can replace itself, over
// real folders in a temporary home, and the real update helper: putting an
// install back where the disk refuses its steps, leaving it to a start that
// confirmed it, and taking an interrupted one over once. Mounts (a bind
// mount, a full tmpfs) are made in a mount namespace of this test's own, as
// root; the helper's other failures and its pauses come from its test stop
// points.
class TestLinuxNativeInstaller : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tellsWhetherThisCopyCanInstall_data();
    void tellsWhetherThisCopyCanInstall();
    void probesTheFolderExchange_data();
    void probesTheFolderExchange();
    void probesTheApplicationFolderItself_data();
    void probesTheApplicationFolderItself();
    void aFailedExchangeBackAsksForTheFoldersByHand();
    void aFullDiskDuringTheRollbackStillStartsThePreviousVersion();
    void aFailedStepOfTheSwapKeepsThePreviousVersion_data();
    void aFailedStepOfTheSwapKeepsThePreviousVersion();
    void aStartConfirmedAsTheHelperGivesUpIsKept_data();
    void aStartConfirmedAsTheHelperGivesUpIsKept();
    void aRelaunchThatHandsOverWaitsForTheRunningInstance_data();
    void aRelaunchThatHandsOverWaitsForTheRunningInstance();
    void twoStartsTakeAnInterruptedInstallOverOnce();
    void aStartFromTheOldTreeDoesNotConfirmTheExchange_data();
    void aStartFromTheOldTreeDoesNotConfirmTheExchange();
    void aStartBeforeTheHelperTookOverCancelsTheInstallAndSaysWhy();
    void settlesARollbackTheHelperCouldNotRecord_data();
    void settlesARollbackTheHelperCouldNotRecord();
    void refusesToInstallOverAnUnfinishedRollback_data();
    void refusesToInstallOverAnUnfinishedRollback();
    void refusesAnInstallWithoutRoomBesideTheApplication();
    void aRecordTheDiskRefusesTellsWhy();
    void aRecordTheDiskRefusesAfterTheCopyIsToldAsAFullDisk();
    void anInstallWithoutADeadlineGetsTheLimitFromItsResume_data();
    void anInstallWithoutADeadlineGetsTheLimitFromItsResume();
    void everyRoadThatSettlesTheStartWithdrawsTheNotice_data();
    void everyRoadThatSettlesTheStartWithdrawsTheNotice();

private:
    // Version 1.0.0 aside and 2.0.0 installed, after the exchange, with a
    // record whose time limit ends then (it has passed by default); each
    // version's program notes its version in the start log, and a 2.0.0
    // that waits runs until releaseProgram() gives its exit status.
    void prepareExchangedInstall(qint64 confirmBy = 1, bool newVersionWaits = false);
    // Version 1.0.0 installed and 2.0.0 staged, handed to the helper.
    void prepareStagedInstall();
    // The native side of a copy in `folder` that runs the file `running` leads to.
    LinuxNativeInstaller::Paths pathsOf(const QString &folder, const QString &running) const;
    QVariantMap call(LinuxNativeInstaller &installer, const QString &method, const QVariant &arguments = {});
    // The helper as a start that finds the transaction unwatched runs it.
    void resumeHelper();
    std::unique_ptr<QProcess> startHelper(const QStringList &arguments, const QString &stopPoint = {},
                                          const QString &value = {});
    void releaseProgram(int status);
    // The helper resuming an exchanged install whose 2.0.0 waits, once it has
    // paused at `stopPoint`; with `release` set, 2.0.0 ends with that status
    // before then. The time limit (in `confirmBy`) is `margin` ms from now. On
    // a busy machine the helper (or the 2.0.0 it starts) may get that far only
    // after the limit, and then rolls the install back before it pauses, which
    // is not what the case is about. The case then starts over in fresh folders
    // with twice the margin: it waits for the helper's state, whatever the
    // machine's speed. A helper that ends before its limit is handed back as it
    // is, for the case's own checks.
    std::unique_ptr<QProcess> pausedHelper(int stopPoint, qint64 margin, qint64 &confirmBy,
                                           std::optional<int> release = std::nullopt);
    // Whether the waiting 2.0.0 program still waits for its exit status. The
    // end of the pipe it reads stays open once found: closing it with nothing
    // written would end the program's read, and the program with it.
    bool programWaits();
    // What the start of 2.0.0 that confirms it does (LinuxNativeInstaller),
    // with the record's lock held.
    void confirmTheInstall();
    QString startLog() const;
    // Waits until none of the programs started from the test's folders runs
    // any more: the start log is then whole.
    void waitForThePrograms() const;
    bool programRuns() const;
    QStringList besideTheFolder() const;
    void writeTree(const QString &folder, const QString &version, qint64 build, const QByteArray &end = {});
    QString mount(const QString &source, const QString &target, const char *type, unsigned long flags,
                  const char *options);

    bool m_privateMounts = false;
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root;
    QString m_app;
    QString m_previous;
    QString m_recordPath;
    QString m_release;
    int m_releaseEnd = -1;
    QStringList m_mounts;
};

const QString transactionId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Whether that process has ended, or ends within a minute.
bool ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

void TestLinuxNativeInstaller::initTestCase()
{
    m_privateMounts = ::getuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

void TestLinuxNativeInstaller::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    m_root = QDir(m_temp->path()).canonicalPath();
    m_app = m_root + QStringLiteral("/home/.local/opt/quorvane");
    m_previous = m_app + QStringLiteral(".previous-") + transactionId;
    m_recordPath =
        m_root + QStringLiteral("/home/.local/share/desktop_updater/") + InstallTransactionRecord::fileName();
    m_release = m_root + QStringLiteral("/release");
}

void TestLinuxNativeInstaller::cleanup()
{
    // A program a failed case left waiting ends.
    if (programWaits()) {
        QCOMPARE(::write(m_releaseEnd, "1\n", 2), ssize_t(2));
        ::close(m_releaseEnd);
        m_releaseEnd = -1;
    }
    while (!m_mounts.isEmpty())
        ::umount2(QFile::encodeName(m_mounts.takeLast()).constData(), MNT_DETACH);
    m_temp.reset();
}

QString TestLinuxNativeInstaller::mount(const QString &source, const QString &target, const char *type,
                                        unsigned long flags, const char *options)
{
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), type, flags,
                options) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    m_mounts << target;
    return QString();
}

void TestLinuxNativeInstaller::writeTree(const QString &folder, const QString &version, qint64 build,
                                         const QByteArray &end)
{
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/data/assets")));
    QFile versionFile(folder + QStringLiteral("/data/assets/version.json"));
    QVERIFY(versionFile.open(QIODevice::WriteOnly));
    versionFile.write(
        QStringLiteral(R"({"version":"%1","build_number":%2})").arg(version).arg(build).toUtf8());
    QFile program(folder + QStringLiteral("/quorvane"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho \"" + version.toUtf8() + " $(dirname \"$0\")\" >> '" +
                  QFile::encodeName(m_root) + "/start.log'\n" + end);
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestLinuxNativeInstaller::prepareExchangedInstall(qint64 confirmBy, bool newVersionWaits)
{
    QByteArray end;
    if (newVersionWaits) {
        QVERIFY(::mkfifo(QFile::encodeName(m_release).constData(), 0600) == 0);
        end = "read status < '" + QFile::encodeName(m_release) + "'\nexit \"$status\"\n";
    }
    writeTree(m_app, QStringLiteral("2.0.0"), 20, end);
    writeTree(m_previous, QStringLiteral("1.0.0"), 10);
    InstallTransactionRecord record;
    record.transactionId = transactionId;
    record.state = NativeInstallTransactionStatus::State::commitAccepted;
    record.stagingPath = m_root + QStringLiteral("/tmp/desktop_updater_stage_") + transactionId;
    record.stageProvenanceSha256 = QString(64, QLatin1Char('a'));
    record.expectedArtifactSha256 = QString(64, QLatin1Char('b'));
    record.expectedPackageId = QStringLiteral("com.quorvane.app");
    record.updateVersion = QStringLiteral("2.0.0");
    record.updateBuildNumber = 20;
    record.applicationDirectory = m_app;
    record.executableName = QStringLiteral("quorvane");
    record.workingDirectory = m_root;
    record.previousDirectory = m_previous;
    record.confirmBy = confirmBy;
    record.write(m_recordPath);
}

void TestLinuxNativeInstaller::prepareStagedInstall()
{
    writeTree(m_app, QStringLiteral("1.0.0"), 10);
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tmp")));
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_root + QStringLiteral("/tmp"));
    writeTree(stage, QStringLiteral("2.0.0"), 20);
    const QString artifact(64, QLatin1Char('b'));
    const StagedUpdateProvenanceState sealed = StagingDirectories::writeStagedUpdateProvenance(
        artifact, QString(64, QLatin1Char('c')),
        QFileInfo(stage).fileName().mid(StagingDirectories::prefix().size()),
        QStringLiteral("com.quorvane.app"), stage);
    InstallTransactionRecord record;
    record.transactionId = transactionId;
    record.stagingPath = stage;
    record.stageProvenanceSha256 = sealed.markerSha256;
    record.expectedArtifactSha256 = artifact;
    record.expectedPackageId = QStringLiteral("com.quorvane.app");
    record.updateVersion = QStringLiteral("2.0.0");
    record.updateBuildNumber = 20;
    record.applicationDirectory = m_app;
    record.executableName = QStringLiteral("quorvane");
    record.workingDirectory = m_root;
    record.write(m_recordPath);
}

void TestLinuxNativeInstaller::resumeHelper()
{
    const std::unique_ptr<QProcess> helper = startHelper({QStringLiteral("--resume")});
    QVERIFY(ended(*helper));
}

// The helper with the record, and the stop point of that name set to value.
std::unique_ptr<QProcess> TestLinuxNativeInstaller::startHelper(const QStringList &arguments,
                                                                const QString &stopPoint,
                                                                const QString &value)
{
    auto helper = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!stopPoint.isEmpty())
        environment.insert(QStringLiteral("QUORVANE_TEST_HELPER_") + stopPoint, value);
    helper->setProcessEnvironment(environment);
    helper->start(QStringLiteral(UPDATE_HELPER),
                  arguments + QStringList{QStringLiteral("--record"), m_recordPath, QStringLiteral("--")});
    helper->waitForStarted();
    return helper;
}

void TestLinuxNativeInstaller::releaseProgram(int status)
{
    QTRY_VERIFY_WITH_TIMEOUT(programWaits(), 60000);
    const QByteArray line = QByteArray::number(status) + '\n';
    const int fd = std::exchange(m_releaseEnd, -1);
    QCOMPARE(::write(fd, line.constData(), size_t(line.size())), ssize_t(line.size()));
    ::close(fd);
}

std::unique_ptr<QProcess> TestLinuxNativeInstaller::pausedHelper(int stopPoint, qint64 margin,
                                                                 qint64 &confirmBy,
                                                                 std::optional<int> release)
{
    for (;; margin *= 2) {
        confirmBy = QDateTime::currentMSecsSinceEpoch() + margin;
        prepareExchangedInstall(confirmBy, true);
        std::unique_ptr<QProcess> helper =
            startHelper({QStringLiteral("--resume")}, QStringLiteral("PAUSE_AT"), QString::number(stopPoint));
        const auto gone = [&helper] { return helper->state() == QProcess::NotRunning; };
        if (release && QTest::qWaitFor([&] { return programWaits() || gone(); }, 60000) && programWaits())
            releaseProgram(*release);
        if (!QTest::qWaitFor([&] { return processStopped(helper->processId()) || gone(); }, 60000) || !gone())
            return helper;
        if (QDateTime::currentMSecsSinceEpoch() < confirmBy)
            return helper;
        qInfo("the time limit passed before the helper paused; again with a margin of %lld ms", margin * 2);
        waitForThePrograms();
        cleanup();
        init();
    }
}

bool TestLinuxNativeInstaller::programWaits()
{
    if (m_releaseEnd < 0)
        m_releaseEnd = ::open(QFile::encodeName(m_release).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return m_releaseEnd >= 0;
}

void TestLinuxNativeInstaller::confirmTheInstall()
{
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QVERIFY(QDir(m_previous).removeRecursively());
    record->state = NativeInstallTransactionStatus::State::completed;
    record->resultCode = NativeInstallTransactionStatus::ResultCode::succeeded;
    record->previousDirectory.clear();
    record->write(m_recordPath);
}

QString TestLinuxNativeInstaller::startLog() const
{
    QFile log(m_root + QStringLiteral("/start.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
}

bool TestLinuxNativeInstaller::programRuns() const
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &word : commandLine.readAll().split('\0')) {
            if (word.startsWith(QFile::encodeName(m_root)) && word.endsWith("/quorvane"))
                return true;
        }
    }
    return false;
}

void TestLinuxNativeInstaller::waitForThePrograms() const
{
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(), 60000);
}

QStringList TestLinuxNativeInstaller::besideTheFolder() const
{
    return QDir(QFileInfo(m_app).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The previous tree cannot be exchanged back (here: it is a mount point):
// both trees stay, the record names them and asks for the person's hand
// instead of claiming a rollback, and the previous version is started from
// where it lies.
void TestLinuxNativeInstaller::aFailedExchangeBackAsksForTheFoldersByHand()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    prepareExchangedInstall();
    const QString mounted = mount(m_previous, m_previous, nullptr, MS_BIND, nullptr);
    QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
    resumeHelper();
    QTRY_VERIFY(!startLog().isEmpty());
    QCOMPARE(startLog(), QStringLiteral("1.0.0 ") + m_previous);
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::manualActionRequired);
    QCOMPARE(record->applicationDirectory, m_app);
    QCOMPARE(record->previousDirectory, m_previous);
    QVERIFY2(record->detail.contains(m_app) && record->detail.contains(m_previous) &&
                 record->detail.contains(QString::fromLocal8Bit(std::strerror(EBUSY))),
             qPrintable(record->detail));
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("2.0.0"));
    QCOMPARE(InstallTransactionRecord::treeVersion(m_previous).name(), QStringLiteral("1.0.0"));
}

// The disk that holds the record is full: the record cannot be saved, and
// the previous version is still put back and started.
void TestLinuxNativeInstaller::aFullDiskDuringTheRollbackStillStartsThePreviousVersion()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString support = QFileInfo(m_recordPath).path();
    QVERIFY(QDir().mkpath(support));
    const QString mounted = mount(QStringLiteral("tmpfs"), support, "tmpfs", 0, "size=64k");
    QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
    prepareExchangedInstall();
    {
        InstallTransactionLock lock(m_recordPath);
    }
    QFile filler(support + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    resumeHelper();
    QTRY_VERIFY(!startLog().isEmpty());
    QCOMPARE(startLog(), QStringLiteral("1.0.0 ") + m_app);
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
    QVERIFY(!QFileInfo::exists(m_previous));
}

void TestLinuxNativeInstaller::aFailedStepOfTheSwapKeepsThePreviousVersion_data()
{
    // The helper's steps made to fail, as with EIO.
    QTest::addColumn<QString>("failing");
    // Where the previous version is in the end: back in the folder, or left
    // where the swap had set it when it cannot be put back.
    QTest::addColumn<QString>("previousLies");
    QTest::addColumn<QString>("cause");
    QTest::newRow("exchange refused") << "exchange"
                                      << "folder"
                                      << "exchangeRefused";
    QTest::newRow("exchange not flushed") << "exchange-flush"
                                          << "folder"
                                          << "unknown";
    QTest::newRow("old tree not set aside") << "set-aside"
                                            << "folder"
                                            << "unknown";
    QTest::newRow("old tree set aside, not flushed") << "set-aside-flush"
                                                     << "folder"
                                                     << "unknown";
    QTest::newRow("exchange not flushed, nor undone") << "exchange-flush,put-back"
                                                      << "incoming" << QString();
    QTest::newRow("old tree not set aside, exchange not undone") << "set-aside,put-back"
                                                                 << "incoming" << QString();
    QTest::newRow("old tree set aside unflushed, not put back") << "set-aside-flush,put-back"
                                                                << "previous" << QString();
}

// A step of the swap fails after the copy: the previous version is found
// where the failed step left it and put back, and the copy of the new one
// goes; the cause is the step's, not a refused exchange. When the previous
// version cannot be put back, nothing is deleted, the record names both
// folders, and the previous version starts from where it lies.
void TestLinuxNativeInstaller::aFailedStepOfTheSwapKeepsThePreviousVersion()
{
    QFETCH(QString, failing);
    QFETCH(QString, previousLies);
    QFETCH(QString, cause);
    prepareStagedInstall();
    const std::unique_ptr<QProcess> helper = startHelper({}, QStringLiteral("FAIL"), failing);
    QVERIFY(ended(*helper));
    const QString incoming = m_app + QStringLiteral(".incoming-") + transactionId;
    const QString previous = previousLies == QLatin1String("folder")     ? m_app
                             : previousLies == QLatin1String("incoming") ? incoming
                                                                         : m_previous;
    waitForThePrograms();
    QCOMPARE(startLog(), QStringLiteral("1.0.0 ") + previous);
    QCOMPARE(InstallTransactionRecord::treeVersion(previous).name(), QStringLiteral("1.0.0"));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QVERIFY2(record->detail.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(record->detail));
    if (previous == m_app) {
        QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
        QVERIFY(record->failureCause);
        QCOMPARE(InstallFailureCauses::name(*record->failureCause), cause);
        QCOMPARE(besideTheFolder(), QStringList{QStringLiteral("quorvane")});
    } else {
        QCOMPARE(record->state, NativeInstallTransactionStatus::State::manualActionRequired);
        QCOMPARE(record->previousDirectory, previous);
        QVERIFY2(record->detail.contains(m_app) && record->detail.contains(previous),
                 qPrintable(record->detail));
        QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("2.0.0"));
        QCOMPARE(besideTheFolder(),
                 (QStringList{QStringLiteral("quorvane"), QFileInfo(previous).fileName()}));
    }
}

void TestLinuxNativeInstaller::aStartConfirmedAsTheHelperGivesUpIsKept_data()
{
    QTest::addColumn<bool>("pastItsTime");
    QTest::newRow("new version ended") << false;
    QTest::newRow("time limit reached") << true;
}

// The new version confirms its start just as the helper gives up on it: it
// ended right after confirming, or the time limit ran out as it confirmed.
// The helper, waiting for the record, then finds the install confirmed and
// leaves it: the new version stays installed, and one that runs, runs on.
void TestLinuxNativeInstaller::aStartConfirmedAsTheHelperGivesUpIsKept()
{
    QFETCH(bool, pastItsTime);
    qint64 confirmBy = 0;
    const std::unique_ptr<QProcess> helper = pausedHelper(8, pastItsTime ? 5000 : 600000, confirmBy);
    QVERIFY(processStopped(helper->processId()));
    auto confirming = std::make_unique<InstallTransactionLock>(m_recordPath);
    if (pastItsTime)
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > confirmBy, 60000);
    ::kill(pid_t(helper->processId()), SIGCONT);
    if (!pastItsTime)
        releaseProgram(1);
    QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(helper->processId()), 60000);
    confirmTheInstall();
    confirming.reset();
    QVERIFY(ended(*helper));
    // One that runs, runs on; one that ended before is gone once its programs are.
    if (pastItsTime) {
        QVERIFY(programWaits());
        releaseProgram(0);
    }
    waitForThePrograms();
    QCOMPARE(startLog(), QStringLiteral("2.0.0 ") + m_app);
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("2.0.0"));
    QCOMPARE(besideTheFolder(), QStringList{QStringLiteral("quorvane")});
}

void TestLinuxNativeInstaller::aRelaunchThatHandsOverWaitsForTheRunningInstance_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("the running instance confirms") << true;
    QTest::newRow("nothing confirms in time") << false;
}

// The relaunched version ends at once without failing: it found the
// application already running (started by hand meanwhile) and handed over
// to it. That is no failed start: the helper waits for the install to be
// confirmed by the running instance, and puts the previous version back only
// once the time limit has passed without it.
void TestLinuxNativeInstaller::aRelaunchThatHandsOverWaitsForTheRunningInstance()
{
    QFETCH(bool, confirmed);
    qint64 confirmBy = 0;
    const std::unique_ptr<QProcess> helper = pausedHelper(11, confirmed ? 600000 : 5000, confirmBy, 0);
    QVERIFY2(processStopped(helper->processId()), "the helper took the hand-over for a failed start");
    if (confirmed) {
        const InstallTransactionLock lock(m_recordPath);
        confirmTheInstall();
    }
    ::kill(pid_t(helper->processId()), SIGCONT);
    QVERIFY(ended(*helper));
    waitForThePrograms();
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    if (confirmed) {
        QCOMPARE(startLog(), QStringLiteral("2.0.0 ") + m_app);
        QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
        QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("2.0.0"));
    } else {
        QCOMPARE(startLog(), QStringLiteral("2.0.0 %1\n1.0.0 %1").arg(m_app));
        QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
        QVERIFY(record->failureCause);
        QCOMPARE(*record->failureCause, InstallFailureCause::didNotStart);
        QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
    }
    QCOMPARE(besideTheFolder(), QStringList{QStringLiteral("quorvane")});
}

// Two starts find the same interrupted install at once (a double click):
// one helper takes it over, the other leaves it, and the previous version is
// put back and started once.
void TestLinuxNativeInstaller::twoStartsTakeAnInterruptedInstallOverOnce()
{
    prepareExchangedInstall();
    const std::unique_ptr<QProcess> first =
        startHelper({QStringLiteral("--resume")}, QStringLiteral("PAUSE_AT"), QStringLiteral("10"));
    QTRY_VERIFY_WITH_TIMEOUT(processStopped(first->processId()), 60000);
    const std::unique_ptr<QProcess> second = startHelper({QStringLiteral("--resume")});
    QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(second->processId()) || second->state() == QProcess::NotRunning,
                             60000);
    ::kill(pid_t(first->processId()), SIGCONT);
    QVERIFY(ended(*first));
    QVERIFY(ended(*second));
    waitForThePrograms();
    QCOMPARE(startLog(), QStringLiteral("1.0.0 ") + m_app);
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
    QCOMPARE(besideTheFolder(), QStringList{QStringLiteral("quorvane")});
}

void TestLinuxNativeInstaller::tellsWhetherThisCopyCanInstall_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("readOnly");
    // Which of the folder and its parent belong to another user.
    QTest::addColumn<QString>("foreign");
    QTest::addColumn<QString>("reason");
    const QString helper = LinuxNativeInstaller::helperName();
    QTest::newRow("own copy with its helper")
        << "home/.local/opt/quorvane" << QStringList{helper} << false << QString() << QString();
    QTest::newRow("helper missing") << "home/.local/opt/quorvane" << QStringList() << false << QString()
                                    << "HelperUnavailable";
    QTest::newRow("packaged") << "home/.local/opt/quorvane"
                              << QStringList{helper, LinuxNativeInstaller::packagedMarker()} << false
                              << QString() << "Packaged";
    QTest::newRow("own copy outside the home")
        << "opt/quorvane" << QStringList{helper} << false << QString() << "OutsideHome";
    QTest::newRow("build tree") << "home/src/quorvane/build/src/app"
                                << QStringList{helper, "../../CMakeCache.txt"} << false << QString()
                                << "BuildTree";
    QTest::newRow("read-only folder") << "home/.local/opt/quorvane" << QStringList{helper} << true
                                      << QString() << "ApplicationFolderNotWritable";
    QTest::newRow("folder of another user")
        << "home/.local/opt/quorvane" << QStringList{helper} << false << "folder"
        << "ApplicationFolderNotWritable";
    QTest::newRow("parent of another user")
        << "home/.local/opt/quorvane" << QStringList{helper} << false << "parent"
        << "ParentFolderNotWritable";
}

void TestLinuxNativeInstaller::tellsWhetherThisCopyCanInstall()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(bool, readOnly);
    QFETCH(QString, foreign);
    QFETCH(QString, reason);
    if (readOnly && ::getuid() == 0)
        QSKIP("root writes into a read-only folder");
    if (!foreign.isEmpty() && ::getuid() != 0)
        QSKIP("only root gives a folder to another user");
    QTemporaryDir temp;
    const QString root = QDir(temp.path()).canonicalPath();
    const QString application = root + QLatin1Char('/') + folder;
    QVERIFY(QDir().mkpath(application + QStringLiteral("/data/assets")));
    for (const QString &name : files) {
        QFile file(QDir::cleanPath(application + QLatin1Char('/') + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (readOnly)
        QVERIFY(QFile::setPermissions(application, QFile::ReadOwner | QFile::ExeOwner));
    // The unprivileged "nobody" of most systems.
    const uid_t otherUser = 65534;
    const QString given = foreign == QLatin1String("parent") ? QFileInfo(application).path() : application;
    if (!foreign.isEmpty())
        QCOMPARE(::chown(QFile::encodeName(given).constData(), otherUser, otherUser), 0);
    LinuxNativeInstaller::Paths paths;
    paths.executable = application + QStringLiteral("/quorvane");
    paths.applicationDirectory = application;
    paths.supportDirectory = root + QStringLiteral("/home/.local/share/desktop_updater");
    paths.homeDirectory = root + QStringLiteral("/home");
    LinuxNativeInstaller installer(paths);
    const QVariantMap answer =
        await(installer.invokeMethod(QStringLiteral("getInstallCapability"), QVariant())).toMap();
    if (readOnly)
        QFile::setPermissions(application, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!foreign.isEmpty())
        QCOMPARE(::chown(QFile::encodeName(given).constData(), ::getuid(), ::getgid()), 0);
    QCOMPARE(answer.value(QStringLiteral("canInstall")).toBool(), reason.isEmpty());
    QCOMPARE(answer.value(QStringLiteral("reason")).toString(), reason);
    QCOMPARE(answer.value(QStringLiteral("applicationDirectory")).toString(), application);
    QCOMPARE(answer.contains(QStringLiteral("detail")), !reason.isEmpty());
}

// The exchange is tried on two scratch folders beside the application
// folder, which are gone afterwards; a file system that refuses it is told
// with the system's reason.
void TestLinuxNativeInstaller::probesTheFolderExchange_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("exchanged") << 0;
    QTest::newRow("another file system") << EXDEV;
    QTest::newRow("busy") << EBUSY;
    QTest::newRow("not supported") << EINVAL;
}

void TestLinuxNativeInstaller::probesTheFolderExchange()
{
    QFETCH(int, refusal);
    QTemporaryDir temp;
    const QString parent = QDir(temp.path()).canonicalPath();
    const QString application = parent + QStringLiteral("/quorvane");
    QVERIFY(QDir().mkpath(application));
    int calls = 0;
    const auto exchange = [&](const QString &first, const QString &second) {
        ++calls;
        const int error = FolderExchangeProbe::exchangeFolders(first, second);
        return error != 0 ? error : refusal;
    };
    const std::optional<QString> failure = FolderExchangeProbe::failure(application, exchange);
    QCOMPARE(calls, 1);
    QCOMPARE(failure.has_value(), refusal != 0);
    if (refusal != 0)
        QVERIFY2(failure->contains(QString::fromLocal8Bit(std::strerror(refusal))), qPrintable(*failure));
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
}

void TestLinuxNativeInstaller::probesTheApplicationFolderItself_data()
{
    // "overlay" or "bind".
    QTest::addColumn<QString>("mounted");
    // Where the overlay holds the application folder: "lower" or "upper".
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("options");
    // The errno of a real exchange with the application folder; 0 when it works.
    QTest::addColumn<int>("refusal");
    QTest::newRow("overlay lower layer") << "overlay"
                                         << "lower" << QString() << EXDEV;
    QTest::newRow("overlay upper layer") << "overlay"
                                         << "upper" << QString() << 0;
    QTest::newRow("overlay lower layer with redirects") << "overlay"
                                                        << "lower" << QStringLiteral(",redirect_dir=on") << 0;
    QTest::newRow("bind-mounted folder") << "bind" << QString() << QString() << EBUSY;
}

// The application folder itself decides, not folders made beside it: on an
// overlay (a live session, a container) the application shipped in the lower
// layer cannot be exchanged, though new folders beside it can. The answer
// matches a real exchange with a new folder beside the application, the
// refusal carries the system's reason, and the probe leaves nothing behind.
void TestLinuxNativeInstaller::probesTheApplicationFolderItself()
{
    QFETCH(QString, mounted);
    QFETCH(QString, layer);
    QFETCH(QString, options);
    QFETCH(int, refusal);
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString home = m_root + QStringLiteral("/home");
    const auto writeApplication = [](const QString &folder) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/data/assets")));
        QFile helper(folder + QLatin1Char('/') + LinuxNativeInstaller::helperName());
        QVERIFY(helper.open(QIODevice::WriteOnly));
        QVERIFY(helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    if (mounted == QLatin1String("overlay")) {
        for (const char *name : {"lower", "upper", "work"})
            QVERIFY(QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(QDir().mkpath(home));
        if (layer == QLatin1String("lower"))
            writeApplication(m_root + QStringLiteral("/lower/.local/opt/quorvane"));
        const QByteArray overlay = QStringLiteral("lowerdir=%1/lower,upperdir=%1/upper,workdir=%1/work%2")
                                       .arg(m_root, options)
                                       .toLocal8Bit();
        const QString failure = mount(QStringLiteral("overlay"), home, "overlay", 0, overlay.constData());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (layer == QLatin1String("upper"))
            writeApplication(m_app);
    } else {
        writeApplication(m_app);
        const QString failure = mount(m_app, m_app, nullptr, MS_BIND, nullptr);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    LinuxNativeInstaller::Paths paths;
    paths.executable = m_app + QStringLiteral("/quorvane");
    paths.applicationDirectory = m_app;
    paths.supportDirectory = home + QStringLiteral("/.local/share/desktop_updater");
    paths.homeDirectory = home;
    LinuxNativeInstaller installer(paths);
    const QVariantMap answer =
        await(installer.invokeMethod(QStringLiteral("getInstallCapability"), QVariant())).toMap();
    QCOMPARE(answer.value(QStringLiteral("canInstall")).toBool(), refusal == 0);
    QCOMPARE(answer.value(QStringLiteral("reason")).toString(),
             refusal == 0 ? QString() : QStringLiteral("ExchangeUnsupported"));
    if (refusal != 0) {
        const QString detail = answer.value(QStringLiteral("detail")).toString();
        QVERIFY2(detail.contains(QString::fromLocal8Bit(std::strerror(refusal))), qPrintable(detail));
    }
    const QString parent = QFileInfo(m_app).path();
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    QCOMPARE(QDir(m_app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("data"), LinuxNativeInstaller::helperName()}));
    const QString incoming = m_app + QStringLiteral(".incoming");
    QVERIFY(QDir().mkdir(incoming));
    QCOMPARE(FolderExchangeProbe::exchangeFolders(incoming, m_app), refusal);
}

LinuxNativeInstaller::Paths TestLinuxNativeInstaller::pathsOf(const QString &folder,
                                                              const QString &running) const
{
    LinuxNativeInstaller::Paths paths;
    paths.executable = folder + QStringLiteral("/quorvane");
    paths.applicationDirectory = folder;
    paths.supportDirectory = QFileInfo(m_recordPath).path();
    paths.homeDirectory = m_root + QStringLiteral("/home");
    paths.workingDirectory = m_root;
    paths.runningExecutable = running;
    return paths;
}

QVariantMap TestLinuxNativeInstaller::call(LinuxNativeInstaller &installer, const QString &method,
                                           const QVariant &arguments)
{
    return await(installer.invokeMethod(method, arguments)).toMap();
}

namespace {

// What the kernel's link to the executable of a process running `running` is.
QString runningLink(const QFile &running)
{
    return QStringLiteral("/proc/self/fd/%1").arg(running.handle());
}

} // namespace

void TestLinuxNativeInstaller::aStartFromTheOldTreeDoesNotConfirmTheExchange_data()
{
    QTest::addColumn<bool>("startedBeforeTheExchange");
    QTest::newRow("started from the old tree before the exchange") << true;
    QTest::newRow("relaunched from the installed folder") << false;
}

// A copy started by hand from the installed folder while the helper
// prepared the exchange reconciles after it: its executable now lies in the
// tree set aside. It is not the new version, so it neither confirms the
// install nor removes the tree it runs from, and tells its own version.
void TestLinuxNativeInstaller::aStartFromTheOldTreeDoesNotConfirmTheExchange()
{
    QFETCH(bool, startedBeforeTheExchange);
    prepareExchangedInstall();
    // The kernel's link to the executable follows its file, as an open file
    // does: to the tree set aside for a copy started before the exchange.
    QFile running((startedBeforeTheExchange ? m_previous : m_app) + QStringLiteral("/quorvane"));
    QVERIFY(running.open(QIODevice::ReadOnly));
    LinuxNativeInstaller installer(pathsOf(m_app, runningLink(running)));
    const QVariantMap version = call(installer, QStringLiteral("getCurrentVersionInfo"));
    const QVariantMap answer = call(installer, QStringLiteral("recoverPendingInstallTransaction"),
                                    QVariantMap{{QStringLiteral("transactionId"), transactionId}});
    using State = NativeInstallTransactionStatus::State;
    QCOMPARE(version.value(QStringLiteral("version")).toString(),
             startedBeforeTheExchange ? QStringLiteral("1.0.0") : QStringLiteral("2.0.0"));
    QCOMPARE(answer.value(QStringLiteral("state")).toInt(),
             int(startedBeforeTheExchange ? State::commitAccepted : State::completed));
    QCOMPARE(InstallTransactionRecord::read(m_recordPath)->state,
             startedBeforeTheExchange ? State::commitAccepted : State::completed);
    QCOMPARE(QFileInfo::exists(m_previous), startedBeforeTheExchange);
}

void TestLinuxNativeInstaller::settlesARollbackTheHelperCouldNotRecord_data()
{
    QTest::addColumn<bool>("failedTreeAside");
    QTest::addColumn<QString>("cause");
    QTest::newRow("helper stopped while it put the previous version back") << true << "didNotStart";
    QTest::newRow("helper done, its record refused by a full disk") << false << "fileSystem";
}

// The previous version is back in the installed folder, but the record
// still says the new one was committed. Only a helper stopped halfway
// through putting back a version that did not start leaves the failed tree
// aside; without it nothing tells against the build, which is not held back
// across starts for it.
void TestLinuxNativeInstaller::settlesARollbackTheHelperCouldNotRecord()
{
    QFETCH(bool, failedTreeAside);
    QFETCH(QString, cause);
    prepareExchangedInstall();
    // The helper's rollback: the previous version exchanged back, and the
    // failed one, now aside, removed.
    QCOMPARE(FolderExchangeProbe::exchangeFolders(m_previous, m_app), 0);
    if (!failedTreeAside)
        QVERIFY(QDir(m_previous).removeRecursively());
    QFile running(m_app + QStringLiteral("/quorvane"));
    QVERIFY(running.open(QIODevice::ReadOnly));
    LinuxNativeInstaller installer(pathsOf(m_app, runningLink(running)));
    const QVariantMap answer = call(installer, QStringLiteral("recoverPendingInstallTransaction"),
                                    QVariantMap{{QStringLiteral("transactionId"), transactionId}});
    QCOMPARE(answer.value(QStringLiteral("state")).toInt(),
             int(NativeInstallTransactionStatus::State::rolledBack));
    QCOMPARE(answer.value(QStringLiteral("failureCause")).toString(), cause);
    QCOMPARE(InstallFailureCauses::name(*InstallTransactionRecord::read(m_recordPath)->failureCause), cause);
    QVERIFY(!QFileInfo::exists(m_previous));
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
}

// Another start of the application finds the install still prepared and no
// helper on it: nothing was changed, and the record says why, so that the
// start tells the person once.
void TestLinuxNativeInstaller::aStartBeforeTheHelperTookOverCancelsTheInstallAndSaysWhy()
{
    prepareStagedInstall();
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    // The client that handed the install over, which is not this process.
    record->clientProcessId = QCoreApplication::applicationPid() + 1;
    record->write(m_recordPath);
    QFile running(m_app + QStringLiteral("/quorvane"));
    QVERIFY(running.open(QIODevice::ReadOnly));
    LinuxNativeInstaller installer(pathsOf(m_app, runningLink(running)));
    const QVariantMap answer = call(installer, QStringLiteral("recoverPendingInstallTransaction"),
                                    QVariantMap{{QStringLiteral("transactionId"), transactionId}});
    QCOMPARE(answer.value(QStringLiteral("state")).toInt(),
             int(NativeInstallTransactionStatus::State::cancelled));
    QCOMPARE(answer.value(QStringLiteral("failureCause")).toString(), QStringLiteral("startedAgain"));
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
}

void TestLinuxNativeInstaller::refusesToInstallOverAnUnfinishedRollback_data()
{
    QTest::addColumn<bool>("fromThePreviousFolder");
    QTest::addColumn<bool>("previousLeftAside");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("answeredState");
    using State = NativeInstallTransactionStatus::State;
    QTest::newRow("both versions left, from the installed folder")
        << false << true << "UnfinishedRollback" << int(State::manualActionRequired);
    QTest::newRow("both versions left, from the previous folder")
        << true << true << "UnfinishedRollback" << int(State::manualActionRequired);
    QTest::newRow("previous version put back by hand")
        << false << false << QString() << int(State::rolledBack);
}

// A rollback that could not exchange the folders back left both versions
// and a record naming them for the person. Until they are put right, no
// copy installs over them: an install would replace that record, and one
// from the previous folder would put its new version beside the wrong one.
// Once they are, the transaction reads as rolled back.
void TestLinuxNativeInstaller::refusesToInstallOverAnUnfinishedRollback()
{
    QFETCH(bool, fromThePreviousFolder);
    QFETCH(bool, previousLeftAside);
    QFETCH(QString, reason);
    QFETCH(int, answeredState);
    prepareExchangedInstall();
    if (!previousLeftAside) {
        QVERIFY(QDir(m_app).removeRecursively());
        QVERIFY(QDir().rename(m_previous, m_app));
    }
    InstallTransactionRecord record = *InstallTransactionRecord::read(m_recordPath);
    record.state = NativeInstallTransactionStatus::State::manualActionRequired;
    record.resultCode = NativeInstallTransactionStatus::ResultCode::relaunchFailure;
    record.failureCause = InstallFailureCause::didNotStart;
    record.detail = QStringLiteral("The previous version could not be put back.");
    record.write(m_recordPath);
    const QString folder = fromThePreviousFolder ? m_previous : m_app;
    QFile helper(folder + QLatin1Char('/') + LinuxNativeInstaller::helperName());
    QVERIFY(helper.open(QIODevice::WriteOnly));
    QVERIFY(helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile running(folder + QStringLiteral("/quorvane"));
    QVERIFY(running.open(QIODevice::ReadOnly));
    LinuxNativeInstaller installer(pathsOf(folder, runningLink(running)));

    const QVariantMap capability = call(installer, QStringLiteral("getInstallCapability"));
    QCOMPARE(capability.value(QStringLiteral("reason")).toString(), reason);
    QCOMPARE(capability.value(QStringLiteral("canInstall")).toBool(), reason.isEmpty());
    if (!reason.isEmpty()) {
        const QString detail = capability.value(QStringLiteral("detail")).toString();
        QVERIFY2(detail.contains(m_previous) && detail.contains(m_app), qPrintable(detail));
        const QVariantMap request{
            {QStringLiteral("transactionId"), QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")},
            {QStringLiteral("stagingPath"), m_root + QStringLiteral("/tmp/desktop_updater_stage_x")},
            {QStringLiteral("stageProvenanceSha256"), QString(64, QLatin1Char('c'))},
            {QStringLiteral("expectedArtifactSha256"), QString(64, QLatin1Char('d'))},
            {QStringLiteral("expectedPackageId"), QStringLiteral("com.quorvane.app")},
            {QStringLiteral("updateVersion"), QStringLiteral("3.0.0")},
            {QStringLiteral("updateBuildNumber"), QStringLiteral("30")},
            {QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("channel"), QStringLiteral("stable")}};
        try {
            call(installer, QStringLiteral("installUpdate"), request);
            QFAIL("installed over an unfinished rollback");
        } catch (const NativePlatformError &error) {
            QCOMPARE(error.code(), reason);
        }
        QCOMPARE(InstallTransactionRecord::read(m_recordPath)->transactionId, transactionId);
    }
    const QVariantMap answer = call(installer, QStringLiteral("queryInstallTransaction"),
                                    QVariantMap{{QStringLiteral("transactionId"), transactionId}});
    QCOMPARE(answer.value(QStringLiteral("state")).toInt(), answeredState);
    QCOMPARE(answer.value(QStringLiteral("failureCause")).toString(), QStringLiteral("didNotStart"));
}

// The folder beside the application is a small file system of its own
// (not the stage's): the helper could not copy the new version there, so
// the install is refused with the sizes before anything is recorded.
void TestLinuxNativeInstaller::refusesAnInstallWithoutRoomBesideTheApplication()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString parent = QFileInfo(m_app).path();
    QVERIFY(QDir().mkpath(parent));
    const QString mounted = mount(QStringLiteral("tmpfs"), parent, "tmpfs", 0, "size=64k");
    QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
    writeTree(m_app, QStringLiteral("1.0.0"), 10);
    QFile helper(m_app + QLatin1Char('/') + LinuxNativeInstaller::helperName());
    QVERIFY(helper.open(QIODevice::WriteOnly));
    QVERIFY(helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/tmp")));
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_root + QStringLiteral("/tmp"));
    writeTree(stage, QStringLiteral("2.0.0"), 20);
    QFile payload(stage + QStringLiteral("/data/payload.bin"));
    QVERIFY(payload.open(QIODevice::WriteOnly));
    payload.write(QByteArray(128 * 1024, 'p'));
    payload.close();
    const QString artifact(64, QLatin1Char('b'));
    const QString nonce = QFileInfo(stage).fileName().mid(StagingDirectories::prefix().size());
    const StagedUpdateProvenanceState sealed = StagingDirectories::writeStagedUpdateProvenance(
        artifact, QString(64, QLatin1Char('c')), nonce, QStringLiteral("com.quorvane.app"), stage);
    QFile running(m_app + QStringLiteral("/quorvane"));
    QVERIFY(running.open(QIODevice::ReadOnly));
    LinuxNativeInstaller installer(pathsOf(m_app, runningLink(running)));
    const QVariantMap request{{QStringLiteral("transactionId"), transactionId},
                              {QStringLiteral("stagingPath"), stage},
                              {QStringLiteral("stageProvenanceSha256"), sealed.markerSha256},
                              {QStringLiteral("expectedArtifactSha256"), artifact},
                              {QStringLiteral("expectedPackageId"), QStringLiteral("com.quorvane.app")},
                              {QStringLiteral("updateVersion"), QStringLiteral("2.0.0")},
                              {QStringLiteral("updateBuildNumber"), QStringLiteral("20")},
                              {QStringLiteral("platform"), QStringLiteral("linux")},
                              {QStringLiteral("channel"), QStringLiteral("stable")}};
    try {
        call(installer, QStringLiteral("installUpdate"), request);
        QFAIL("installed without room for the copy");
    } catch (const UpdateDiskSpaceError &error) {
        QCOMPARE(error.path(), parent);
        QVERIFY2(error.neededBytes() > 128 * 1024 && error.freeBytes() < 64 * 1024,
                 qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(m_recordPath));
}

// The disk that holds the record is full: the failure carries the system's
// reason, so the helper that meets it rolls back for a full disk, not for
// a download that changed.
void TestLinuxNativeInstaller::aRecordTheDiskRefusesTellsWhy()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString support = QFileInfo(m_recordPath).path();
    QVERIFY(QDir().mkpath(support));
    const QString mounted = mount(QStringLiteral("tmpfs"), support, "tmpfs", 0, "size=16k");
    QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
    QFile filler(support + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    try {
        prepareExchangedInstall();
        QFAIL("wrote a record on a full disk");
    } catch (const UpdateFileSystemError &error) {
        QVERIFY2(error.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(error.message()));
        QCOMPARE(InstallFailureCauses::ofErrorNumber(error.errorNumber()), InstallFailureCause::diskFull);
    }
    QCOMPARE(QDir(support).entryList(QDir::Files), QStringList{QStringLiteral("filler")});
}

// The disk that holds the application and the record fills up once the
// helper has copied the new version: the record of the coming exchange
// cannot be written. The rollback frees the copy and records a full disk,
// not a download that changed.
void TestLinuxNativeInstaller::aRecordTheDiskRefusesAfterTheCopyIsToldAsAFullDisk()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString home = m_root + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home));
    const QString mounted = mount(QStringLiteral("tmpfs"), home, "tmpfs", 0, "size=1m");
    QVERIFY2(mounted.isEmpty(), qPrintable(mounted));
    prepareStagedInstall();
    const std::unique_ptr<QProcess> helper = startHelper({}, QStringLiteral("PAUSE_AT"), QStringLiteral("3"));
    QTRY_VERIFY_WITH_TIMEOUT(processStopped(helper->processId()), 60000);
    QFile filler(home + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    ::kill(pid_t(helper->processId()), SIGCONT);
    QVERIFY(ended(*helper));
    waitForThePrograms();
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
    QVERIFY2(record->failureCause == InstallFailureCause::diskFull, qPrintable(record->detail));
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
    QCOMPARE(besideTheFolder(), QStringList{QStringLiteral("quorvane")});
}

void TestLinuxNativeInstaller::anInstallWithoutADeadlineGetsTheLimitFromItsResume_data()
{
    // How the helpers of earlier releases leave the record's deadline.
    QTest::addColumn<bool>("keyWritten");
    QTest::newRow("confirmBy 0") << true;
    QTest::newRow("confirmBy absent") << false;
}

// The helper of an earlier release recorded the exchange without a deadline
// and was killed: the helper that takes the install over gives the new
// version the whole limit from then on and records it, and a helper that
// takes it over again after that one was killed keeps the same deadline.
// Here the new version ends before its window each time, so it is put back
// as a start that did not happen, not as an interrupted install.
void TestLinuxNativeInstaller::anInstallWithoutADeadlineGetsTheLimitFromItsResume()
{
    QFETCH(bool, keyWritten);
    prepareExchangedInstall(0);
    if (!keyWritten) {
        QFile file(m_recordPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QVERIFY(record.contains(QStringLiteral("confirmBy")));
        record.remove(QStringLiteral("confirmBy"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    const qint64 resumed = QDateTime::currentMSecsSinceEpoch();
    const std::unique_ptr<QProcess> first =
        startHelper({QStringLiteral("--resume")}, QStringLiteral("PAUSE_AT"), QStringLiteral("8"));
    QTRY_VERIFY_WITH_TIMEOUT(processStopped(first->processId()) || first->state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(processStopped(first->processId()), "the helper did not start the new version");
    const qint64 deadline = InstallTransactionRecord::read(m_recordPath)->confirmBy;
    QVERIFY2(deadline >= resumed + HelperTimeLimits::defaultConfirmationMs &&
                 deadline <= QDateTime::currentMSecsSinceEpoch() + HelperTimeLimits::defaultConfirmationMs,
             qPrintable(QString::number(deadline - resumed)));
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(ended(*first));

    const std::unique_ptr<QProcess> second =
        startHelper({QStringLiteral("--resume")}, QStringLiteral("PAUSE_AT"), QStringLiteral("8"));
    QTRY_VERIFY_WITH_TIMEOUT(processStopped(second->processId()) || second->state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(processStopped(second->processId()), "the second helper did not start the new version");
    QCOMPARE(InstallTransactionRecord::read(m_recordPath)->confirmBy, deadline);
    ::kill(pid_t(second->processId()), SIGCONT);
    QVERIFY(ended(*second));
    waitForThePrograms();
    QCOMPARE(startLog(), QStringLiteral("2.0.0 %1\n2.0.0 %1\n1.0.0 %1").arg(m_app));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
    QVERIFY(record->failureCause);
    QCOMPARE(*record->failureCause, InstallFailureCause::didNotStart);
    QCOMPARE(InstallTransactionRecord::treeVersion(m_app).name(), QStringLiteral("1.0.0"));
}

void TestLinuxNativeInstaller::everyRoadThatSettlesTheStartWithdrawsTheNotice_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("the limit passed before the resume") << "expired" << false;
    QTest::newRow("the new version hands the install back") << "handedBack" << false;
    QTest::newRow("the resumed new version fails") << "fails" << false;
    QTest::newRow("the new version confirms its own start") << "confirms" << true;
}

// A second launch while the install waited told the person that the
// application opens by itself, and the record names that notice: whichever
// road settles the start withdraws it, so it never stays beside what the
// person reads next.
void TestLinuxNativeInstaller::everyRoadThatSettlesTheStartWithdrawsTheNotice()
{
    QFETCH(QString, road);
    QFETCH(bool, confirmed);
    NotificationServer desktop;
    QVERIFY(desktop.start());
    const qint64 inTenMinutes = QDateTime::currentMSecsSinceEpoch() + 600000;
    prepareExchangedInstall(road == QLatin1String("expired") ? 1 : inTenMinutes);
    if (road == QLatin1String("fails"))
        writeTree(m_app, QStringLiteral("2.0.0"), 20, "exit 3\n");
    const uint notice = StartNotice::startedDuringCheck(QStringLiteral("2.0.0"), 0);
    QVERIFY(notice != 0);
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(m_recordPath);
    record->startNoticeId = notice;
    if (road == QLatin1String("handedBack")) {
        record->resultCode = NativeInstallTransactionStatus::ResultCode::recoveryRequired;
        record->failureCause = InstallFailureCause::filesChanged;
    }
    record->write(m_recordPath);

    if (road == QLatin1String("confirms")) {
        QFile running(m_app + QStringLiteral("/quorvane"));
        QVERIFY(running.open(QIODevice::ReadOnly));
        LinuxNativeInstaller installer(pathsOf(m_app, runningLink(running)));
        call(installer, QStringLiteral("recoverPendingInstallTransaction"),
             QVariantMap{{QStringLiteral("transactionId"), transactionId}});
    } else {
        resumeHelper();
        waitForThePrograms();
    }
    QCOMPARE(InstallTransactionRecord::read(m_recordPath)->state,
             confirmed ? NativeInstallTransactionStatus::State::completed
                       : NativeInstallTransactionStatus::State::rolledBack);
    // The close comes over the bus on its own: it may reach the server after
    // the record has been settled and the programs have ended.
    QList<uint> withdrawn;
    const bool closed = waitUntil([&] {
        withdrawn.clear();
        for (const NotificationServer::Call &call : desktop.callsOf(QStringLiteral("CloseNotification")))
            withdrawn << call.arguments.value(0).toUInt();
        return withdrawn.contains(notice);
    });
    QVERIFY2(closed, qPrintable(QString::number(withdrawn.size())));
}

QTEST_GUILESS_MAIN(TestLinuxNativeInstaller)
#include "tst_linux_native_installer.moc"
