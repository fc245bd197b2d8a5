#pragma once

#include "updater/controller/desktop_updater_controller.h"

// The controller's hand-off of a staged release to the native installer:
// the recovery marker is written and read back first, so that the next start
// reconciles whatever the native side did with it. Owned by the controller,
// whose state it changes; after each wait it goes on only while the
// controller lives.
class UpdateHandOff {
public:
    explicit UpdateHandOff(DesktopUpdaterController &controller);

    QCoro::Task<> restartApp();

private:
    struct PersistedInstallTransaction {
        UpdateInstallRecoveryMarker marker;
    };

    void validateNativeInstallTrust() const;
    QCoro::Task<> runRestart();
    QCoro::Task<PersistedInstallTransaction> writePendingRecoveryMarker(QString stagingPath,
                                                                        QString transactionId);

    DesktopUpdaterController &m_controller;
};
