#pragma once

#include "updater/core/install/update_install_recovery_marker.h"

#include <QCoro/QCoroTask>

// Where the pending-install marker lives between the hand-off and the next
// start. Every failure of the store is passed to the caller.
class UpdateRecoveryStore {
public:
    virtual ~UpdateRecoveryStore() = default;
    // The marker for `channel`, or none (also when one for another channel is stored).
    virtual QCoro::Task<std::optional<UpdateInstallRecoveryMarker>> readPendingInstall(QString channel) = 0;
    virtual QCoro::Task<> writePendingInstall(UpdateInstallRecoveryMarker marker) = 0;
    // Deletes the marker of `channel`; a marker that cannot be read stays.
    virtual QCoro::Task<> clearPendingInstall(QString channel) = 0;
};
