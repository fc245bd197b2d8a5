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
    // The bytes the archive unpacks to, when the publisher gives them
    // ("unpackedLength"): the room a download needs is asked for before it
    // starts. Not covered by the signature (and not written back): a wrong
    // value only refuses early, and the archive itself is measured again once
    // it is here. -1 when absent.
    qint64 unpackedLength = -1;

    static ReleaseArtifact fromJson(const UpdateJsonValue &json, const QString &path, bool delta);
    UpdateJsonValue toJson(bool delta) const;
};
