/*
 * Holds the updater's state and passes the work to four helpers, for checking, staging, handing
 * off and recovering, which reach this object's private fields as friends. Construction fills in
 * missing options, then starts the recovery and, unless that leaves the state failed or
 * installing, a quiet check. New states go through setState, which announces them until dispose.
 * Callers that need the start to be over await waitForStart, as checkVersionAfterStart does before
 * it makes up for a check the start skipped.
 */
#include "updater/controller/desktop_updater_controller.h"

#include "updater/controller/interrupted_install_recovery.h"
#include "updater/controller/update_check_road.h"
#include "updater/controller/update_hand_off.h"
#include "updater/controller/update_stage_road.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/io/current_version_reader.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/io/native_handler_missing_error.h"
#include "updater/io/unregistered_native_installer_channel.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;

namespace {

// Trims the id, so " a.b " becomes "a.b"; one that is empty or only spaces throws, which makes the
// controller's construction fail.
QString normalizeExpectedPackageId(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw UpdateArgumentError(QStringLiteral("expectedPackageId"), QStringLiteral("must not be blank"));
    return trimmed;
}

// An empty list selects the built-in keys; a given list replaces them rather than adding to them.
// Either way the result is flattened back into entries for the controller to keep.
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

} // namespace

// The helpers are declared last in the class, so they are built after the state they refer to and
// destroyed before it. Their constructors run before the option defaults below are filled in.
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
    , m_checkRoad(std::make_unique<UpdateCheckRoad>(*this))
    , m_stageRoad(std::make_unique<UpdateStageRoad>(*this))
    , m_handOff(std::make_unique<UpdateHandOff>(*this))
    , m_recovery(std::make_unique<InterruptedInstallRecovery>(*this))
{
    // The defaults must be in place before init, because a QCoro task starts running at once and
    // the recovery it launches may already use them.
    if (!m_options.platform)
        m_options.platform = std::make_shared<NoNativeInstaller>();
    if (!m_options.externalUrlLauncher)
        m_options.externalUrlLauncher = &defaultExternalUrlLauncher;
    // The index file goes in the folder of the held-back file: "/data/held.json" gives
    // "/data/newest-release-index-stable.json". With both paths empty it stays empty.
    if (m_options.newestReleaseIndexPath.isEmpty() && !m_options.heldBackReleasePath.isEmpty())
        m_options.newestReleaseIndexPath = QFileInfo(m_options.heldBackReleasePath).path() +
                                           QStringLiteral("/newest-release-index-stable.json");
    init(std::move(appArchiveUrl));
}

// Defined here because the header only forward-declares the helpers, and unique_ptr needs their
// full types to delete them.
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
    // The flag is tested first, since a wait begun after startCompleted was emitted would not hear
    // that signal.
    if (!m_startFinished)
        co_await qCoro(this, &DesktopUpdaterController::startCompleted);
}

// Running coroutines are not cancelled: they may still change the state, but the flag keeps the
// methods here from announcing it.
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
    // Read only after the recovery has ended, because its outcome decides whether the check runs.
    // When it does not, m_checkedAtStart stays false and checkVersionAfterStart can catch up.
    const UpdateState::Kind kind = m_state.kind;
    if (kind != UpdateState::Kind::failed && kind != UpdateState::Kind::installing) {
        m_checkedAtStart = true;
        co_await checkVersionQuietly();
    }
    if (!self)
        co_return;
    // Set before the signal, so that code resumed by it already sees the start as finished.
    m_startFinished = true;
    emit startCompleted();
}

QCoro::Task<> DesktopUpdaterController::checkVersionAfterStart()
{
    QPointer<DesktopUpdaterController> self(this);
    co_await waitForStart();
    // Does nothing if the start already checked, an install is still under way, or an unfinished
    // rollback stands. A failed state does not stop it.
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
    // Only the notice and its folders are dropped; m_standingRollback stays, so
    // checkVersionAfterStart still declines to check.
    m_rollbackNotice.reset();
    m_unfinishedRollback.reset();
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> DesktopUpdaterController::checkVersionQuietly()
{
    try {
        co_await m_checkRoad->check(true);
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
    // Stored before the signal, so listeners that read state() get the new value.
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
    // Values the caller leaves out are taken from the active release and the current staging
    // folder; if those are unset too, the report gets none.
    if (!updateVersion && m_activeDescriptor)
        updateVersion = m_activeDescriptor->version;
    if (!stagingPath)
        stagingPath = m_stagingPath;
    return m_diagnostics.buildReport(m_currentVersionText, std::move(error), std::move(stagingPath),
                                     std::move(updateVersion));
}

void DesktopUpdaterController::clearStageFields()
{
    // Forgets the stage in memory only; files in the staging folder are not touched here.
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
    // A stage belongs to the release it was made from, so it is dropped along with it.
    clearStageFields();
}

QCoro::Task<DesktopVersionInfo> DesktopUpdaterController::currentVersionInfo()
{
    // The reader gets a raw pointer, so this shared copy keeps the platform alive until the await
    // ends.
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    CurrentVersionReader reader(platform.get(), m_options.executablePath);
    co_return co_await reader.currentVersionInfo();
}

bool DesktopUpdaterController::isHandlerMissing(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NativeHandlerMissingError &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::exception_ptr DesktopUpdaterController::stateFailure(const QString &message)
{
    return std::make_exception_ptr(UpdateStateError(message));
}

QCoro::Task<> DesktopUpdaterController::checkVersion()
{
    co_await m_checkRoad->check(false);
}

QCoro::Task<> DesktopUpdaterController::downloadUpdate()
{
    co_await m_stageRoad->downloadUpdate();
}

QCoro::Task<> DesktopUpdaterController::restartApp()
{
    co_await m_handOff->restartApp();
}

QCoro::Task<> DesktopUpdaterController::recoverPendingInstall()
{
    co_await m_recovery->recoverPendingInstall();
}

bool DesktopUpdaterController::isSkipped(const ReleaseDescriptor &descriptor) const
{
    // A remembered version decides alone: with "1.2.0" skipped, "1.3.0" is not, although
    // m_skipUpdate is true. The flag counts only when no version is remembered.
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
    // Address and launcher are copied to locals, so the call does not depend on the release
    // fields, or on this object, while it is awaited.
    const QUrl address = m_freshInstall->downloadUrl;
    ExternalUrlLauncher launcher = m_options.externalUrlLauncher;
    co_await launcher(address);
}

QCoro::Task<> DesktopUpdaterController::openMacOSBackgroundItemsSettings()
{
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_options.platform;
    co_await platform->openMacOSBackgroundItemsSettings();
}

QCoro::Task<> DesktopUpdaterController::clearPendingRecoveryMarker()
{
    // The shared copy keeps the store alive through the await even if the controller goes. A
    // failed clear is recorded as a warning and not passed on, so callers cannot tell it from a
    // success.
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
