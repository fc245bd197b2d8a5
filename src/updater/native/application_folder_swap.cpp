#include "updater/native/application_folder_swap.h"

#include "updater/core/errors/update_error.h"
#include "updater/io/staging_directories.h"
#include "updater/native/install_transaction_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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
    SwapFailure(Code code, QString message)
        : UpdateError(std::move(message))
        , code(code)
    {
    }
    Code code;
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
        throw SwapFailure(Code::rejected, message);
}

// Makes what is written under `path` (or the entry itself) durable.
void flushPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (directory ? O_DIRECTORY : 0));
    check(fd >= 0 && ::fsync(fd) == 0, QStringLiteral("Cannot flush %1.").arg(path));
    ::close(fd);
}

void flushParent(const QString &path)
{
    flushPath(QFileInfo(path).path(), true);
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

void renamePath(const QString &from, const QString &to)
{
    check(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0,
          QStringLiteral("Cannot move %1 to %2.").arg(from, to));
    flushParent(to);
}

// Swaps two folders in one step: at every moment each path names a whole tree.
void exchangePaths(const QString &first, const QString &second)
{
    check(::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                      QFile::encodeName(second).constData(), RENAME_EXCHANGE) == 0,
          QStringLiteral("Cannot exchange %1 and %2.").arg(first, second));
    flushParent(second);
}

// Test builds stop the helper by SIGKILL at the numbered step the
// environment names, as a power loss would.
void stopPoint(int step)
{
    static const int stopAt = qEnvironmentVariableIntValue("QUORVANE_TEST_HELPER_KILL_AT");
    if (stopAt == step)
        ::raise(SIGKILL);
}

void copyTree(const QString &stage, const QString &target)
{
    check(QDir().mkdir(target), QStringLiteral("Cannot create %1.").arg(target));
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
            check(length >= 0, QStringLiteral("Cannot read link %1.").arg(relative));
            link.resize(length);
            check(::symlink(link.constData(), QFile::encodeName(destination).constData()) == 0,
                  QStringLiteral("Cannot copy link %1.").arg(relative));
        } else if (info.isDir()) {
            check(QDir().mkpath(destination), QStringLiteral("Cannot create %1.").arg(relative));
        } else {
            check(QFile::copy(source, destination), QStringLiteral("Cannot copy %1.").arg(relative));
            QFile::setPermissions(destination, QFile::permissions(source));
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

bool alive(qint64 processId)
{
    return processId > 0 && (::kill(pid_t(processId), 0) == 0 || errno == EPERM);
}

} // namespace

ApplicationFolderSwap::ApplicationFolderSwap(InstallTransactionRecord record, QString recordPath)
    : m_record(std::move(record))
    , m_recordPath(std::move(recordPath))
{
    m_incoming = m_record.incomingDirectory();
    m_previous = m_record.previousDirectoryPath();
}

bool ApplicationFolderSwap::stillPrepared() const
{
    const std::optional<InstallTransactionRecord> current = InstallTransactionRecord::read(m_recordPath);
    return current && current->transactionId == m_record.transactionId && current->state == State::prepared;
}

void ApplicationFolderSwap::save()
{
    m_record.write(m_recordPath);
}

int ApplicationFolderSwap::run()
{
    // The application hands over and ends; wait for it, for ten minutes at most.
    for (int i = 0; i < 6000 && alive(m_record.clientProcessId); ++i)
        QThread::msleep(100);
    if (alive(m_record.clientProcessId)) {
        const InstallTransactionLock lock(m_recordPath);
        m_record.state = State::cancelled;
        m_record.resultCode = Code::succeeded;
        m_record.detail = QStringLiteral("The application did not end.");
        save();
        return 1;
    }
    try {
        install();
    } catch (const Superseded &) {
        QDir(m_incoming).removeRecursively();
        return 1;
    } catch (const SwapFailure &failure) {
        rollBack(failure.code, failure.message());
        return 1;
    } catch (const UpdateError &failure) {
        rollBack(Code::rejected, failure.message());
        return 1;
    }
    qint64 processId = 0;
    const bool launched = launch(m_record.applicationDirectory, &processId);
    stopPoint(8);
    if (!launched || !waitForConfirmation(processId)) {
        rollBack(Code::relaunchFailure, QStringLiteral("The new version did not start."));
        return 1;
    }
    return 0;
}

