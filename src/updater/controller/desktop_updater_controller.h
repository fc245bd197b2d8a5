#pragma once

#include "core/moment.h"
#include "updater/core/desktop_update_localization.h"
#include "updater/core/install/desktop_updater_platform.h"
#include "updater/core/install/update_recovery_store.h"
#include "updater/core/signature/release_public_keys.h"
#include "updater/core/update_diagnostics_recorder.h"
#include "updater/core/update_state.h"
#include "updater/io/bounded_update_transport.h"
#include "updater/io/external_url_launcher.h"
#include "updater/io/held_back_release.h"
#include "updater/io/native_install_transaction_status.h"
#include "updater/io/update_client.h"

#include <QObject>
#include <QUrl>
#include <memory>

class InterruptedInstallRecovery;
class UpdateCheckRoad;
class UpdateHandOff;
class UpdateStageRoad;

// What the update controller is built with besides its feed, texts and store.
struct DesktopUpdaterControllerOptions {
    // Trusted release keys; empty: the one built-in key.
    ReleasePublicKeys::Entries releasePublicKeys;
    // The native installer; none: a host without one.
    std::shared_ptr<DesktopUpdaterPlatform> platform;
    // Now; the system clock when empty.
    std::function<Moment()> clock;
    // Where checks and stages live; the system's temporary directory when empty.
    QString temporaryDirectory;
    // A transport for each new update client; HTTP(S) and files when empty.
    std::function<std::unique_ptr<BoundedUpdateTransport>()> transportFactory;
    // Opens the fresh-install address; defaultExternalUrlLauncher when empty.
    ExternalUrlLauncher externalUrlLauncher;
    // Whose bundle's version file answers when the native side gives no version.
    QString executablePath = QStringLiteral("/proc/self/exe");
    // Where a build that failed to install is held back across starts; for
    // the process only when empty.
    QString heldBackReleasePath;
    // Where the date of the newest release index accepted is kept, so that an
    // older signed index is refused; beside the held-back build when empty
    // (nowhere when that is empty too).
    QString newestReleaseIndexPath;
};

// The one object through which the application uses the self-updater. It
// holds the current UpdateState and announces every change (and every
// download step) through `changed`. Construction starts, in the background,
// the reconciliation of an install a previous run left pending, followed,
// unless that ends failed or installing, by a quiet check.
class DesktopUpdaterController : public QObject {
    Q_OBJECT

public:
    using Options = DesktopUpdaterControllerOptions;

    static QString expectedPackageIdText() { return QStringLiteral("com.quorvane.app"); }
    static QString channel() { return QStringLiteral("stable"); }

    DesktopUpdaterController(QUrl appArchiveUrl, DesktopUpdateLocalization localization,
                             std::shared_ptr<UpdateRecoveryStore> recoveryStore, Options options = {},
                             QObject *parent = nullptr);
    ~DesktopUpdaterController() override;

    const UpdateState &state() const { return m_state; }
    const DesktopUpdateLocalization &localization() const { return m_localization; }
    // New texts, say in another language, for every dialog from now on.
    void setLocalization(DesktopUpdateLocalization localization);
    const QUrl &appArchiveUrl() const { return m_appArchiveUrl; }
    bool skipUpdate() const { return m_skipUpdate; }
    const std::optional<QString> &skippedVersion() const { return m_skippedVersion; }
    const std::optional<ReleaseDescriptor> &activeDescriptor() const { return m_activeDescriptor; }
    const std::optional<QString> &stagingPath() const { return m_stagingPath; }
    const std::optional<QString> &currentVersionText() const { return m_currentVersionText; }
    const UpdateDiagnosticsRecorder &diagnostics() const { return m_diagnostics; }
    bool downloadRunning() const { return m_downloadRunning; }
    bool installRunning() const { return m_installRunning; }
    // Whether the reconciliation and quiet check of construction have ended.
    bool startFinished() const { return m_startFinished; }
    // The report of an install the native side rolled back (or failed to
    // roll back, or cancelled for a cause the user is told), found by this
    // start's reconciliation; none once the user has been told.
    const std::optional<UpdateProblemReport> &rollbackNotice() const { return m_rollbackNotice; }
    // Why that install was rolled back or cancelled.
    InstallFailureCause rollbackCause() const { return m_rollbackCause; }
    // The folders a rollback could not exchange back, left for the person to
    // put right: the previous version's and the installed one (which holds
    // the failed version); none when the rollback finished.
    struct UnfinishedRollback {
        QString previousFolder;
        QString installedFolder;
    };
    const std::optional<UnfinishedRollback> &unfinishedRollback() const { return m_unfinishedRollback; }
    void dismissRollbackNotice();

