/*
 * Hands a downloaded, staged update to the native side. restartApp() tests that the stage is
 * complete and lets one hand-off run at a time; runRestart() checks the signature fields, writes
 * the recovery marker, verifies the stage once more and then calls the platform. The marker is
 * written before the platform is asked, so that InterruptedInstallRecovery can settle the
 * transaction at a later start. A failure becomes the failed state and is thrown on to the caller.
 */
#include "updater/controller/update_hand_off.h"

#include "updater/core/errors/update_state_error.h"
#include "updater/io/background_work.h"
#include "updater/io/native_platform_error.h"
#include "updater/io/staging_directories.h"
#include "updater/io/verified_install_dispatch.h"

#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;

namespace {

// The reason a hand-off was refused, when it is one why this copy cannot
// replace itself.
std::optional<UpdateState::InstallBlocker> refusalBlocker(const std::exception_ptr &failure)
{
    // Throwing the stored exception again is how its type is found. The pointer must not be null,
    // and an exception of another type gives an empty result.
    try {
        std::rethrow_exception(failure);
    } catch (const NativePlatformError &refusal) {
        return UpdateState::installBlockerNamed(refusal.code());
    } catch (...) {
        return std::nullopt;
    }
}

// Compares the written marker with the one read back; a missing one counts as different. The
// creation times are compared as microseconds and then made equal, so that two forms of the same
// instant do not fail the comparison of the remaining fields.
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

} // namespace

UpdateHandOff::UpdateHandOff(DesktopUpdaterController &controller)
    : m_controller(controller)
{
}

// Looks only at the form of the signature fields: one is present, it names ed25519, and neither
// key id nor value is blank. The signature itself is not computed here.
void UpdateHandOff::validateNativeInstallTrust() const
{
    // The order matters, since each part reads through what the parts before it have tested. The
    // algorithm name is compared with case, so "Ed25519" would not match.
    const bool trusted = m_controller.m_activeDescriptor && m_controller.m_activeDescriptor->signature &&
                         m_controller.m_activeDescriptor->signature->algorithm == QLatin1String("ed25519") &&
                         !m_controller.m_activeDescriptor->signature->publicKeyId.trimmed().isEmpty() &&
                         !m_controller.m_activeDescriptor->signature->value.trimmed().isEmpty();
    if (!trusted)
        throw UpdateStateError(QStringLiteral(
            "Native install handoff requires a signed release.json descriptor using Ed25519."));
}

QCoro::Task<> UpdateHandOff::restartApp()
{
    // runRestart reads the path, the stage result and the client without testing them again, so
    // they must be refused here when absent.
    if (!m_controller.m_stagingPath || m_controller.m_stagingPath->isEmpty() || !m_controller.m_stageResult ||
        !m_controller.m_stageProvenance || !m_controller.m_stageProvenanceSha256 ||
        !m_controller.m_updateClient)
        throw UpdateStateError(QStringLiteral("No downloaded update is ready to install."));
    // A second hand-off beside a running or dispatched one would interleave
    // two markers, and the dispatched transaction would never be reconciled.
    if (m_controller.m_installRunning || m_controller.m_state.kind == UpdateState::Kind::installing)
        throw UpdateStateError(QStringLiteral("An install hand-off is already running."));
    // Set before the first wait and cleared on both ways out while the controller lives. The flag
    // covers the time the hand-off runs; after a successful dispatch it is false again, and the
    // installing state takes over the refusal.
    m_controller.m_installRunning = true;
    QPointer<DesktopUpdaterController> self(&m_controller);
    try {
        co_await runRestart();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self)
            m_controller.m_installRunning = false;
        std::rethrow_exception(failure);
    }
    if (self)
        m_controller.m_installRunning = false;
}

