#include "updater/controller/desktop_updater_controller.h"

#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/io/background_work.h"
#include "updater/io/current_version_reader.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/io/native_handler_missing_error.h"
#include "updater/io/native_install_transaction_status.h"
#include "updater/io/native_platform_error.h"
#include "updater/io/staging_directories.h"
#include "updater/io/unregistered_native_installer_channel.h"
#include "updater/io/verified_install_dispatch.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;
using Status = NativeInstallTransactionStatus;

namespace {

constexpr int maximumRecoverCalls = 6;

QString normalizeExpectedPackageId(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw UpdateArgumentError(QStringLiteral("expectedPackageId"), QStringLiteral("must not be blank"));
    return trimmed;
}

ReleasePublicKeys::Entries trustedKeys(const ReleasePublicKeys::Entries &given)
{
    const ReleasePublicKeys keys =
        given.empty() ? ReleasePublicKeys::builtIn() : ReleasePublicKeys::normalize(given);
    ReleasePublicKeys::Entries entries;
    for (auto it = keys.keys().cbegin(); it != keys.keys().cend(); ++it)
        entries.emplace_back(it.key(), it.value());
    return entries;
}

// A platform of a host without native installer.
class NoNativeInstaller : public MethodChannelDesktopUpdater {
public:
    NoNativeInstaller()
        : MethodChannelDesktopUpdater(&m_channel)
    {
    }

private:
    UnregisteredNativeInstallerChannel m_channel;
};

bool isHandlerMissing(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NativeHandlerMissingError &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::exception_ptr stateFailure(const QString &message)
{
    return std::make_exception_ptr(UpdateStateError(message));
}

// The failure a rolled-back install reports, by its cause.
QString rolledBackMessage(InstallFailureCause cause)
{
    switch (cause) {
    case InstallFailureCause::diskFull:
        return QStringLiteral(
            "The update could not be installed: the disk is full; the previous version was kept.");
    case InstallFailureCause::exchangeRefused:
        return QStringLiteral("The update could not be installed: the file system refused to exchange the "
                              "application folder; the previous version was kept.");
    case InstallFailureCause::didNotStart:
        return QStringLiteral("The update could not start; the previous version was kept.");
    case InstallFailureCause::interrupted:
        return QStringLiteral("The update was interrupted before the new version confirmed its start; the "
                              "previous version was kept.");
    case InstallFailureCause::filesChanged:
        return QStringLiteral("The installed files changed before the update was confirmed; the previous "
                              "version was kept.");
    case InstallFailureCause::stageRejected:
        return QStringLiteral(
            "The downloaded update changed before it was installed; the previous version was "
            "kept.");
    case InstallFailureCause::applicationDidNotEnd:
        return QStringLiteral("The update was not installed: the application did not end while the helper "
                              "waited for it; nothing was changed.");
    case InstallFailureCause::startedAgain:
        return QStringLiteral("The update was not installed: the application was started again before the "
                              "helper took the install over; nothing was changed.");
    case InstallFailureCause::fileSystem:
        return QStringLiteral("The update could not be installed: the file system refused to write or move "
                              "its files; the previous version was kept.");
    default:
        return QStringLiteral("The update could not be installed; the previous version was kept.");
    }
}

// A cancelled transaction whose cause the person is told: nothing was
// replaced, and the install they asked for did not happen.
bool toldWhenCancelled(const std::optional<InstallFailureCause> &cause)
{
    return cause == InstallFailureCause::applicationDidNotEnd || cause == InstallFailureCause::startedAgain;
}

// The reason a hand-off was refused, when it is one why this copy cannot
// replace itself.
std::optional<UpdateState::InstallBlocker> refusalBlocker(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NativePlatformError &refusal) {
        return UpdateState::installBlockerNamed(refusal.code());
    } catch (...) {
        return std::nullopt;
    }
}

bool sameMarker(const UpdateInstallRecoveryMarker &written,
                const std::optional<UpdateInstallRecoveryMarker> &read)
{
    if (!read)
        return false;
    UpdateInstallRecoveryMarker left = written;
    UpdateInstallRecoveryMarker right = *read;
    if (left.createdAt.microsecondsSinceEpoch() != right.createdAt.microsecondsSinceEpoch())
        return false;
    left.createdAt = right.createdAt;
    return left == right;
}

bool matchesRecoveredTarget(const DesktopVersionInfo &running, const UpdateInstallRecoveryMarker &marker)
{
    std::optional<bool> versionMatches;
    std::optional<bool> buildMatches;
    if (!marker.updateVersion.isEmpty())
        versionMatches = running.name() == marker.updateVersion || running.raw() == marker.updateVersion;
    if (marker.updateBuildNumber)
        buildMatches = running.buildNumber() == marker.updateBuildNumber;
    if (versionMatches && buildMatches)
        return *versionMatches && *buildMatches;
    return versionMatches.value_or(buildMatches.value_or(false));
}

} // namespace

