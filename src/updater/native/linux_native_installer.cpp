#include "updater/native/linux_native_installer.h"

#include "cache/unconfirmed_cache.h"
#include "core/app_paths.h"
#include "core/durable_file.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/install/staged_update_provenance.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/core/release/desktop_version_info.h"
#include "updater/io/background_work.h"
#include "updater/io/current_version_reader.h"
#include "updater/io/free_space.h"
#include "updater/io/native_handler_missing_error.h"
#include "updater/io/native_platform_error.h"
#include "updater/io/staging_directories.h"
#include "updater/native/folder_exchange_probe.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/start_notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using State = NativeInstallTransactionStatus::State;
using Code = NativeInstallTransactionStatus::ResultCode;

namespace {

[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw NativePlatformError(code, message);
}

QString requiredText(const QVariantMap &request, const char *key)
{
    const QVariant value = request.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
        refuse(QStringLiteral("InvalidRequest"),
               QStringLiteral("installUpdate needs %1.").arg(QLatin1String(key)));
    return value.toString();
}

bool isStrictlyBelow(const QString &path, const QString &directory)
{
    return !directory.isEmpty() && path.startsWith(directory + QLatin1Char('/'));
}

// A CMake build folder holds the folder or one of its parents up to the home.
bool insideBuildTree(const QString &folder, const QString &home)
{
    for (QString directory = QDir::cleanPath(folder); isStrictlyBelow(directory, home) || directory == home;
         directory = QFileInfo(directory).path()) {
        if (QFileInfo::exists(directory + QStringLiteral("/CMakeCache.txt")))
            return true;
    }
    return false;
}

bool ownedAndWritable(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid == ::getuid() &&
           ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Whether both paths lead to the very same file (links followed).
bool sameFile(const QString &first, const QString &second)
{
    struct stat one {};
    struct stat other {};
    return ::stat(QFile::encodeName(first).constData(), &one) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

// The bytes the helper copies out of a stage: its files but the archive.
qint64 copiedBytes(const StagedUpdateProvenance &provenance)
{
    qint64 bytes = 0;
    for (const StagedUpdateProvenanceEntry &entry : provenance.entries) {
        if (entry.path != QLatin1String(".desktop_updater_artifact.zip"))
            bytes += entry.length;
    }
    return bytes;
}

// Both versions still lie where the failed rollback left them: the previous
// one aside and the failed one in the installed folder.
bool waitsForTheHand(const InstallTransactionRecord &record)
{
    return record.state == State::manualActionRequired && !record.previousDirectory.isEmpty() &&
           QFileInfo::exists(record.previousDirectory) && record.holdsTarget(record.applicationDirectory);
}

} // namespace

LinuxNativeInstaller::Paths LinuxNativeInstaller::processPaths()
{
    Paths paths;
    paths.executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    paths.applicationDirectory = QFileInfo(paths.executable).path();
    paths.supportDirectory = AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater");
    paths.homeDirectory = QFileInfo(QDir::homePath()).canonicalFilePath();
    paths.workingDirectory = QDir::currentPath();
    return paths;
}

LinuxNativeInstaller::LinuxNativeInstaller(Paths paths)
    : m_paths(std::move(paths))
{
}

QString LinuxNativeInstaller::recordPath() const
{
    return m_paths.supportDirectory + QLatin1Char('/') + InstallTransactionRecord::fileName();
}

QCoro::Task<QVariant> LinuxNativeInstaller::invokeMethod(QString method, QVariant arguments)
{
    if (method == QLatin1String("getCurrentVersionInfo"))
        co_return currentVersionInfo();
    if (method == QLatin1String("getInstallCapability"))
        co_return installCapability();
    if (method == QLatin1String("installUpdate"))
        co_return co_await installUpdate(arguments.toMap());
    if (method == QLatin1String("queryInstallTransaction"))
        co_return transactionStatus(arguments.toMap(), false, false);
    if (method == QLatin1String("recoverPendingInstallTransaction"))
        co_return co_await recoverTransaction(arguments.toMap());
    throw NativeHandlerMissingError(method, QStringLiteral("desktop_updater"));
}

// A new version in place waits for its own start to be confirmed before it
// confirms the install and the old tree goes: a window that never shows
// leaves the transaction to the helper's time limit.
QCoro::Task<QVariant> LinuxNativeInstaller::recoverTransaction(QVariantMap arguments)
{
    // Reads whole trees to settle a swap: off the UI thread.
    const auto settle = [this, arguments](bool startConfirmed) {
        std::function<QVariant()> work = [this, arguments, startConfirmed] {
            return transactionStatus(arguments, true, startConfirmed);
        };
        return runInBackgroundFor<QVariant>(std::move(work));
    };
    QPointer<StartConfirmation> confirmation = m_startConfirmation;
    const bool waits = confirmation && !confirmation->confirmed();
    QVariant answer = co_await settle(!waits);
    if (waits && NativeInstallTransactionStatus::fromJson(answer.toMap()).state == State::commitAccepted) {
        co_await confirmation->waitUntilShown();
        // Copies only: the process may end, and this object go, while the note is written.
        const QString id = arguments.value(QStringLiteral("transactionId")).toString();
        std::function<void()> note = [path = recordPath(), running = m_paths.runningExecutable, id] {
            noteFirstFrame(path, running, id);
        };
        co_await runInBackground(std::move(note));
        if (confirmation)
            co_await confirmation->waitUntilConfirmed();
        answer = co_await settle(true);
    }
    const NativeInstallTransactionStatus status = NativeInstallTransactionStatus::fromJson(answer.toMap());
    if (status.state == State::commitAccepted && status.resultCode == Code::recoveryRequired)
        handBack();
    co_return answer;
}

// The helper reads it when this process ends before its start is
// confirmed: a clean exit after the first frame is a window the person
// closed, not a version that failed to start. A record that cannot be
// written leaves that exit to count as a failed start.
void LinuxNativeInstaller::noteFirstFrame(const QString &recordPath, const QString &runningExecutable,
                                          const QString &transactionId)
{
    try {
        const InstallTransactionLock lock(recordPath);
        std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath);
        if (!record || record->transactionId != transactionId || record->state != State::commitAccepted ||
            record->firstFrameShown ||
            !sameFile(runningExecutable, QDir(record->applicationDirectory).filePath(record->executableName)))
            return;
        record->firstFrameShown = true;
        record->write(recordPath);
    } catch (const UpdateError &) {
        // Noted or not, the start goes on.
    }
}

// The installed tree is not the one this transaction installed: this
// process ends, and the helper that watches the transaction (or one started
// for it now) puts the previous version back and starts it.
void LinuxNativeInstaller::handBack() const
{
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    if (record && !record->helperRunning()) {
        QStringList arguments{QStringLiteral("--resume"), QStringLiteral("--record"), recordPath(),
                              QStringLiteral("--")};
        arguments << m_paths.relaunchArguments;
        if (!startHelperWith(arguments))
            return;
    }
    if (m_endApplication)
        QTimer::singleShot(0, QCoreApplication::instance(), m_endApplication);
}

// The kernel follows the running file when its tree is moved, and marks it
// when it is removed.
QString LinuxNativeInstaller::runningDirectory() const
{
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(m_paths.runningExecutable).constData(), target.data(),
                                      size_t(target.size()));
    if (length <= 0)
        return m_paths.applicationDirectory;
    target.truncate(length);
    const QString path = QFile::decodeName(target);
    if (path.endsWith(QLatin1String(" (deleted)")) && !QFileInfo::exists(path))
        return QString();
    return QFileInfo(path).path();
}

