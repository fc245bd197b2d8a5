#pragma once

#include "updater/core/json/update_json_value.h"

// One item of a stage's inventory: a file with its length and digest, a
// directory, or a symbolic link with its target.
struct StagedUpdateProvenanceEntry {
    QString path;
    QString kind;
    qint64 length = 0;
    QString sha256;
    QString target;

    static StagedUpdateProvenanceEntry fromJson(const UpdateJsonValue &json);
    // A provenance field that must be a non-empty text; fails naming the key.
    static QString requiredText(const UpdateJsonValue &json, const QString &key);
    UpdateJsonValue toJson() const;

    // Fails with "Invalid <label>: <path>" for an empty path, a leading or
    // trailing "/", a backslash, a drive letter, or an empty, "." or ".." segment.
    static void validateRelativePath(const QString &path, const QString &label);
    // The inventory order: UTF-8 bytes compared as unsigned values.
    static bool pathLess(const QString &a, const QString &b);

    bool operator==(const StagedUpdateProvenanceEntry &) const = default;
};
