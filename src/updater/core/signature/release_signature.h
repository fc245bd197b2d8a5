#pragma once

#include "updater/core/json/update_json_value.h"

// The signature object shared by the release index and descriptors. Its three
// texts are kept exactly as written ("" when absent or null).
struct ReleaseSignature {
    QString algorithm;
    QString publicKeyId;
    QString value;

    static ReleaseSignature fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;
    ReleaseSignature copyWith(const QString &newValue) const;

    bool operator==(const ReleaseSignature &) const = default;
};
