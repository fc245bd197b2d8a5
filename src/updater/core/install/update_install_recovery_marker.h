#pragma once

#include "core/moment.h"
#include "updater/core/json/update_json_value.h"

#include <optional>

// The record of one install hand-off, kept on disk across the relaunch so
// that the next start can reconcile it with the native installer.
struct UpdateInstallRecoveryMarker {
    Moment createdAt;
    QString packageVersion;
    QString platform;
    QString channel;
    std::optional<QString> appVersion;
    QString updateVersion;
    std::optional<qint64> updateBuildNumber;
    QString expectedPackageId;
    QString stagingPath;
    QString stageProvenanceSha256;
    std::optional<QString> diagnosticsText;
    QString transactionId;

    // A new marker for the channel "stable"; checks transactionId,
    // expectedPackageId, updateVersion, channel, stagingPath and
    // stageProvenanceSha256 in that order (trimmed) and fails with an
    // argument error naming the first bad one.
    static UpdateInstallRecoveryMarker
    pendingV3(std::optional<QString> appVersion, Moment createdAt, std::optional<QString> diagnosticsText,
              QString expectedPackageId, QString stageProvenanceSha256, QString stagingPath,
              QString transactionId, std::optional<qint64> updateBuildNumber, QString updateVersion);

    // The file form: every key present, in a fixed order.
    UpdateJsonValue toJson() const;
    // Reads the file form (keys in any order); fails with a format error.
    static UpdateInstallRecoveryMarker fromJson(const UpdateJsonValue &json);

    bool operator==(const UpdateInstallRecoveryMarker &) const = default;
};