    // Stores the feed address and starts the reconciliation and quiet check.
    void init(QUrl appArchiveUrl);
    // Completes once the reconciliation and quiet check of construction have ended.
    QCoro::Task<> waitForStart();

    // A check the person asked for: it offers a build held back after a
    // failed install too. The checks of the start are automatic and do not.
    // While a rollback this start found unfinished waits for the person's
    // hand, no check runs: the one asked for tells the notice again.
    QCoro::Task<> checkVersion();
    QCoro::Task<> downloadUpdate();
    QCoro::Task<> makeSkipUpdate();
    QCoro::Task<> openFreshInstallDownload();
    QCoro::Task<> restartApp();
    QCoro::Task<> recoverPendingInstall();
    // Start-up's own check: once the start has ended, the check its
    // reconciliation skipped (a failure), unless the native side still holds
    // the install. A failed reconciliation thus never keeps releases away.
    QCoro::Task<> checkVersionAfterStart();
    QCoro::Task<> openMacOSBackgroundItemsSettings();
    // Drops every listener; the controller is not used afterwards.
    void dispose();

signals:
    void changed();
    void startCompleted();

private:
    // The roads, each owned here and working on this state.
    friend class UpdateCheckRoad;
    friend class UpdateStageRoad;
    friend class UpdateHandOff;
    friend class InterruptedInstallRecovery;

    QCoro::Task<> recoverThenCheckVersionQuietly();
    QCoro::Task<> checkVersionQuietly();
    QCoro::Task<> clearPendingRecoveryMarker();
    QCoro::Task<DesktopVersionInfo> currentVersionInfo();

    static bool isHandlerMissing(const std::exception_ptr &failure);
    static std::exception_ptr stateFailure(const QString &message);
    void setState(UpdateState state);
    void record(UpdateDiagnosticLevel level, UpdateDiagnosticStage stage, const QString &message,
                std::exception_ptr error = nullptr);
    UpdateProblemReport buildProblemReport(std::exception_ptr error,
                                           std::optional<QString> stagingPath = std::nullopt,
                                           std::optional<QString> updateVersion = std::nullopt) const;
    bool isSkipped(const ReleaseDescriptor &descriptor) const;
    void clearReleaseFields();
    void clearStageFields();
    Moment now() const;

    QUrl m_appArchiveUrl;
    DesktopUpdateLocalization m_localization;
    std::shared_ptr<UpdateRecoveryStore> m_recoveryStore;
    Options m_options;
    QString m_expectedPackageId;
    // The folder this copy runs from, as the native side last named it.
    QString m_applicationFolder;
    ReleasePublicKeys::Entries m_releasePublicKeys;
    UpdateDiagnosticsRecorder m_diagnostics;

    UpdateState m_state;
    bool m_skipUpdate = false;
    std::optional<QString> m_skippedVersion;
    std::optional<ReleaseDescriptor> m_activeDescriptor;
    std::optional<ReleaseFreshInstall> m_freshInstall;
    std::shared_ptr<UpdateClient> m_updateClient;
    std::shared_ptr<UpdateCheckResult> m_checkResult;
    std::shared_ptr<UpdateStageResult> m_stageResult;
    std::optional<QString> m_stagingPath;
    std::optional<StagedUpdateProvenance> m_stageProvenance;
    std::optional<QString> m_stageProvenanceSha256;
    std::optional<QString> m_currentVersionText;
    std::optional<UpdateProblemReport> m_rollbackNotice;
    InstallFailureCause m_rollbackCause = InstallFailureCause::unknown;
    std::optional<UnfinishedRollback> m_unfinishedRollback;
    // The rollback this start found unfinished, with its report: no release
    // is offered in this run while its folders wait for the person's hand.
    struct StandingRollback {
        UnfinishedRollback folders;
        UpdateProblemReport report;
    };
    std::optional<StandingRollback> m_standingRollback;
    HeldBackRelease m_heldBack;

    bool m_downloadRunning = false;
    bool m_installRunning = false;
    bool m_startFinished = false;
    bool m_checkedAtStart = false;
    bool m_disposed = false;

    const std::unique_ptr<UpdateCheckRoad> m_checkRoad;
    const std::unique_ptr<UpdateStageRoad> m_stageRoad;
    const std::unique_ptr<UpdateHandOff> m_handOff;
    const std::unique_ptr<InterruptedInstallRecovery> m_recovery;
};
