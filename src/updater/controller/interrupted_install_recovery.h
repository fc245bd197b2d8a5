#pragma once

#include "updater/controller/desktop_updater_controller.h"

// The controller's reconciliation, at start, of an install a previous run
// handed off: the marker's transaction is settled with the native side, the
// version that runs is checked against it, and its stage and marker go.
// Owned by the controller, whose state it changes; after each wait it goes
// on only while the controller lives.
class InterruptedInstallRecovery {
public:
    explicit InterruptedInstallRecovery(DesktopUpdaterController &controller);

    QCoro::Task<> recoverPendingInstall();

private:
    QCoro::Task<> runRecovery(UpdateInstallRecoveryMarker marker);
    QCoro::Task<bool> queryNativeTransaction(UpdateInstallRecoveryMarker marker);
    QCoro::Task<> endRolledBackInstall(UpdateInstallRecoveryMarker marker,
                                       NativeInstallTransactionStatus status);
    QCoro::Task<> confirmRelaunchedVersion(UpdateInstallRecoveryMarker marker);
    void failRecoveredInstall(const UpdateInstallRecoveryMarker &marker, const QString &message,
                              std::optional<QString> appVersion, std::exception_ptr cause = nullptr);
    QCoro::Task<bool> cleanupRecoveredOwnedStage(UpdateInstallRecoveryMarker marker);

    DesktopUpdaterController &m_controller;
};
