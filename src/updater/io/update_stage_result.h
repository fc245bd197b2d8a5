#pragma once

#include "updater/core/install/staged_update_provenance.h"
#include "updater/io/update_check_result.h"

// A sealed stage, ready for the install hand-off.
struct UpdateStageResult {
    bool dispatchClaimed = false;
    UpdateOwnerToken owner;
    qint64 checkId = 0;
    ReleaseDescriptor descriptor;
    QString stagingPath;
    QString stageProvenanceSha256;
    StagedUpdateProvenance provenance;
};
