#include "updater/native/application_folder_swap.h"

#include "cache/cache_file.h"
#include "cache/unconfirmed_cache.h"
#include "core/durable_file.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/io/staging_directories.h"
#include "updater/native/folder_tree_steps.h"
#include "updater/native/helper_child_process.h"
#include "updater/native/helper_stop_points.h"
#include "updater/native/helper_time_limits.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/relaunch_hand_over.h"
#include "updater/native/start_notice.h"
#include "updater/native/swap_failure.h"
#include "updater/native/tree_processes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

using State = NativeInstallTransactionStatus::State;
using Code = NativeInstallTransactionStatus::ResultCode;

namespace {

// Another start of the application settled the transaction first.
class Superseded : public UpdateError {
public:
    Superseded()
        : UpdateError(QStringLiteral("The transaction was settled by another start of the application."))
    {
    }
};

// A few blocks, more than the record ever takes.
constexpr qsizetype recordReserveBytes = 64 * 1024;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ApplicationFolderSwap::ApplicationFolderSwap(InstallTransactionRecord record, QString recordPath)
    : m_record(std::move(record))
    , m_recordPath(std::move(recordPath))
{
    m_incoming = m_record.incomingDirectory();
    m_previous = m_record.previousDirectoryPath();
    m_launchArguments = m_record.relaunchArguments;
}

ApplicationFolderSwap::~ApplicationFolderSwap()
{
    QFile::remove(reservePath());
}

bool ApplicationFolderSwap::stillPrepared() const
{
    const std::optional<InstallTransactionRecord> current = InstallTransactionRecord::read(m_recordPath);
    return current && current->transactionId == m_record.transactionId && current->state == State::prepared;
}

std::optional<InstallTransactionRecord> ApplicationFolderSwap::currentRecord() const
{
    try {
        return InstallTransactionRecord::read(m_recordPath);
    } catch (const UpdateError &) {
        return std::nullopt;
    }
}

bool ApplicationFolderSwap::settledElsewhere(const std::optional<InstallTransactionRecord> &current) const
{
    return current && (current->transactionId != m_record.transactionId ||
                       (current->state != State::prepared && current->state != State::commitAccepted));
}

void ApplicationFolderSwap::save()
{
    m_record.write(m_recordPath);
}

void ApplicationFolderSwap::waitForEnd(qint64 processId)
{
    for (int i = 0; i < 6000 && HelperChildProcess::alive(processId); ++i)
        QThread::msleep(100);
}

int ApplicationFolderSwap::run()
{
    // The application hands over and ends; wait for it, for ten minutes at most.
    waitForEnd(m_record.clientProcessId);
    if (HelperChildProcess::alive(m_record.clientProcessId)) {
        const InstallTransactionLock lock(m_recordPath);
        m_record.state = State::cancelled;
        m_record.resultCode = Code::succeeded;
        m_record.detail = QStringLiteral("The application did not end.");
        m_record.failureCause = InstallFailureCause::applicationDidNotEnd;
        save();
        return 1;
    }
    try {
        install();
    } catch (const Superseded &) {
        QDir(m_incoming).removeRecursively();
        return 1;
    } catch (const SwapFailure &failure) {
        rollBack(failure.code, failure.cause, failure.message());
        return 1;
    } catch (const UpdateFileSystemError &failure) {
        // The record or its lock tell the system's reason; the stage's own
        // checks carry none.
        rollBack(Code::rejected,
                 failure.errorNumber() != 0 ? InstallFailureCauses::ofErrorNumber(failure.errorNumber())
                                            : InstallFailureCause::stageRejected,
                 failure.message());
        return 1;
    } catch (const UpdateError &failure) {
        rollBack(Code::rejected, InstallFailureCause::stageRejected, failure.message());
        return 1;
    }
    return confirmOrRollBack();
}

int ApplicationFolderSwap::resume(const QStringList &arguments)
{
    m_launchArguments = arguments;
    if (!m_record.previousDirectory.isEmpty())
        m_previous = m_record.previousDirectory;
    if (m_record.resultCode == Code::recoveryRequired && m_record.failureCause) {
        // The new version found its tree changed and hands the install back.
        waitForEnd(m_record.clientProcessId);
        rollBack(Code::rejected, *m_record.failureCause, m_record.detail);
        return 1;
    }
    if (m_record.confirmBy <= 0)
        boundTheStart();
    if (nowMs() >= m_record.confirmBy) {
        rollBack(Code::relaunchFailure, InstallFailureCause::interrupted,
                 QStringLiteral("The install was interrupted and the new version did not confirm its start "
                                "in time."));
        return 1;
    }
    return confirmOrRollBack();
}

// The helpers of earlier releases recorded no time limit: the new version
// gets this release's, counted from now. The record keeps it, so that a
// helper that resumes after this one keeps the same deadline.
void ApplicationFolderSwap::boundTheStart()
{
    m_record.confirmBy = nowMs() + HelperTimeLimits::confirmationMs();
    try {
        const InstallTransactionLock lock(m_recordPath);
        std::optional<InstallTransactionRecord> current = currentRecord();
        if (!current || current->transactionId != m_record.transactionId)
            return;
        current->confirmBy = m_record.confirmBy;
        current->write(m_recordPath);
    } catch (const UpdateError &) {
        // A full disk: the limit holds for this helper alone.
    }
}

// The relaunched application confirms the transaction once its start is
// confirmed; until then the old folder stays aside. A relaunch that ends
// without failing either found the application already running (started by
// hand meanwhile) and handed over to it, which confirms in its stead, or was
// closed by the person after its first frame: a start that happened. One
// that ends cleanly before any frame, with nothing of it left running, did
// not start, and that is known at once. A start that has shown no frame
// after a while is told to the person; past the time limit the new version
// is stopped and put back, not left running unconfirmed.
int ApplicationFolderSwap::confirmOrRollBack()
{
    handOverToken();
    m_launched = launch(m_record.applicationDirectory, m_relaunchToken);
    HelperStopPoints::reach(8);
    const qint64 noticeAt = nowMs() + HelperTimeLimits::noticeMs();
    bool handedOver = false;
    for (;;) {
        const std::optional<InstallTransactionRecord> current = currentRecord();
        adoptNotice(current);
        if (settledElsewhere(current))
            return 0;
        if (current && current->resultCode == Code::recoveryRequired && current->failureCause) {
            // The new version found its tree changed and hands the install
            // back, with its reason, once it has ended.
            waitForEnd(current->clientProcessId);
            rollBack(Code::rejected, *current->failureCause, current->detail);
            return 1;
        }
        const bool shown = current && current->firstFrameShown;
        if (!handedOver) {
            const std::optional<int> status =
                m_launched > 0 ? HelperChildProcess::exitStatus(m_launched) : -1;
            if (status && *status != 0) {
                rollBack(Code::relaunchFailure, InstallFailureCause::didNotStart,
                         QStringLiteral("The new version did not start."));
                return 1;
            }
            handedOver = status.has_value();
            if (handedOver)
                HelperStopPoints::reach(11);
        }
        if (handedOver && !TreeProcesses::any(m_record.applicationDirectory, m_launched))
            return endedCleanly();
        if (shown)
            m_notice.withdraw();
        else if (nowMs() >= noticeAt)
            m_notice.slowStart(m_record.updateVersion);
        if (nowMs() >= m_record.confirmBy) {
            rollBack(Code::relaunchFailure, InstallFailureCause::didNotStart,
                     shown ? QStringLiteral("The new version did not confirm its start in time.")
                           : QStringLiteral("The new version did not show its window in time."));
            return 1;
        }
        QThread::msleep(100);
    }
}

// Nothing of the new version runs any more and it ended without failing:
// after its first frame that is a window the person closed, so the start is
// confirmed here; before it, the version did not start. The record is read
// again under its lock: the version may have confirmed just before it ended.
int ApplicationFolderSwap::endedCleanly()
{
    bool shown = false;
    {
        const InstallTransactionLock lock(m_recordPath);
        std::optional<InstallTransactionRecord> current = currentRecord();
        adoptNotice(current);
        if (settledElsewhere(current))
            return 0;
        shown = current && current->firstFrameShown;
        if (shown && current->complete()) {
            m_record = *current;
            confirmCache();
            saveIfPossible();
            removeStage();
            m_notice.withdraw();
            return 0;
        }
    }
    if (shown)
        rollBack(Code::rejected, InstallFailureCause::filesChanged,
                 QStringLiteral("The installed files changed after the swap."));
    else
        rollBack(Code::relaunchFailure, InstallFailureCause::didNotStart,
                 QStringLiteral("The new version ended before it showed its window."));
    return 1;
}

// Each step leaves a whole application folder; a start that finds the
// helper gone finishes or undoes the install from what the disk shows
// (LinuxNativeInstaller), and a failed step leaves the old tree where the
// rollback finds it.
void ApplicationFolderSwap::install()
{
    claim();
    HelperStopPoints::reach(1);
    const StagedUpdateProvenance provenance = StagingDirectories::verifyStagedUpdateProvenance(
        m_record.stageProvenanceSha256, m_record.stagingPath);
    if (provenance.packageId != m_record.expectedPackageId ||
        provenance.artifactSha256 != m_record.expectedArtifactSha256)
        throw SwapFailure(Code::rejected, InstallFailureCause::stageRejected,
                          QStringLiteral("The stage does not match the transaction."));
    QDir(m_incoming).removeRecursively();
    FolderTreeSteps::copyTree(m_record.stagingPath, m_incoming);
    HelperStopPoints::reach(2);
    FolderTreeSteps::flushTree(m_incoming);
    HelperStopPoints::reach(3);
    FolderTreeSteps::verifyCopy(m_incoming, provenance);
    m_record.inventorySha256 = InstallTransactionRecord::inventoryDigest(m_incoming);
    // A start of the application settles the record only before or after
    // the exchange, never between the check and the exchange.
    const InstallTransactionLock lock(m_recordPath);
    if (!stillPrepared())
        throw Superseded();
    m_record.confirmBy = nowMs() + HelperTimeLimits::confirmationMs();
    save();
    HelperStopPoints::reach(4);
    FolderTreeSteps::exchangePaths(m_incoming, m_record.applicationDirectory);
    HelperStopPoints::reach(5);
    FolderTreeSteps::setAside(m_incoming, m_previous);
    HelperStopPoints::reach(6);
    m_record.previousDirectory = m_previous;
    m_record.state = State::commitAccepted;
    m_record.resultCode = Code::accepted;
    save();
    HelperStopPoints::reach(7);
}

void ApplicationFolderSwap::claim()
{
    const InstallTransactionLock lock(m_recordPath);
    if (!stillPrepared())
        throw Superseded();
    m_record.helperProcessId = QCoreApplication::applicationPid();
    save();
    // Room for the record's last word when the copy fills the disk.
    DurableFile::write(reservePath(), QByteArray(recordReserveBytes, '\0'), O_CREAT | O_TRUNC);
}

QString ApplicationFolderSwap::reservePath() const
{
    return m_recordPath + QStringLiteral(".reserve");
}

qint64 ApplicationFolderSwap::launch(const QString &directory, const QString &token) const
{
    // A folder removed meanwhile leaves the home.
    return HelperChildProcess::spawn(
        directory + QLatin1Char('/') + m_record.executableName, m_launchArguments,
        QFileInfo(m_record.workingDirectory).isDir() ? m_record.workingDirectory : QDir::homePath(), token);
}

// The new version knows itself as this helper's start by the token the
// record holds. When the disk refuses the record, the start gets the token
// the record already holds: none leaves it to be known as the first start
// of its folder, as from a helper that hands no token.
void ApplicationFolderSwap::handOverToken()
{
    try {
        const InstallTransactionLock lock(m_recordPath);
        const std::optional<InstallTransactionRecord> current = currentRecord();
        if (settledElsewhere(current))
            return;
        m_record.relaunchToken = RelaunchHandOver::newToken();
        m_record.relaunchProcessId = 0;
        try {
            save();
        } catch (const UpdateError &) {
            m_record.relaunchToken = current ? current->relaunchToken : QString();
        }
    } catch (const UpdateError &) {
        // No lock: the record keeps what it holds.
    }
    m_relaunchToken = m_record.relaunchToken;
}

// Until the exchange the folder holds the old tree (the incoming path holds
// the copy, whole or partial); after it, the new tree, and the old one is at
// the incoming path until it is set aside. A tree that is not the target
// version there is the previous version.
QString ApplicationFolderSwap::previousTree() const
{
    const QString folder = m_record.applicationDirectory;
    const bool exchanged = QFileInfo(folder).isDir() && m_record.holdsTarget(folder);
    if (QFileInfo(folder).isDir() && !exchanged)
        return folder;
    if (QFileInfo(m_previous).isDir() && !m_record.holdsTarget(m_previous))
        return m_previous;
    if (exchanged && QFileInfo(m_incoming).isDir() && !m_record.holdsTarget(m_incoming))
        return m_incoming;
    return QString();
}

// Once the folder holds the previous version, whatever is beside it is a
// copy of the new one.
void ApplicationFolderSwap::discardCopies() const
{
    QDir(m_incoming).removeRecursively();
    QDir(m_previous).removeRecursively();
}

// The previous version is started again whatever the disk allows: a record
// that cannot be written (a full disk) is the only thing given up. The trees
// are found by what they hold before anything is deleted; when the previous
// one cannot be put back, both trees stay where they are, the record asks for
// the person's hand and names them, and the previous version starts from
// where it lies. A start that confirmed (or otherwise settled) the
// transaction just before this took the lock keeps what it decided.
void ApplicationFolderSwap::rollBack(Code code, InstallFailureCause cause, const QString &detail)
{
    std::optional<InstallTransactionLock> lock;
    try {
        lock.emplace(m_recordPath);
    } catch (const UpdateError &) {
        // A full disk may leave no room for the lock's file: the previous
        // version is put back without it.
    }
    const QString folder = m_record.applicationDirectory;
    const QString previous = previousTree();
    const std::optional<InstallTransactionRecord> current = currentRecord();
    adoptNotice(current);
    if (settledElsewhere(current)) {
        if (previous == folder)
            discardCopies();
        return;
    }
    // Nothing of the failed version may outlive it, nor run beside the previous one.
    if (previous != folder)
        TreeProcesses::stop(folder, m_launched);
    m_record.rollBack(code, cause, detail);
    // Before the folder: a helper killed in between leaves the previous
    // version only with its own cache.
    if (!previous.isEmpty())
        putBackCacheCopy();
    QString restored = folder;
    if (previous == folder) {
        discardCopies();
    } else if (previous.isEmpty()) {
        askForTheHand(m_previous,
                      QStringLiteral("The previous version is neither in %1 nor beside it: version "
                                     "%2 stays in %1.")
                          .arg(folder, m_record.updateVersion));
    } else if (const int error = FolderTreeSteps::putBack(previous, folder, QFileInfo::exists(folder));
               error == 0) {
        HelperStopPoints::reach(9);
        discardCopies();
    } else {
        restored = previous;
        askForTheHand(
            previous,
            QStringLiteral("The previous version could not be put back in %1 (%2): it stays "
                           "in %3, and version %4 in %1.")
                .arg(folder, QString::fromLocal8Bit(std::strerror(error)), previous, m_record.updateVersion));
    }
    QFile::remove(reservePath());
    saveIfPossible();
    removeStage();
    m_notice.withdraw();
    launch(restored);
}

void ApplicationFolderSwap::adoptNotice(const std::optional<InstallTransactionRecord> &current)
{
    if (current && current->transactionId == m_record.transactionId)
        m_notice.adopt(current->startNoticeId);
}

// The stage, the download in it included, goes with the install on every
// road: the version that starts next finds it gone.
void ApplicationFolderSwap::removeStage() const
{
    const QFileInfo stage(QDir::cleanPath(m_record.stagingPath));
    const QString prefix = StagingDirectories::prefix();
    if (!stage.fileName().startsWith(prefix) || !stage.isDir())
        return;
    try {
        StagingDirectories::deleteOwnedStagingDirectory(stage.fileName().mid(prefix.size()), stage.path(),
                                                        stage.filePath());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvane-update-helper: the stage was not removed: %s\n", error.what());
    }
}

// The new version may have started on a copy of the cache of its own, or,
// when a start of an earlier release of this one upgraded it in place,
// upgraded the file after the exchange: the previous version gets back its
// own file, with the messages typed meanwhile that still wait to be sent. A
// copy that cannot go back leaves the file as it is, for the previous
// version to set aside.
void ApplicationFolderSwap::putBackCacheCopy() const
{
    const QString support = QFileInfo(QFileInfo(m_recordPath).absolutePath()).absolutePath();
    try {
        if (UnconfirmedCache::putBack(support, m_record.transactionId) || m_record.confirmBy <= 0)
            return;
        CacheFile::putBackMigrationCopy(support, m_record.confirmBy - HelperTimeLimits::confirmationMs());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvane-update-helper: the cache copy was not put back: %s\n", error.what());
    }
}

void ApplicationFolderSwap::confirmCache() const
{
    try {
        UnconfirmedCache::confirm(QFileInfo(QFileInfo(m_recordPath).absolutePath()).absolutePath(),
                                  m_record.transactionId);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvane-update-helper: the new version's cache was not confirmed: %s\n",
                     error.what());
    }
}

void ApplicationFolderSwap::askForTheHand(const QString &previous, const QString &why)
{
    m_record.state = State::manualActionRequired;
    m_record.previousDirectory = previous;
    m_record.detail += QLatin1Char(' ') + why;
}

void ApplicationFolderSwap::saveIfPossible()
{
    try {
        save();
    } catch (const UpdateError &) {
        // The disk is full or gone: the next start settles the transaction
        // from what the folders hold.
    }
}
