/*
 * Reads and writes the JSON form of a full artifact or a delta, with the `delta` flag choosing the
 * fields that apply. Both directions must be called with the same flag, or fromVersion is lost.
 * Values are not judged here.
 */
#include "updater/core/release/release_artifact.h"

#include "updater/core/json/update_json_object_reader.h"
#include "updater/core/release/release_text_forms.h"

ReleaseArtifact ReleaseArtifact::fromJson(const UpdateJsonValue &json, const QString &path, bool delta)
{
    const UpdateJsonObjectReader reader(json, path);
    ReleaseArtifact artifact;
    if (delta)
        artifact.fromVersion = reader.text(QStringLiteral("fromVersion"));
    artifact.kind = reader.text(QStringLiteral("kind"));
    artifact.url = ReleaseTextForms::parseUrl(reader.text(QStringLiteral("url")));
    artifact.sha256 = reader.text(QStringLiteral("sha256"));
    // The fallback of -1 keeps a missing length apart from a real 0;
    // ReleaseDescriptor::validateArtifacts later refuses anything below 0.
    artifact.length = reader.integer(QStringLiteral("length"), -1);
    if (!delta)
        artifact.unpackedLength = reader.integer(QStringLiteral("unpackedLength"), -1);
    return artifact;
}

UpdateJsonValue ReleaseArtifact::toJson(bool delta) const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    if (delta)
        json.insert(QStringLiteral("fromVersion"), fromVersion);
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("url"), ReleaseTextForms::urlText(url));
    json.insert(QStringLiteral("sha256"), sha256);
    json.insert(QStringLiteral("length"), length);
    return json;
}