bool LinuxNativeInstaller::runsFrom(const InstallTransactionRecord &record) const
{
    return sameFile(m_paths.runningExecutable,
                    QDir(record.applicationDirectory).filePath(record.executableName));
}

// The version of the tree this process runs from, which an exchange may
// have moved aside: never the version that took its place.
QVariant LinuxNativeInstaller::currentVersionInfo() const
{
    const QString running = runningDirectory();
    if (running.isEmpty())
        return QVariant();
    const DesktopVersionInfo version = InstallTransactionRecord::treeVersion(running);
    if (!version.raw() && !version.buildNumber())
        return QVariant();
    return QVariantMap{
        {QStringLiteral("version"), version.raw() ? QVariant(*version.raw()) : QVariant()},
        {QStringLiteral("buildNumber"),
         version.buildNumber() ? QVariant(QString::number(*version.buildNumber())) : QVariant()},
    };
}

QVariant LinuxNativeInstaller::installCapability() const
{
    const std::optional<NativePlatformError> refusal = installRefusal();
    QVariantMap answer{{QStringLiteral("canInstall"), !refusal},
                       {QStringLiteral("applicationDirectory"), m_paths.applicationDirectory}};
    if (refusal) {
        answer.insert(QStringLiteral("reason"), refusal->code());
        answer.insert(QStringLiteral("detail"), refusal->message());
    }
    return answer;
}

