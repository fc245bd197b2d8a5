#pragma once

#include "updater/core/json/update_json_value.h"

#include <QUrl>

// The file a release is installed from, or (with `fromVersion`) a delta
// artifact; `length` is -1 when the document gives none.
struct ReleaseArtifact {
    QString fromVersion;
    QString kind;
    QUrl url;
    QString sha256;
    qint64 length = -1;

    static ReleaseArtifact fromJson(const UpdateJsonValue &json, const QString &path, bool delta);
    UpdateJsonValue toJson(bool delta) const;
};
