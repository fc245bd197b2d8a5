#include "updater/native/application_folder_swap.h"

#include "cache/cache_file.h"
#include "cache/unconfirmed_cache.h"
#include "core/durable_file.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/io/staging_directories.h"
#include "updater/native/helper_stop_points.h"
#include "updater/native/helper_time_limits.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/relaunch_hand_over.h"
#include "updater/native/start_notice.h"
#include "updater/native/tree_processes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using State = NativeInstallTransactionStatus::State;
using Code = NativeInstallTransactionStatus::ResultCode;

namespace {

// The control files of a stage, which are no part of the application.
bool isControlFile(const QString &relative)
{
    return relative == QLatin1String(".desktop_updater_artifact.zip") ||
           relative == QLatin1String(".desktop_updater_release_manifest.json") ||
           relative == StagingDirectories::markerName();
}

class SwapFailure : public UpdateError {
public:
    SwapFailure(Code code, InstallFailureCause cause, QString message)
        : UpdateError(std::move(message))
        , code(code)
        , cause(cause)
    {
    }
    Code code;
    InstallFailureCause cause;
};

// Another start of the application settled the transaction first.
class Superseded : public UpdateError {
public:
    Superseded()
        : UpdateError(QStringLiteral("The transaction was settled by another start of the application."))
    {
    }
};

void check(bool ok, const QString &message)
{
    if (!ok)
        throw SwapFailure(Code::rejected, InstallFailureCause::unknown, message);
}

// Fails with the reason of the system call that just failed; a full disk or
// quota is told as such.
void checkCall(bool ok, const QString &message)
{
    if (ok)
        return;
    const int error = errno;
    const InstallFailureCause cause =
        error == ENOSPC || error == EDQUOT ? InstallFailureCause::diskFull : InstallFailureCause::unknown;
    throw SwapFailure(Code::rejected, cause,
                      message + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// A few blocks, more than the record ever takes.
constexpr qsizetype recordReserveBytes = 64 * 1024;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Makes what is written under `path` (or the entry itself) durable.
void flushPath(const QString &path, bool directory, const char *stopPoint = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0));
    const bool flushed = fd >= 0 && !HelperStopPoints::fails(stopPoint) && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
    checkCall(flushed, QStringLiteral("Cannot flush %1").arg(path));
}

void flushParent(const QString &path, const char *stopPoint = nullptr)
{
    flushPath(QFileInfo(path).path(), true, stopPoint);
}

// Every file and folder of the copied tree reaches the disk before the swap
// makes it the application.
void flushTree(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (!info.isSymLink())
            flushPath(path, info.isDir());
    }
    flushPath(root, true);
    flushParent(root);
}

// Moves the old tree, which the exchange left at the incoming path, aside.
void setAside(const QString &incoming, const QString &previous)
{
    checkCall(!HelperStopPoints::fails("set-aside") && ::rename(QFile::encodeName(incoming).constData(),
                                                                QFile::encodeName(previous).constData()) == 0,
              QStringLiteral("Cannot move %1 to %2").arg(incoming, previous));
    flushParent(previous, "set-aside-flush");
}

// Swaps two folders in one step: at every moment each path names a whole
// tree. Only a refused exchange is told as such: a flush that fails after it
// has the flush's own cause.
void exchangePaths(const QString &first, const QString &second)
{
    if (HelperStopPoints::fails("exchange") ||
        ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                    QFile::encodeName(second).constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        throw SwapFailure(Code::rejected, InstallFailureCause::exchangeRefused,
                          QStringLiteral("Cannot exchange %1 and %2 (%3).")
                              .arg(first, second, QString::fromLocal8Bit(std::strerror(error))));
    }
    flushParent(second, "exchange-flush");
}

// Copies one file with its bytes and mode; a write that finds the disk full says so.
void copyFile(const QString &source, const QString &destination, const QString &relative)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    checkCall(from >= 0, QStringLiteral("Cannot read %1").arg(relative));
    struct stat status {};
    const int to = ::fstat(from, &status) == 0
                       ? ::open(QFile::encodeName(destination).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, status.st_mode & 07777)
                       : -1;
    const auto closeBoth = [from, to] {
        const int error = errno;
        ::close(from);
        if (to >= 0)
            ::close(to);
        errno = error;
    };
    if (to < 0 || ::fchmod(to, status.st_mode & 07777) != 0) {
        closeBoth();
        checkCall(false, QStringLiteral("Cannot copy %1").arg(relative));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t length = ::read(from, buffer, sizeof buffer);
        if (length == 0)
            break;
        bool written = length > 0;
        for (ssize_t done = 0; written && done < length;) {
            const ssize_t step = ::write(to, buffer + done, size_t(length - done));
            written = step > 0;
            done += written ? step : 0;
        }
        if (!written) {
            closeBoth();
            checkCall(false, QStringLiteral("Cannot copy %1").arg(relative));
        }
    }
    const bool closed = ::close(to) == 0;
    ::close(from);
    checkCall(closed, QStringLiteral("Cannot copy %1").arg(relative));
}