DesktopUpdaterController::DesktopUpdaterController(QUrl appArchiveUrl, DesktopUpdateLocalization localization,
                                                   std::shared_ptr<UpdateRecoveryStore> recoveryStore,
                                                   Options options, QObject *parent)
    : QObject(parent)
    , m_localization(std::move(localization))
    , m_recoveryStore(std::move(recoveryStore))
    , m_options(std::move(options))
    , m_expectedPackageId(normalizeExpectedPackageId(expectedPackageIdText()))
    , m_releasePublicKeys(trustedKeys(m_options.releasePublicKeys))
    , m_heldBack(m_options.heldBackReleasePath)
{
    if (!m_options.platform)
        m_options.platform = std::make_shared<NoNativeInstaller>();
    if (!m_options.externalUrlLauncher)
        m_options.externalUrlLauncher = &defaultExternalUrlLauncher;
    if (m_options.newestReleaseIndexPath.isEmpty() && !m_options.heldBackReleasePath.isEmpty())
        m_options.newestReleaseIndexPath = QFileInfo(m_options.heldBackReleasePath).path() +
                                           QStringLiteral("/newest-release-index-stable.json");
    init(std::move(appArchiveUrl));
}

DesktopUpdaterController::~DesktopUpdaterController() = default;

void DesktopUpdaterController::init(QUrl appArchiveUrl)
{
    m_appArchiveUrl = std::move(appArchiveUrl);
    recoverThenCheckVersionQuietly();
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> DesktopUpdaterController::waitForStart()
{
    if (!m_startFinished)
        co_await qCoro(this, &DesktopUpdaterController::startCompleted);
}

void DesktopUpdaterController::dispose()
{
    m_disposed = true;
    disconnect(this, &DesktopUpdaterController::changed, nullptr, nullptr);
}

QCoro::Task<> DesktopUpdaterController::recoverThenCheckVersionQuietly()
{
    QPointer<DesktopUpdaterController> self(this);
    co_await recoverPendingInstall();
    if (!self)
        co_return;
    const UpdateState::Kind kind = m_state.kind;
    if (kind != UpdateState::Kind::failed && kind != UpdateState::Kind::installing) {
        m_checkedAtStart = true;
        co_await checkVersionQuietly();
    }
    if (!self)
        co_return;
    m_startFinished = true;
    emit startCompleted();
}

QCoro::Task<> DesktopUpdaterController::checkVersionAfterStart()
{
    QPointer<DesktopUpdaterController> self(this);
    co_await waitForStart();
    if (!self || m_checkedAtStart || m_state.kind == UpdateState::Kind::installing || m_standingRollback)
        co_return;
    m_checkedAtStart = true;
    co_await checkVersionQuietly();
}

void DesktopUpdaterController::setLocalization(DesktopUpdateLocalization localization)
{
    m_localization = std::move(localization);
    if (!m_disposed)
        emit changed();
}

void DesktopUpdaterController::dismissRollbackNotice()
{
    if (!m_rollbackNotice)
        return;
    m_rollbackNotice.reset();
    m_unfinishedRollback.reset();
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> DesktopUpdaterController::checkVersionQuietly()
{
    try {
        co_await check(true);
    } catch (...) {
        // Shown as UpdateFailed; a start goes on without it.
    }
}

Moment DesktopUpdaterController::now() const
{
    return m_options.clock ? m_options.clock() : Moment::now();
}

void DesktopUpdaterController::setState(UpdateState state)
{
    m_state = std::move(state);
    if (!m_disposed)
        emit changed();
}

void DesktopUpdaterController::record(Level level, Stage stage, const QString &message,
                                      std::exception_ptr error)
{
    m_diagnostics.record(level, message, stage, std::move(error));
}

UpdateProblemReport DesktopUpdaterController::buildProblemReport(std::exception_ptr error,
                                                                 std::optional<QString> stagingPath,
                                                                 std::optional<QString> updateVersion) const
{
    if (!updateVersion && m_activeDescriptor)
        updateVersion = m_activeDescriptor->version;
    if (!stagingPath)
        stagingPath = m_stagingPath;
    return m_diagnostics.buildReport(m_currentVersionText, std::move(error), std::move(stagingPath),
                                     std::move(updateVersion));
}

void DesktopUpdaterController::clearStageFields()
{
    m_stageResult.reset();
    m_stagingPath.reset();
    m_stageProvenance.reset();
    m_stageProvenanceSha256.reset();
}

void DesktopUpdaterController::clearReleaseFields()
{
    m_updateClient.reset();
    m_checkResult.reset();
    m_activeDescriptor.reset();
    m_freshInstall.reset();
    clearStageFields();
}

QCoro::Task<DesktopVersionInfo> DesktopUpdaterController::currentVersionInfo()
{
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    CurrentVersionReader reader(platform.get(), m_options.executablePath);
    co_return co_await reader.currentVersionInfo();
}

// ---- check -------------------------------------------------------------

QCoro::Task<> DesktopUpdaterController::checkVersion()
{
    co_await check(false);
}

QCoro::Task<> DesktopUpdaterController::check(bool automatic)
{
    if (m_appArchiveUrl.isEmpty())
        throw UpdateStateError(QStringLiteral("App archive URL is not set."));
    if (m_standingRollback) {
        tellUnfinishedRollbackAgain(automatic);
        co_return;
    }
    m_diagnostics.clear();
    record(Level::info, Stage::check,
           QStringLiteral("Checking for updates from ") + m_appArchiveUrl.toString());
    setState(UpdateState::checking());
    QPointer<DesktopUpdaterController> self(this);
    try {
        co_await runCheck(automatic);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            record(Level::error, Stage::check, QStringLiteral("Update check failed."), failure);
            setState(UpdateState::failed(failure, buildProblemReport(failure), UpdateState::Step::check));
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> DesktopUpdaterController::runCheck(bool automatic)
{
    QPointer<DesktopUpdaterController> self(this);
    const DesktopVersionInfo running = co_await currentVersionInfo();
    if (!self)
        co_return;
    m_currentVersionText = running.displayText();
    auto client = std::make_shared<UpdateClient>(
        m_appArchiveUrl, running, m_expectedPackageId, m_releasePublicKeys,
        m_options.transportFactory ? m_options.transportFactory() : nullptr, m_options.temporaryDirectory);
    client->keepNewestIndexIn(m_options.newestReleaseIndexPath);
    const std::shared_ptr<UpdateCheckResult> result = co_await client->checkForUpdate();
    if (!self)
        co_return;
    if (!result) {
        clearReleaseFields();
        m_skipUpdate = false;
        record(Level::info, Stage::check, QStringLiteral("No update is available."));
        setState(UpdateState::idle());
        co_return;
    }
    std::optional<ReleaseSupportPolicy> policy = result->index.supportPolicy;
    if (policy && !policy->appliesTo(running))
        policy.reset();
    const bool enforced = policy && policy->isEnforced(running, now().toUtc());
    const bool mandatory = result->item.mandatory;
    const ReleaseDescriptor &descriptor = result->descriptor;
    if (!mandatory && !enforced && isSkipped(descriptor)) {
        clearReleaseFields();
        m_skipUpdate = true;
        record(Level::info, Stage::policy,
               QStringLiteral("Update ") + descriptor.version + QStringLiteral(" is skipped."));
        setState(UpdateState::idle());
        co_return;
    }
    if (m_heldBack.holds(descriptor) && automatic) {
        clearReleaseFields();
        m_skipUpdate = false;
        record(Level::info, Stage::policy,
               QStringLiteral("Update ") + descriptor.version +
                   QStringLiteral(" is held back: it failed to install on this computer."));
        setState(UpdateState::idle());
        co_return;
    }
    if (!m_heldBack.holds(descriptor))
        m_heldBack.release();
    m_skipUpdate = false;
    m_updateClient = client;
    m_checkResult = result;
    m_activeDescriptor = descriptor;
    m_freshInstall = result->item.freshInstall;
    clearStageFields();
    record(Level::info, Stage::descriptor,
           QStringLiteral("Update selected: %1 (%2/%3).")
               .arg(descriptor.version, descriptor.platform, descriptor.channel));
    const InstallRefusal refusal = co_await askInstallCapability();
    if (!self)
        co_return;
    if (refusal.unfinishedRollback) {
        clearReleaseFields();
        setState(UpdateState::idle());
        co_return;
    }
    client->installBeside(m_applicationFolder);
    offerRelease(*result, policy, mandatory, enforced, refusal);
}

// The install the folders wait for is not offered over them again, nor any
// other: the person asking is shown where both versions lie once more.
void DesktopUpdaterController::tellUnfinishedRollbackAgain(bool automatic)
{
    record(
        Level::info, Stage::policy,
        QStringLiteral("No update is offered while an earlier update waits to be taken back out by hand."));
    if (automatic)
        return;
    m_rollbackNotice = m_standingRollback->report;
    m_unfinishedRollback = m_standingRollback->folders;
    if (!m_disposed)
        emit changed();
}

// A copy that cannot replace itself is told so before anything is
// downloaded: its way out is a fresh download (the item's own, else the
// artifact the feed names) or, for a packaged copy, the package manager.
void DesktopUpdaterController::offerRelease(const UpdateCheckResult &result,
                                            const std::optional<ReleaseSupportPolicy> &policy, bool mandatory,
                                            bool enforced, const InstallRefusal &refusal)
{
    using Blocker = UpdateState::InstallBlocker;
    if (refusal.blocker == Blocker::packaged) {
        m_freshInstall.reset();
        setState(
            UpdateState::installBlocked(refusal.blocker, refusal.applicationFolder, std::nullopt, false));
    } else if (m_freshInstall) {
        setState(UpdateState::freshInstallRequired(*m_freshInstall, mandatory || enforced));
    } else if (refusal.blocker != Blocker::none) {
        m_freshInstall = ReleaseFreshInstall{result.descriptor.artifact.url, std::nullopt};
        setState(UpdateState::installBlocked(refusal.blocker, refusal.applicationFolder, m_freshInstall,
                                             mandatory || enforced));
    } else if (!policy || !enforced) {
        setState(UpdateState::available(mandatory, policy));
    } else {
        setState(UpdateState::blockedBySupportPolicy());
    }
}

QCoro::Task<DesktopUpdaterController::InstallRefusal> DesktopUpdaterController::askInstallCapability()
{
    using Blocker = UpdateState::InstallBlocker;
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    QPointer<DesktopUpdaterController> self(this);
    QVariantMap answer;
    try {
        answer = co_await platform->getInstallCapability();
    } catch (...) {
        // Not knowing leaves the decision to the hand-off, as before.
        if (self)
            record(Level::warning, Stage::policy, QStringLiteral("Install capability query failed."),
                   std::current_exception());
        co_return InstallRefusal{};
    }
    if (!self)
        co_return InstallRefusal{};
    m_applicationFolder = answer.value(QStringLiteral("applicationDirectory")).toString();
    const QVariant canInstall = answer.value(QStringLiteral("canInstall"));
    if (answer.isEmpty() || (canInstall.typeId() == QMetaType::Bool && canInstall.toBool()))
        co_return InstallRefusal{};
    const QString reason = answer.value(QStringLiteral("reason")).toString();
    record(Level::warning, Stage::policy,
           QStringLiteral("This copy cannot install updates in place: ") +
               answer.value(QStringLiteral("detail")).toString());
    if (reason == QLatin1String("UnfinishedRollback"))
        co_return InstallRefusal{Blocker::none, m_applicationFolder, true};
    co_return InstallRefusal{UpdateState::installBlockerNamed(reason).value_or(Blocker::systemCopy),
                             m_applicationFolder};
}

// ---- skip and fresh install --------------------------------------------

bool DesktopUpdaterController::isSkipped(const ReleaseDescriptor &descriptor) const
{
    if (m_skippedVersion)
        return *m_skippedVersion == descriptor.version;
    return m_skipUpdate;
}

QCoro::Task<> DesktopUpdaterController::makeSkipUpdate()
{
    // Without a chosen release there is nothing to skip; a bare flag would
    // hide every later optional release for the whole run.
    if (!m_activeDescriptor)
        co_return;
    m_skipUpdate = true;
    m_skippedVersion = m_activeDescriptor->version;
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> DesktopUpdaterController::openFreshInstallDownload()
{
    if (!m_freshInstall)
        throw UpdateStateError(QStringLiteral("No fresh-install download URL is available."));
    const QUrl address = m_freshInstall->downloadUrl;
    ExternalUrlLauncher launcher = m_options.externalUrlLauncher;
    co_await launcher(address);
}

QCoro::Task<> DesktopUpdaterController::openMacOSBackgroundItemsSettings()
{
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    co_await platform->openMacOSBackgroundItemsSettings();
}

// ---- download ----------------------------------------------------------

QCoro::Task<> DesktopUpdaterController::downloadUpdate()
{
    if (!m_activeDescriptor || !m_updateClient || !m_checkResult)
        throw UpdateStateError(QStringLiteral("No zip-first update is available."));
    if (m_state.kind == UpdateState::Kind::freshInstallRequired)
        throw UpdateStateError(QStringLiteral("This update must be installed from a fresh download."));
    if (m_downloadRunning)
        throw UpdateStateError(QStringLiteral("A download is already running."));
    m_downloadRunning = true;
    QPointer<DesktopUpdaterController> self(this);
    const QString updateVersion = m_activeDescriptor->version;
    try {
        co_await runDownload();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_downloadRunning = false;
            record(Level::error, Stage::download, QStringLiteral("Download failed."), failure);
            setState(UpdateState::failed(failure, buildProblemReport(failure, std::nullopt, updateVersion),
                                         UpdateState::Step::download));
        }
        std::rethrow_exception(failure);
    }
    if (self) {
        m_downloadRunning = false;
        if (!m_disposed)
            emit changed();
    }
}

QCoro::Task<> DesktopUpdaterController::runDownload()
{
    QPointer<DesktopUpdaterController> self(this);
    const bool mandatory = m_state.kind == UpdateState::Kind::available
                               ? m_state.mandatory
                               : m_state.kind == UpdateState::Kind::blockedBySupportPolicy;
    const qint64 length = m_activeDescriptor->artifact.length;
    clearStageFields();
    record(Level::info, Stage::download,
           QStringLiteral("Downloading update artifact from ") + m_activeDescriptor->artifact.url.toString());
    setState(UpdateState::downloading(0, length));
    std::shared_ptr<UpdateClient> client = m_updateClient;
    std::shared_ptr<UpdateCheckResult> result = m_checkResult;
    DownloadProgress progress = [self, length](qint64 received, std::optional<qint64> total) {
        if (self)
            self->setState(UpdateState::downloading(received, total.value_or(length)));
    };
    const UpdateStageResult staged = co_await client->downloadVerifyAndStage(result, progress);
    if (!self)
        co_return;
    m_stageResult = std::make_shared<UpdateStageResult>(staged);
    const QString canonical = QFileInfo(staged.stagingPath).canonicalFilePath();
    m_stagingPath = canonical.isEmpty() ? staged.stagingPath : canonical;
    m_stageProvenance = staged.provenance;
    m_stageProvenanceSha256 = staged.stageProvenanceSha256;
    record(Level::info, Stage::verify, QStringLiteral("Update artifact verified."));
    record(Level::info, Stage::stage, QStringLiteral("Update staged at ") + *m_stagingPath);
    setState(UpdateState::readyToInstall(mandatory));
}

// ---- install hand-off --------------------------------------------------

void DesktopUpdaterController::validateNativeInstallTrust() const
{
    const bool trusted = m_activeDescriptor && m_activeDescriptor->signature &&
                         m_activeDescriptor->signature->algorithm == QLatin1String("ed25519") &&
                         !m_activeDescriptor->signature->publicKeyId.trimmed().isEmpty() &&
                         !m_activeDescriptor->signature->value.trimmed().isEmpty();
    if (!trusted)
        throw UpdateStateError(QStringLiteral(
            "Native install handoff requires a signed release.json descriptor using Ed25519."));
}

QCoro::Task<> DesktopUpdaterController::restartApp()
{
    if (!m_stagingPath || m_stagingPath->isEmpty() || !m_stageResult || !m_stageProvenance ||
        !m_stageProvenanceSha256 || !m_updateClient)
        throw UpdateStateError(QStringLiteral("No downloaded update is ready to install."));
    // A second hand-off beside a running or dispatched one would interleave
    // two markers, and the dispatched transaction would never be reconciled.
    if (m_installRunning || m_state.kind == UpdateState::Kind::installing)
        throw UpdateStateError(QStringLiteral("An install hand-off is already running."));
    m_installRunning = true;
    QPointer<DesktopUpdaterController> self(this);
    try {
        co_await runRestart();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            m_installRunning = false;
        std::rethrow_exception(failure);
    }
    if (self)
        m_installRunning = false;
}

QCoro::Task<> DesktopUpdaterController::runRestart()
{
    QPointer<DesktopUpdaterController> self(this);
    const QString stagingPath = *m_stagingPath;
    const std::optional<QString> updateVersion =
        m_activeDescriptor ? std::optional<QString>(m_activeDescriptor->version) : std::nullopt;
    std::shared_ptr<UpdateStageResult> stageResult = m_stageResult;
    std::shared_ptr<UpdateClient> client = m_updateClient;
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    std::exception_ptr failure;
    bool clearMarker = false;
    if (stageResult->dispatchClaimed) {
        // Refused before anything is written: the marker on disk may belong
        // to a transaction the native side already holds.
        failure = stateFailure(QStringLiteral("Staged update has already been claimed for dispatch."));
    } else {
        setState(UpdateState::installing());
        record(Level::info, Stage::install, QStringLiteral("Install handoff started for ") + stagingPath);
        record(Level::info, Stage::install, QStringLiteral("Relaunch attempt scheduled."));
        bool persisted = false;
        try {
            validateNativeInstallTrust();
            const QString transactionId = VerifiedInstallDispatch::createInstallTransactionId();
            const PersistedInstallTransaction transaction =
                co_await writePendingRecoveryMarker(stagingPath, transactionId);
            persisted = true;
            if (!self)
                co_return;
            const QVariantMap request = VerifiedInstallDispatch::verifiedNativeInstallRequestFromStage(
                transaction.marker, client->ownerToken(), *stageResult);
            // The stage must still be the one that was sealed.
            const QString digest = stageResult->stageProvenanceSha256;
            std::function<void()> verify = [digest, stagingPath] {
                StagingDirectories::verifyStagedUpdateProvenance(digest, stagingPath);
            };
            co_await runInBackground(std::move(verify));
            if (!self)
                co_return;
            co_await platform->installUpdate(request);
            if (!self)
                co_return;
            setState(UpdateState::installing());
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // Without a native side no transaction can exist: a kept marker would
        // only make every later start fail its reconciliation.
        clearMarker = !persisted || isHandlerMissing(failure);
    }
    if (!self)
        std::rethrow_exception(failure);
    if (clearMarker)
        co_await clearPendingRecoveryMarker();
    if (!self)
        std::rethrow_exception(failure);
    record(Level::error, Stage::install, QStringLiteral("Install failed."), failure);
    UpdateState failed = UpdateState::failed(failure, buildProblemReport(failure, stagingPath, updateVersion),
                                             UpdateState::Step::install);
    if (const std::optional<UpdateState::InstallBlocker> blocker = refusalBlocker(failure)) {
        failed.installBlocker = *blocker;
        failed.applicationFolder = m_applicationFolder;
    }
    setState(std::move(failed));
    std::rethrow_exception(failure);
}

QCoro::Task<DesktopUpdaterController::PersistedInstallTransaction>
DesktopUpdaterController::writePendingRecoveryMarker(QString stagingPath, QString transactionId)
{
    if (!m_activeDescriptor)
        throw UpdateStateError(QStringLiteral("No active descriptor or transaction is available."));
    const ReleaseDescriptor descriptor = *m_activeDescriptor;
    const UpdateProblemReport pending = m_diagnostics.buildReport(
        m_currentVersionText, stateFailure(QStringLiteral("Install handoff pending.")), stagingPath,
        descriptor.version);
    const UpdateInstallRecoveryMarker marker = UpdateInstallRecoveryMarker::pendingV3(
        m_currentVersionText, now().toUtc(), pending.toPlainText(), m_expectedPackageId,
        m_stageProvenanceSha256.value_or(QString()), stagingPath, transactionId, descriptor.buildNumber,
        descriptor.version);
    std::shared_ptr<UpdateRecoveryStore> store = m_recoveryStore;
    QPointer<DesktopUpdaterController> self(this);
    try {
        co_await store->writePendingInstall(marker);
        const std::optional<UpdateInstallRecoveryMarker> readBack =
            co_await store->readPendingInstall(channel());
        if (!sameMarker(marker, readBack))
            throw UpdateStateError(QStringLiteral("Recovery marker readback did not match the write."));
    } catch (...) {
        if (self)
            record(Level::error, Stage::install, QStringLiteral("Recovery marker write/readback failed."),
                   std::current_exception());
        throw;
    }
    co_return PersistedInstallTransaction{marker};
}

QCoro::Task<> DesktopUpdaterController::clearPendingRecoveryMarker()
{
    std::shared_ptr<UpdateRecoveryStore> store = m_recoveryStore;
    QPointer<DesktopUpdaterController> self(this);
    try {
        co_await store->clearPendingInstall(channel());
        if (self)
            record(Level::info, Stage::install, QStringLiteral("Recovery marker cleared."));
    } catch (...) {
        if (self)
            record(Level::warning, Stage::install, QStringLiteral("Recovery marker clear failed."),
                   std::current_exception());
    }
}

// ---- recovery at start -------------------------------------------------

QCoro::Task<> DesktopUpdaterController::recoverPendingInstall()
{
    std::shared_ptr<UpdateRecoveryStore> store = m_recoveryStore;
    QPointer<DesktopUpdaterController> self(this);
    std::optional<UpdateInstallRecoveryMarker> marker;
    try {
        marker = co_await store->readPendingInstall(channel());
    } catch (...) {
        if (self) {
            record(Level::warning, Stage::install, QStringLiteral("Recovery marker read failed."),
                   std::current_exception());
            if (!m_disposed)
                emit changed();
        }
        co_return;
    }
    if (!self || !marker)
        co_return;
    co_await runRecovery(*marker);
}

QCoro::Task<> DesktopUpdaterController::runRecovery(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(this);
    m_diagnostics.clear();
    record(
        Level::warning, Stage::install,
        QStringLiteral("Pending install marker found for %1.")
            .arg(marker.updateVersion.isEmpty() ? QStringLiteral("unknown update") : marker.updateVersion));
    record(Level::info, Stage::install, QStringLiteral("Recovery started for pending install."));
    if (!marker.transactionId.isEmpty()) {
        const bool confirmed = co_await queryNativeTransaction(marker);
        if (!self || !confirmed)
            co_return;
    }
    co_await confirmRelaunchedVersion(marker);
}

// Settles the marker's transaction with the native side; true when the
// install is confirmed and the running version is to be checked.
QCoro::Task<bool> DesktopUpdaterController::queryNativeTransaction(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(this);
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    NativeInstallRecovery recovery(platform.get());
    Status status;
    std::exception_ptr failure;
    try {
        status = co_await recovery.query(marker.transactionId);
        const auto stuck = [](const Status &s) {
            return s.resultCode == Status::ResultCode::recoveryRequired ||
                   s.state == Status::State::prepared || s.state == Status::State::commitAccepted;
        };
        if (stuck(status)) {
            int calls = 0;
            do {
                status = co_await recovery.recover(marker.transactionId);
                ++calls;
            } while (calls < maximumRecoverCalls && status.state == Status::State::prepared &&
                     status.resultCode == Status::ResultCode::recoveryRequired);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        if (isHandlerMissing(failure)) {
            // No native side: no transaction can be pending. What the marker
            // recorded is cleaned up, and the start goes on to its check.
            record(Level::warning, Stage::install,
                   QStringLiteral("Native installer is unavailable; no install transaction can be pending."),
                   failure);
            co_await cleanupRecoveredOwnedStage(marker);
            if (self)
                co_await clearPendingRecoveryMarker();
            if (self && !m_disposed)
                emit changed();
            co_return false;
        }
        failRecoveredInstall(marker, QStringLiteral("Could not verify native install transaction status."),
                             marker.appVersion, failure);
        co_return false;
    }
    // The native side still holds the install: it finishes it, or ends this
    // process and puts the previous version back.
    if ((status.state == Status::State::prepared || status.state == Status::State::commitAccepted) &&
        status.resultCode == Status::ResultCode::recoveryRequired) {
        setState(UpdateState::installing());
        co_return false;
    }
    if (status.state == Status::State::completed && status.resultCode == Status::ResultCode::succeeded)
        co_return true;
    if (status.state == Status::State::rolledBack ||
        (status.state == Status::State::cancelled && toldWhenCancelled(status.failureCause))) {
        co_await endRolledBackInstall(marker, status);
        co_return false;
    }
    const QString unconfirmed = QStringLiteral("Native helper did not confirm a completed install.");
    const bool settled = status.state == Status::State::cancelled || status.state == Status::State::expired;
    if (status.resultCode == Status::ResultCode::succeeded && settled) {
        const bool cleaned = co_await cleanupRecoveredOwnedStage(marker);
        if (!self)
            co_return false;
        if (cleaned)
            co_await clearPendingRecoveryMarker();
        if (!self)
            co_return false;
    }
    if (status.state == Status::State::manualActionRequired) {
        // The install failed and so did the rollback: the marker and the
        // stage stay, and the person is told where both versions are.
        failRecoveredInstall(
            marker, unconfirmed, marker.appVersion,
            stateFailure(QStringLiteral("Native helper could not put the previous version back: ") +
                         status.detail.value_or(QString())));
        m_currentVersionText = marker.appVersion;
        m_rollbackCause = status.failureCause.value_or(InstallFailureCause::unknown);
        m_unfinishedRollback = UnfinishedRollback{status.previousDirectory.value_or(QString()),
                                                  status.applicationDirectory.value_or(QString())};
        m_rollbackNotice = m_state.problemReport;
        m_standingRollback = StandingRollback{*m_unfinishedRollback, *m_rollbackNotice};
        if (!m_disposed)
            emit changed();
        co_return false;
    }
    failRecoveredInstall(marker, unconfirmed, marker.appVersion);
    co_return false;
}

// The native side put the previous version back, or cancelled the install
// before replacing anything: the install is over. Its marker and stage go,
// the user is told the cause once, and the start's
// check runs as usual, except that a build which failed in a way that
// recurs is not offered again by itself (a full disk or another refusal of
// the file system: not in this run).
QCoro::Task<> DesktopUpdaterController::endRolledBackInstall(UpdateInstallRecoveryMarker marker,
                                                             Status status)
{
    QPointer<DesktopUpdaterController> self(this);
    const InstallFailureCause cause = status.failureCause.value_or(InstallFailureCause::unknown);
    const QString message = rolledBackMessage(cause);
    const std::exception_ptr failure = stateFailure(message);
    const QString settled = status.state == Status::State::cancelled
                                ? QStringLiteral("Native helper cancelled the install: ")
                                : QStringLiteral("Native helper rolled the install back: ");
    const std::exception_ptr detail = status.detail ? stateFailure(settled + *status.detail) : failure;
    co_await cleanupRecoveredOwnedStage(marker);
    if (!self)
        co_return;
    co_await clearPendingRecoveryMarker();
    if (!self)
        co_return;
    record(Level::error, Stage::install, message, detail);
    if (InstallFailureCauses::recurs(cause) || cause == InstallFailureCause::diskFull ||
        cause == InstallFailureCause::fileSystem)
        m_heldBack.hold({marker.updateVersion, marker.updateBuildNumber},
                        InstallFailureCauses::recurs(cause));
    m_currentVersionText = marker.appVersion;
    m_rollbackCause = cause;
    m_rollbackNotice =
        m_diagnostics.buildReport(marker.appVersion, failure, marker.stagingPath, marker.updateVersion);
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> DesktopUpdaterController::confirmRelaunchedVersion(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(this);
    const QString unverified = QStringLiteral("Could not verify completed install after relaunch.");
    std::optional<DesktopVersionInfo> running;
    try {
        running = co_await currentVersionInfo();
    } catch (...) {
        if (self)
            failRecoveredInstall(marker, unverified, marker.appVersion, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    if (!running->raw().has_value() && !running->buildNumber()) {
        failRecoveredInstall(marker, unverified, marker.appVersion);
        co_return;
    }
    m_currentVersionText = running->displayText() ? running->displayText() : marker.appVersion;
    if (!matchesRecoveredTarget(*running, marker)) {
        failRecoveredInstall(marker, QStringLiteral("Pending install did not complete after relaunch."),
                             m_currentVersionText);
        co_return;
    }
    const bool cleaned = co_await cleanupRecoveredOwnedStage(marker);
    if (!self)
        co_return;
    if (!cleaned) {
        failRecoveredInstall(marker, QStringLiteral("Completed install stage cleanup failed."),
                             m_currentVersionText);
        co_return;
    }
    co_await clearPendingRecoveryMarker();
    if (self)
        setState(UpdateState::idle());
}

void DesktopUpdaterController::failRecoveredInstall(const UpdateInstallRecoveryMarker &marker,
                                                    const QString &message, std::optional<QString> appVersion,
                                                    std::exception_ptr cause)
{
    const std::exception_ptr failure = stateFailure(message);
    record(Level::error, Stage::install, message, cause ? cause : failure);
    const UpdateProblemReport report = m_diagnostics.buildReport(
        appVersion ? appVersion : marker.appVersion, failure, marker.stagingPath, marker.updateVersion);
    setState(UpdateState::failed(failure, report, UpdateState::Step::recovery));
}

QCoro::Task<bool> DesktopUpdaterController::cleanupRecoveredOwnedStage(UpdateInstallRecoveryMarker marker)
{
    if (marker.stagingPath.isEmpty())
        co_return true;
    const QString prefix = StagingDirectories::prefix();
    QString stage = QDir::cleanPath(marker.stagingPath);
    if (!QFileInfo(stage).fileName().startsWith(prefix))
        stage = QFileInfo(stage).path();
    const QFileInfo info(stage);
    if (!info.fileName().startsWith(prefix) || !(info.exists() || info.isSymLink()))
        co_return true;
    const QString nonce = info.fileName().mid(prefix.size());
    const QString parent = info.path();
    QPointer<DesktopUpdaterController> self(this);
    std::function<void()> removal = [nonce, parent, stage] {
        StagingDirectories::deleteOwnedStagingDirectory(nonce, parent, stage);
    };
    try {
        co_await runInBackground(std::move(removal));
    } catch (...) {
        if (self)
            record(Level::warning, Stage::install, QStringLiteral("Recovered install stage cleanup failed."),
                   std::current_exception());
        co_return false;
    }
    if (self)
        record(Level::info, Stage::cleanup, QStringLiteral("Recovered install stage cleanup succeeded."));
    co_return true;
}
