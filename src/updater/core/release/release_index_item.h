#pragma once

#include "updater/core/release/desktop_version_info.h"
#include "updater/core/release/release_fresh_install.h"
#include "updater/core/release/release_rollout.h"

// One published release in the index, naming the address of its descriptor.
struct ReleaseIndexItem {
    QString version;
    std::optional<qint64> buildNumber;
    QString platform;
    QString channel;
    bool mandatory = false;
    QUrl release;
    std::optional<ReleaseFreshInstall> freshInstall;
    std::optional<ReleaseRollout> rollout;

    static ReleaseIndexItem fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;

    // The version the item is ordered by: its version text with the build
    // number when that is 1 or more.
    DesktopVersionInfo versionInfo() const;
};
