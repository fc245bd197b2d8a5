#pragma once

#include "updater/core/json/update_json_value.h"

#include <QUrl>
#include <optional>

// A hint that a release is installed fresh from a download page.
struct ReleaseFreshInstall {
    QUrl downloadUrl;
    std::optional<QString> message;

    static ReleaseFreshInstall fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;
};