void copyTree(const QString &stage, const QString &target)
{
    checkCall(::mkdir(QFile::encodeName(target).constData(), 0755) == 0,
              QStringLiteral("Cannot create %1").arg(target));
    QDirIterator it(stage, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(stage).relativeFilePath(source);
        if (isControlFile(relative))
            continue;
        const QString destination = target + QLatin1Char('/') + relative;
        const QFileInfo info(source);
        if (info.isSymLink()) {
            QByteArray link(4096, '\0');
            const ssize_t length =
                ::readlink(QFile::encodeName(source).constData(), link.data(), size_t(link.size()));
            checkCall(length >= 0, QStringLiteral("Cannot read link %1").arg(relative));
            link.resize(length);
            checkCall(::symlink(link.constData(), QFile::encodeName(destination).constData()) == 0,
                      QStringLiteral("Cannot copy link %1").arg(relative));
        } else if (info.isDir()) {
            checkCall(::mkdir(QFile::encodeName(destination).constData(), 0755) == 0 || errno == EEXIST,
                      QStringLiteral("Cannot create %1").arg(relative));
        } else {
            copyFile(source, destination, relative);
        }
    }
}

// The copy holds exactly the application part of the stage's inventory.
void verifyCopy(const QString &target, const StagedUpdateProvenance &provenance)
{
    std::vector<StagedUpdateProvenanceEntry> expected;
    for (const StagedUpdateProvenanceEntry &entry : provenance.entries) {
        if (!isControlFile(entry.path))
            expected.push_back(entry);
    }
    check(StagingDirectories::inventory(target) == expected,
          QStringLiteral("The copied application differs from the stage."));
}

// Puts the previous tree back at the installed path, exchanged with the
// failed one or moved; 0 when done, else the errno value.
int putBack(const QString &previous, const QString &folder, bool exchange)
{
    const QByteArray from = QFile::encodeName(previous);
    const QByteArray to = QFile::encodeName(folder);
    if (HelperStopPoints::fails("put-back"))
        return errno;
    const bool moved =
        exchange ? ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0
                 : ::rename(from.constData(), to.constData()) == 0;
    if (!moved)
        return errno;
    DurableFile::syncFolder(QFileInfo(folder).path());
    return 0;
}

// Whether that process still runs; a child of this helper that has ended is
// reaped.
bool alive(qint64 processId)
{
    if (processId <= 0)
        return false;
    int status = 0;
    const pid_t child = ::waitpid(pid_t(processId), &status, WNOHANG);
    if (child != -1)
        return child == 0;
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

// The exit status of a child of this helper once it has ended (-1 when a
// signal ended it); none while it runs.
std::optional<int> exitStatus(qint64 processId)
{
    int status = 0;
    const pid_t child = ::waitpid(pid_t(processId), &status, WNOHANG);
    if (child == 0)
        return std::nullopt;
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program in a session of its own, without a terminal, as a child
// of this process, with this environment and the relaunch token when there
// is one; 0 when it cannot be started.
qint64 spawn(const QString &program, const QStringList &arguments, const QString &folder,
             const QString &token)
{
    const QByteArray tokenPrefix = RelaunchHandOver::tokenVariable() + '=';
    std::vector<QByteArray> variables;
    for (char **entry = environ; *entry; ++entry) {
        if (!QByteArray(*entry).startsWith(tokenPrefix))
            variables.emplace_back(*entry);
    }
    if (!token.isEmpty())
        variables.push_back(tokenPrefix + token.toUtf8());
    std::vector<char *> environment;
    for (QByteArray &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, pointers.front(), &actions, &attributes, pointers.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : 0;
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
    for (int i = 0; i < 6000 && alive(processId); ++i)
        QThread::msleep(100);
}

int ApplicationFolderSwap::run()
{
    // The application hands over and ends; wait for it, for ten minutes at most.
    waitForEnd(m_record.clientProcessId);
    if (alive(m_record.clientProcessId)) {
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
    if (nowMs() >= m_record.confirmBy) {
        rollBack(Code::relaunchFailure, InstallFailureCause::interrupted,
                 QStringLiteral("The install was interrupted and the new version did not confirm its start "
                                "in time."));
        return 1;
    }
    return confirmOrRollBack();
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
    StartNotice notice;
    bool handedOver = false;
    for (;;) {
        const std::optional<InstallTransactionRecord> current = currentRecord();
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
        if (current)
            notice.adopt(current->startNoticeId);
        if (!handedOver) {
            const std::optional<int> status = m_launched > 0 ? exitStatus(m_launched) : -1;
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
            notice.withdraw();
        else if (nowMs() >= noticeAt)
            notice.slowStart(m_record.updateVersion);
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
        if (settledElsewhere(current))
            return 0;
        shown = current && current->firstFrameShown;
        if (shown && current->complete()) {
            m_record = *current;
            confirmCache();
            saveIfPossible();
            removeStage();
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
    copyTree(m_record.stagingPath, m_incoming);
    HelperStopPoints::reach(2);
    flushTree(m_incoming);
    HelperStopPoints::reach(3);
    verifyCopy(m_incoming, provenance);
    m_record.inventorySha256 = InstallTransactionRecord::inventoryDigest(m_incoming);
    // A start of the application settles the record only before or after
    // the exchange, never between the check and the exchange.
    const InstallTransactionLock lock(m_recordPath);
    if (!stillPrepared())
        throw Superseded();
    m_record.confirmBy = nowMs() + HelperTimeLimits::confirmationMs();
    save();
    HelperStopPoints::reach(4);
    exchangePaths(m_incoming, m_record.applicationDirectory);
    HelperStopPoints::reach(5);
    setAside(m_incoming, m_previous);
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
    return spawn(directory + QLatin1Char('/') + m_record.executableName, m_launchArguments,
                 QFileInfo(m_record.workingDirectory).isDir() ? m_record.workingDirectory : QDir::homePath(),
                 token);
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
    if (settledElsewhere(currentRecord())) {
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
    } else if (const int error = putBack(previous, folder, QFileInfo::exists(folder)); error == 0) {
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
    launch(restored);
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