std::optional<NativePlatformError> LinuxNativeInstaller::installRefusal() const
{
    const QString folder = m_paths.applicationDirectory;
    if (QFileInfo::exists(QDir(folder).filePath(packagedMarker())))
        return NativePlatformError(
            QStringLiteral("Packaged"),
            QStringLiteral("This copy in %1 was installed by the system's package manager, "
                           "which updates it.")
                .arg(folder));
    if (const std::optional<InstallTransactionRecord> record = standingManualAction())
        return NativePlatformError(
            QStringLiteral("UnfinishedRollback"),
            QStringLiteral("An earlier update could not be taken back out: the previous version is in %1 and "
                           "version %2 in %3. Put the previous version back by hand before updating.")
                .arg(record->previousDirectory, record->updateVersion, record->applicationDirectory));
    // Each check says what it found: the person reads that reason.
    if (!isStrictlyBelow(folder, m_paths.homeDirectory))
        return NativePlatformError(
            QStringLiteral("OutsideHome"),
            QStringLiteral("This copy of the application is installed in %1, outside the home folder %2; "
                           "only a copy inside it updates itself. Download the new version instead.")
                .arg(folder, m_paths.homeDirectory));
    if (!ownedAndWritable(folder))
        return NativePlatformError(
            QStringLiteral("ApplicationFolderNotWritable"),
            QStringLiteral("This copy of the application is installed in %1, which your user cannot replace. "
                           "Download the new version instead.")
                .arg(folder));
    const QString parent = QFileInfo(folder).path();
    if (!ownedAndWritable(parent))
        return NativePlatformError(
            QStringLiteral("ParentFolderNotWritable"),
            QStringLiteral("This copy of the application is installed in %1, inside %2, which your user "
                           "cannot change: the new version cannot be put beside it. Download the new "
                           "version instead.")
                .arg(folder, parent));
    if (insideBuildTree(folder, m_paths.homeDirectory))
        return NativePlatformError(
            QStringLiteral("BuildTree"),
            QStringLiteral("This copy runs from the build tree in %1, which an update must "
                           "not replace.")
                .arg(folder));
    if (!QFileInfo(QDir(folder).filePath(helperName())).isExecutable())
        return NativePlatformError(
            QStringLiteral("HelperUnavailable"),
            QStringLiteral("The update helper is missing beside the application in %1.").arg(folder));
    if (const std::optional<QString> failure = FolderExchangeProbe::failure(folder))
        return NativePlatformError(QStringLiteral("ExchangeUnsupported"),
                                   QStringLiteral("This copy in %1 cannot be replaced in one step: %2. "
                                                  "Download the new version instead.")
                                       .arg(folder, *failure));
    return std::nullopt;
}

// An install now would replace the record that names both folders, and a
// copy started from the previous folder would install beside the wrong one.
std::optional<InstallTransactionRecord> LinuxNativeInstaller::standingManualAction() const
{
    try {
        std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
        if (record && waitsForTheHand(*record))
            return record;
    } catch (const UpdateError &) {
        // A damaged record holds nothing back; an install replaces it.
    }
    return std::nullopt;
}

void LinuxNativeInstaller::checkApplicationFolder() const
{
    if (const std::optional<NativePlatformError> refusal = installRefusal())
        throw *refusal;
}

