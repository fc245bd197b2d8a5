#pragma once

#include "updater/core/install/update_install_recovery_marker.h"
#include "updater/io/update_stage_result.h"
#include "updater/io/verified_stage_registry.h"

#include <QVariantMap>

// The binding of an install hand-off: a staged result is claimed once, found
// again in the registry of sealed stages, and checked against the persisted
// marker and its signed descriptor before the request is formed.
namespace VerifiedInstallDispatch {

// Claims `stageResult` for dispatch (at most once, whatever follows) and
// returns its retained stage; fails with the claim's state errors.
RetainedVerifiedStage claimRetainedVerifiedStageForDispatch(const QString &expectedPackageId, qint64 checkId,
                                                            const UpdateOwnerToken &owner,
                                                            UpdateStageResult &stageResult);

// The nine-key "installUpdate" request for the persisted transaction
// `marker`: texts, and null for a release without build number.
QVariantMap verifiedNativeInstallRequestFromStage(const UpdateInstallRecoveryMarker &marker,
                                                  const UpdateOwnerToken &clientOwner,
                                                  UpdateStageResult &stageResult);

// A random version-4 UUID in lower case, from the system's secure source.
QString createInstallTransactionId();

} // namespace VerifiedInstallDispatch
