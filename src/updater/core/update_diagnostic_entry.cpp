#include "updater/core/update_diagnostic_entry.h"

QString UpdateDiagnosticEntry::levelName(UpdateDiagnosticLevel level)
{
    switch (level) {
    case UpdateDiagnosticLevel::info:
        return QStringLiteral("info");
    case UpdateDiagnosticLevel::warning:
        return QStringLiteral("warning");
    case UpdateDiagnosticLevel::error:
        return QStringLiteral("error");
    }
    return {};
}

QString UpdateDiagnosticEntry::stageName(UpdateDiagnosticStage stage)
{
    switch (stage) {
    case UpdateDiagnosticStage::check:
        return QStringLiteral("check");
    case UpdateDiagnosticStage::policy:
        return QStringLiteral("policy");
    case UpdateDiagnosticStage::descriptor:
        return QStringLiteral("descriptor");
    case UpdateDiagnosticStage::download:
        return QStringLiteral("download");
    case UpdateDiagnosticStage::verify:
        return QStringLiteral("verify");
    case UpdateDiagnosticStage::stage:
        return QStringLiteral("stage");
    case UpdateDiagnosticStage::install:
        return QStringLiteral("install");
    case UpdateDiagnosticStage::cleanup:
        return QStringLiteral("cleanup");
    }
    return {};
}