QCoro::Task<QVariant> LinuxNativeInstaller::installUpdate(QVariantMap request)
{
    InstallTransactionRecord record;
    record.transactionId = requiredText(request, "transactionId");
    record.stagingPath = requiredText(request, "stagingPath");
    record.stageProvenanceSha256 = requiredText(request, "stageProvenanceSha256");
    record.expectedArtifactSha256 = requiredText(request, "expectedArtifactSha256");
    record.expectedPackageId = requiredText(request, "expectedPackageId");
    record.updateVersion = requiredText(request, "updateVersion");
    if (requiredText(request, "platform") != QLatin1String("linux") ||
        requiredText(request, "channel") != QLatin1String("stable"))
        refuse(QStringLiteral("InvalidRequest"), QStringLiteral("installUpdate serves only linux/stable."));
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    if (!uuid.match(record.transactionId).hasMatch() ||
        !StagedUpdateProvenance::isDigest(record.stageProvenanceSha256) ||
        !StagedUpdateProvenance::isDigest(record.expectedArtifactSha256))
        refuse(QStringLiteral("InvalidRequest"),
               QStringLiteral("installUpdate got a malformed transaction."));
    const QVariant build = request.value(QStringLiteral("updateBuildNumber"));
    if (!build.isNull()) {
        const std::optional<qint64> number = parseVersionInteger(build.toString());
        if (build.typeId() != QMetaType::QString || !number)
            refuse(QStringLiteral("InvalidRequest"),
                   QStringLiteral("installUpdate got a malformed build number."));
        record.updateBuildNumber = number;
    }
    checkApplicationFolder();

    const QString stage = record.stagingPath;
    const QString digest = record.stageProvenanceSha256;
    std::function<StagedUpdateProvenance()> verify = [stage, digest] {
        return StagingDirectories::verifyStagedUpdateProvenance(digest, stage);
    };
    const StagedUpdateProvenance provenance =
        co_await runInBackgroundFor<StagedUpdateProvenance>(std::move(verify));
    if (provenance.packageId != record.expectedPackageId ||
        provenance.artifactSha256 != record.expectedArtifactSha256)
        refuse(QStringLiteral("StageRejected"),
               QStringLiteral("The staged update does not match the request."));
    if (!record.holdsTarget(stage))
        refuse(QStringLiteral("StageRejected"),
               QStringLiteral("The staged application is not version %1.").arg(record.updateVersion));
    // The helper copies the stage beside the application folder, maybe on
    // another file system than the stage's.
    FreeSpace::require({{QFileInfo(m_paths.applicationDirectory).path(), copiedBytes(provenance)}});

    record.applicationDirectory = m_paths.applicationDirectory;
    record.executableName = QFileInfo(m_paths.executable).fileName();
    record.workingDirectory = m_paths.workingDirectory;
    record.relaunchArguments = m_paths.relaunchArguments;
    record.clientProcessId = QCoreApplication::applicationPid();
    const InstallTransactionLock lock(recordPath());
    record.write(recordPath());
    startHelper(recordPath());
    // After the answer has reached the controller, which records the install.
    if (m_endApplication)
        QTimer::singleShot(0, QCoreApplication::instance(), m_endApplication);
    co_return QVariant();
}