QCoro::Task<> UpdateHandOff::runRestart()
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    // The path, the version and the shared pointers are copied before the first wait, because the
    // controller may be gone after one.
    const QString stagingPath = *m_controller.m_stagingPath;
    const std::optional<QString> updateVersion =
        m_controller.m_activeDescriptor ? std::optional<QString>(m_controller.m_activeDescriptor->version)
                                        : std::nullopt;
    std::shared_ptr<UpdateStageResult> stageResult = m_controller.m_stageResult;
    std::shared_ptr<UpdateClient> client = m_controller.m_updateClient;
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_controller.m_options.platform;
    std::exception_ptr failure;
    // Stays false for a claimed stage, so that the marker of the earlier dispatch is kept.
    bool clearMarker = false;
    if (stageResult->dispatchClaimed) {
        // Refused before anything is written: the marker on disk may belong
        // to a transaction the native side already holds.
        failure =
            m_controller.stateFailure(QStringLiteral("Staged update has already been claimed for dispatch."));
    } else {
        m_controller.setState(UpdateState::installing());
        m_controller.record(Level::info, Stage::install,
                            QStringLiteral("Install handoff started for ") + stagingPath);
        m_controller.record(Level::info, Stage::install, QStringLiteral("Relaunch attempt scheduled."));
        // Becomes true only after the marker was written and read back as equal. A failure before
        // that point leads to the marker being cleared.
        bool persisted = false;
        try {
            // Comes before the marker is written, so a release without usable signature fields
            // never reaches the platform.
            validateNativeInstallTrust();
            const QString transactionId = VerifiedInstallDispatch::createInstallTransactionId();
            const PersistedInstallTransaction transaction =
                co_await writePendingRecoveryMarker(stagingPath, transactionId);
            persisted = true;
            if (!self)
                co_return;
            // The request is built from the marker that was stored, so the platform and a later
            // recovery speak of the same transaction id.
            const QVariantMap request = VerifiedInstallDispatch::verifiedNativeInstallRequestFromStage(
                transaction.marker, client->ownerToken(), *stageResult);
            // The stage must still be the one that was sealed.
            const QString digest = stageResult->stageProvenanceSha256;
            // Captures copies only, as the check runs in the background and may outlast the
            // controller.
            std::function<void()> verify = [digest, stagingPath] {
                StagingDirectories::verifyStagedUpdateProvenance(digest, stagingPath);
            };
            // Waited for before the platform is called, so a check that throws keeps installUpdate
            // from being reached.
            co_await runInBackground(std::move(verify));
            if (!self)
                co_return;
            // From here on the native side may hold the transaction. If this call fails, the
            // marker is therefore kept, except when no handler exists.
            co_await platform->installUpdate(request);
            if (!self)
                co_return;
            // restartApp reads this state to refuse another hand-off once its own flag is cleared.
            m_controller.setState(UpdateState::installing());
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // Without a native side no transaction can exist: a kept marker would
        // only make every later start fail its reconciliation.
        clearMarker = !persisted || m_controller.isHandlerMissing(failure);
    }
    // Without the controller there is no state to set and no marker handling to do through it, but
    // the caller still gets the failure.
    if (!self)
        std::rethrow_exception(failure);
    // Done here and not in the handler above, since co_await is not allowed inside a catch block.
    if (clearMarker)
        co_await m_controller.clearPendingRecoveryMarker();
    if (!self)
        std::rethrow_exception(failure);
    m_controller.record(Level::error, Stage::install, QStringLiteral("Install failed."), failure);
    UpdateState failed =
        UpdateState::failed(failure, m_controller.buildProblemReport(failure, stagingPath, updateVersion),
                            UpdateState::Step::install);
    // Only a platform error whose code names a blocker adds the blocker and the folder; other
    // failures keep the plain failed state.
    if (const std::optional<UpdateState::InstallBlocker> blocker = refusalBlocker(failure)) {
        failed.installBlocker = *blocker;
        failed.applicationFolder = m_controller.m_applicationFolder;
    }
    m_controller.setState(std::move(failed));
    std::rethrow_exception(failure);
}

// Returns only when the stored marker reads back equal to the one written. The strings are taken
// by value, so that they live in the coroutine's frame across the waits.
QCoro::Task<UpdateHandOff::PersistedInstallTransaction>
UpdateHandOff::writePendingRecoveryMarker(QString stagingPath, QString transactionId)
{
    if (!m_controller.m_activeDescriptor)
        throw UpdateStateError(QStringLiteral("No active descriptor or transaction is available."));
    const ReleaseDescriptor descriptor = *m_controller.m_activeDescriptor;
    // The error serves only as the text of a report about an install still pending; nothing is
    // thrown and no state is set. The report is stored in the marker as plain text.
    const UpdateProblemReport pending = m_controller.m_diagnostics.buildReport(
        m_controller.m_currentVersionText,
        m_controller.stateFailure(QStringLiteral("Install handoff pending.")), stagingPath,
        descriptor.version);
    const UpdateInstallRecoveryMarker marker = UpdateInstallRecoveryMarker::pendingV3(
        m_controller.m_currentVersionText, m_controller.now().toUtc(), pending.toPlainText(),
        m_controller.m_expectedPackageId, m_controller.m_stageProvenanceSha256.value_or(QString()),
        stagingPath, transactionId, descriptor.buildNumber, descriptor.version);
    // Holds the store through the write and the read, independent of the controller's own pointer.
    std::shared_ptr<UpdateRecoveryStore> store = m_controller.m_recoveryStore;
    QPointer<DesktopUpdaterController> self(&m_controller);
    try {
        co_await store->writePendingInstall(marker);
        const std::optional<UpdateInstallRecoveryMarker> readBack =
            co_await store->readPendingInstall(m_controller.channel());
        // Thrown inside the try block, so a mismatch is recorded like a failed write. A marker may
        // be on disk by then; runRestart clears it, because its persisted flag is still false.
        if (!sameMarker(marker, readBack))
            throw UpdateStateError(QStringLiteral("Recovery marker readback did not match the write."));
    } catch (...) {
        if (self)
            m_controller.record(Level::error, Stage::install,
                                QStringLiteral("Recovery marker write/readback failed."),
                                std::current_exception());
        throw;
    }
    co_return PersistedInstallTransaction{marker};
}
