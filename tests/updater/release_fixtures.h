#pragma once

#include "update_test_support.h"

// A valid Linux ZIP descriptor and index, as JSON the tests then change.
namespace ReleaseFixtures {

inline const char *zipDigest()
{
    return "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
}

inline UpdateJsonValue descriptorJson()
{
    UpdateJsonValue artifact = UpdateJsonValue::object();
    artifact.insert("kind", "zip");
    artifact.insert("url", "https://cdn.example/quorvane-2.0.0.zip");
    artifact.insert("sha256", zipDigest());
    artifact.insert("length", 1234);
    UpdateJsonValue install = UpdateJsonValue::object();
    install.insert("strategy", "wholeBundleReplace");
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert("schemaVersion", 3);
    json.insert("packageId", "com.quorvane.app");
    json.insert("appName", "Quorvane");
    json.insert("version", "2.0.0");
    json.insert("buildNumber", 20);
    json.insert("platform", "linux");
    json.insert("channel", "stable");
    json.insert("artifact", artifact);
    json.insert("install", install);
    json.insert("generatedAt", "2030-01-02T03:04:05.678Z");
    return json;
}

// `json` with the member at a dotted path set to `value` (null removes nothing:
// it stores null, which reads as absent).
inline UpdateJsonValue with(UpdateJsonValue json, const QString &path, const UpdateJsonValue &value)
{
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        json.insert(path, value);
        return json;
    }
    const QString head = path.left(dot);
    UpdateJsonValue inner = json.member(head);
    json.insert(head, with(inner.isObject() ? inner : UpdateJsonValue::object(), path.mid(dot + 1), value));
    return json;
}

// `json` without the top-level member `key`.
inline UpdateJsonValue without(const UpdateJsonValue &json, const QString &key)
{
    UpdateJsonValue result = UpdateJsonValue::object();
    for (size_t i = 0; i < json.keys().size(); ++i) {
        if (json.keys()[i] != key)
            result.insert(json.keys()[i], json.values()[i]);
    }
    return result;
}

} // namespace ReleaseFixtures
