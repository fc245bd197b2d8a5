#pragma once

#include "core/moment.h"

#include <QString>
#include <exception>

enum class UpdateDiagnosticLevel { info, warning, error };

enum class UpdateDiagnosticStage { check, policy, descriptor, download, verify, stage, install, cleanup };

// One recorded step of the updater, with the failure that went with it.
struct UpdateDiagnosticEntry {
    Moment timestamp;
    UpdateDiagnosticStage stage = UpdateDiagnosticStage::check;
    UpdateDiagnosticLevel level = UpdateDiagnosticLevel::info;
    QString message;
    std::exception_ptr error;

    static QString levelName(UpdateDiagnosticLevel level);
    static QString stageName(UpdateDiagnosticStage stage);
};
