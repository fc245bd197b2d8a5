#pragma once

#include "core/moment.h"
#include "updater/core/json/update_json_value.h"
#include "updater/core/release/desktop_version_info.h"

// The index's statement that versions below a minimum are no longer
// supported, enforced from an instant on.
struct ReleaseSupportPolicy {
    QString minimumSupportedVersion;
    Moment enforcedAfter;

    static ReleaseSupportPolicy fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;

    // `version` ranks below the minimum; a minimum that is no version text
    // fails with the version grammar's format error.
    bool appliesTo(const DesktopVersionInfo &version) const;
    // Applies, and `now` is not before `enforcedAfter`.
    bool isEnforced(const DesktopVersionInfo &version, const Moment &now) const;
};