bool LinuxNativeInstaller::startHelperWith(const QStringList &arguments) const
{
    const QString helper = QDir(m_paths.applicationDirectory).filePath(helperName());
    // Outside the application folder, which the helper replaces.
    QProcess process;
    process.setProgram(helper);
    process.setArguments(arguments);
    process.setWorkingDirectory(m_paths.homeDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

void LinuxNativeInstaller::startHelper(const QString &recordPath) const
{
    if (!startHelperWith({QStringLiteral("--record"), recordPath})) {
        DurableFile::remove(recordPath);
        refuse(QStringLiteral("HelperUnavailable"),
               QStringLiteral("The update helper could not be started."));
    }
}

QVariant LinuxNativeInstaller::transactionStatus(const QVariantMap &arguments, bool recover,
                                                 bool startConfirmed) const
{
    const QString id = arguments.value(QStringLiteral("transactionId")).toString();
    // Settling may rewrite the record: the helper must not act on it meanwhile.
    std::optional<InstallTransactionLock> lock;
    if (recover)
        lock.emplace(recordPath());
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    if (!record || record->transactionId != id) {
        // A hand-off refused before its record was written changed nothing:
        // answered as settled, the controller drops its marker and later
        // starts check for updates again instead of failing every time.
        NativeInstallTransactionStatus neverTaken;
        neverTaken.transactionId = id;
        neverTaken.state = State::cancelled;
        neverTaken.resultCode = Code::succeeded;
        neverTaken.detail = QStringLiteral("No install was handed over under this transaction.");
        return neverTaken.toJson();
    }
    if (recover) {
        const bool wasOpen = !record->settled();
        if (record->state == State::prepared)
            settlePrepared(*record);
        if (record->state == State::commitAccepted)
            settleCommitted(*record, startConfirmed);
        // A second launch told the person the application opens by itself:
        // now one version or the other does.
        if (wasOpen && record->settled())
            StartNotice::withdrawShown(record->startNoticeId);
    }
    if (record->state == State::manualActionRequired && !waitsForTheHand(*record)) {
        // The person has put the folders right: what is left is a rollback.
        record->state = State::rolledBack;
        record->detail += QStringLiteral(" The folders have been put right by hand since.");
    }
    return record->status().toJson();
}

// A prepared transaction whose helper is gone: the folder exchange either
// happened (the installed folder holds the new version) and is finished, or
// it did not and the copy is dropped.
void LinuxNativeInstaller::settlePrepared(InstallTransactionRecord &record) const
{
    const bool exchanged = record.holdsTarget(record.applicationDirectory);
    const bool helperGone = !record.helperRunning();
    if (exchanged) {
        if (!helperGone || !record.finishExchange())
            return;
    } else if (record.helperProcessId != 0 && helperGone) {
        QDir(record.incomingDirectory()).removeRecursively();
        record.rollBack(Code::rejected, InstallFailureCause::interrupted,
                        QStringLiteral("The update helper stopped before the new version was in place."));
    } else if (record.clientProcessId != 0 && record.clientProcessId != QCoreApplication::applicationPid()) {
        // The application ran again while the helper never swapped: nothing
        // was changed, and nothing will be.
        record.state = State::cancelled;
        record.resultCode = Code::succeeded;
        record.detail = QStringLiteral("The update helper did not take the transaction over.");
        record.failureCause = InstallFailureCause::startedAgain;
    } else {
        return;
    }
    record.write(recordPath());
}

// The new version is in place: the old tree goes only once the new one runs
// from the installed folder and its inventory still matches. A changed tree,
// or an old version back in place (a rollback the helper did not record),
// ends the transaction rolled back. A start from the old tree, made before
// the exchange moved it aside, confirms nothing.
void LinuxNativeInstaller::settleCommitted(InstallTransactionRecord &record, bool startConfirmed) const
{
    const bool runningThere = runsFrom(record);
    const QString folder = record.applicationDirectory;
    const QString previous = record.previousDirectory;
    if (!record.holdsTarget(folder)) {
        if (record.helperRunning())
            return;
        // The failed tree still aside: the helper was stopped while it put
        // back a version that did not start. Gone: the helper finished, and
        // only its record could not be written (a full disk), which says
        // nothing against the build.
        if (!previous.isEmpty() && QFileInfo::exists(previous)) {
            QDir(previous).removeRecursively();
            record.rollBack(Code::relaunchFailure, InstallFailureCause::didNotStart,
                            QStringLiteral("The new version did not start."));
        } else {
            record.rollBack(Code::rejected, InstallFailureCause::fileSystem,
                            QStringLiteral("The previous version was put back, but the update helper could "
                                           "not record why."));
        }
    } else if (!runningThere || !startConfirmed) {
        return;
    } else if (record.complete()) {
        UnconfirmedCache::confirm(QFileInfo(m_paths.supportDirectory).path(), record.transactionId);
    } else {
        // This process runs from the changed tree, which must not be swapped
        // under it: the record asks the helper to put the previous version
        // back once this process has ended, and to start that one.
        if (record.resultCode == Code::recoveryRequired)
            return;
        record.resultCode = Code::recoveryRequired;
        record.failureCause = InstallFailureCause::filesChanged;
        record.detail = QStringLiteral("The installed files changed after the swap.");
        record.clientProcessId = QCoreApplication::applicationPid();
    }
    record.write(recordPath());
}