// Each step leaves a whole application folder; a start that finds the
// helper gone finishes or undoes the install from what the disk shows
// (LinuxNativeInstaller).
void ApplicationFolderSwap::install()
{
    claim();
    stopPoint(1);
    const StagedUpdateProvenance provenance = StagingDirectories::verifyStagedUpdateProvenance(
        m_record.stageProvenanceSha256, m_record.stagingPath);
    check(provenance.packageId == m_record.expectedPackageId &&
              provenance.artifactSha256 == m_record.expectedArtifactSha256,
          QStringLiteral("The stage does not match the transaction."));
    QDir(m_incoming).removeRecursively();
    copyTree(m_record.stagingPath, m_incoming);
    stopPoint(2);
    flushTree(m_incoming);
    stopPoint(3);
    verifyCopy(m_incoming, provenance);
    m_record.inventorySha256 = InstallTransactionRecord::inventoryDigest(m_incoming);
    // A start of the application settles the record only before or after
    // the exchange, never between the check and the exchange.
    const InstallTransactionLock lock(m_recordPath);
    if (!stillPrepared())
        throw Superseded();
    save();
    stopPoint(4);
    exchangePaths(m_incoming, m_record.applicationDirectory);
    stopPoint(5);
    try {
        renamePath(m_incoming, m_previous);
    } catch (...) {
        exchangePaths(m_incoming, m_record.applicationDirectory);
        throw;
    }
    stopPoint(6);
    m_record.previousDirectory = m_previous;
    m_record.state = State::commitAccepted;
    m_record.resultCode = Code::accepted;
    save();
    stopPoint(7);
}

void ApplicationFolderSwap::claim()
{
    const InstallTransactionLock lock(m_recordPath);
    if (!stillPrepared())
        throw Superseded();
    m_record.helperProcessId = QCoreApplication::applicationPid();
    save();
}

bool ApplicationFolderSwap::launch(const QString &directory, qint64 *processId) const
{
    QProcess process;
    process.setProgram(directory + QLatin1Char('/') + m_record.executableName);
    process.setArguments(m_record.relaunchArguments);
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(processId);
}

// The relaunched application confirms the transaction at its start; until
// then the old folder stays aside. Two minutes at most.
bool ApplicationFolderSwap::waitForConfirmation(qint64 processId)
{
    for (int i = 0; i < 1200; ++i) {
        const std::optional<InstallTransactionRecord> current = InstallTransactionRecord::read(m_recordPath);
        if (!current || current->transactionId != m_record.transactionId ||
            current->state != State::commitAccepted)
            return true;
        if (!alive(processId))
            return false;
        QThread::msleep(100);
    }
    return true;
}

void ApplicationFolderSwap::rollBack(Code code, const QString &detail)
{
    const InstallTransactionLock lock(m_recordPath);
    const QString folder = m_record.applicationDirectory;
    if (QFileInfo::exists(m_previous)) {
        // The failed tree ends at the previous path, deleted once the old
        // one is back in place.
        try {
            if (QFileInfo::exists(folder)) {
                exchangePaths(m_previous, folder);
                stopPoint(9);
            } else {
                renamePath(m_previous, folder);
            }
            QDir(m_previous).removeRecursively();
        } catch (const SwapFailure &) {
            // Both trees stay where they are; the record tells the next start.
        }
    }
    QDir(m_incoming).removeRecursively();
    m_record.previousDirectory.clear();
    m_record.state = State::rolledBack;
    m_record.resultCode = code;
    m_record.detail = detail;
    save();
    qint64 processId = 0;
    launch(folder, &processId);
}
