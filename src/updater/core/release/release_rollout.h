#pragma once

#include "updater/core/json/update_json_value.h"

// A staged rollout: only a release at 100 percent is ever offered.
struct ReleaseRollout {
    qint64 percentage = 0;
    QString salt;

    static ReleaseRollout fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;
};
