#pragma once

#include "updater/core/json/update_json_value.h"

#include <QByteArray>

// The canonical form that release signatures, the staged manifest and the
// stage digests are computed over: objects sorted by key (UTF-16 code units),
// compact text, a fixed set of escapes. Publisher tooling builds the same form,
// so every byte of it is part of the signing contract.
class CanonicalJson {
public:
    // The value with every object's members sorted by key, recursively.
    static UpdateJsonValue sortJsonValue(const UpdateJsonValue &value);
    // The compact text of a value as it stands (no sorting).
    static QString encode(const UpdateJsonValue &value);
    // UTF-8 of the compact text of the sorted value. Lone surrogates, which
    // UTF-8 cannot carry, never reach this point unescaped: the text form
    // writes them as \u escapes.
    static QByteArray bytes(const UpdateJsonValue &value);
    // SHA-256 of `bytes(value)` as 64 lower-case hexadecimal digits.
    static QString sha256(const UpdateJsonValue &value);

private:
    static void encodeInto(const UpdateJsonValue &value, QString &out);
    static void encodeText(const QString &text, QString &out);
};
