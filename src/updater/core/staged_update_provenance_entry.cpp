#include "updater/core/staged_update_provenance_entry.h"

#include "updater/core/update_format_error.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void fail(const QString &message) {
    throw UpdateFormatError(message);
}

bool isDigest(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(text).hasMatch();
}

QString requiredText(const UpdateJsonValue &json, const QString &key) {
    const UpdateJsonValue value = json.member(key);
    if (!value.isText() || value.toText({}).isEmpty())
        fail(QStringLiteral("Stage provenance %1 is invalid.").arg(key));
    return value.toText({});
}

} // namespace

void StagedUpdateProvenanceEntry::validateRelativePath(const QString &path, const QString &label) {
    static const QRegularExpression drive(QStringLiteral("^[a-zA-Z]:"));
    bool bad = path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) ||
               path.contains(QLatin1Char('\\')) || drive.match(path).hasMatch();
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            bad = true;
    }
    if (bad)
        fail(QStringLiteral("Invalid %1: %2").arg(label, path));
}

bool StagedUpdateProvenanceEntry::pathLess(const QString &a, const QString &b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char l, char r) { return quint8(l) < quint8(r); });
}

StagedUpdateProvenanceEntry StagedUpdateProvenanceEntry::fromJson(const UpdateJsonValue &json) {
    if (!json.isObject())
        fail(QStringLiteral("provenance entry must be an object."));
    StagedUpdateProvenanceEntry entry;
    entry.path = requiredText(json, QStringLiteral("path"));
    validateRelativePath(entry.path, QStringLiteral("entry path"));
    entry.kind = requiredText(json, QStringLiteral("kind"));
    const UpdateJsonValue length = json.member(QStringLiteral("length"));
    if (!length.isInteger() || length.toInteger({}) < 0)
        fail(QStringLiteral("Provenance entry length is invalid."));
    entry.length = length.toInteger({});
    const UpdateJsonValue sha256 = json.member(QStringLiteral("sha256"));
    const UpdateJsonValue target = json.member(QStringLiteral("target"));
    const bool hasSha = json.contains(QStringLiteral("sha256"));
    const bool hasTarget = json.contains(QStringLiteral("target"));
    if (entry.kind == QLatin1String("file")) {
        if (!sha256.isText() || !isDigest(sha256.toText({})) || hasTarget)
            fail(QStringLiteral("Provenance file entry is invalid."));
        entry.sha256 = sha256.toText({});
    } else if (entry.kind == QLatin1String("directory")) {
        if (entry.length != 0 || hasSha || hasTarget)
            fail(QStringLiteral("Provenance directory entry is invalid."));
    } else if (entry.kind == QLatin1String("symlink")) {
        if (entry.length != 0 || hasSha || !target.isText())
            fail(QStringLiteral("Provenance symlink entry is invalid."));
        try {
            validateRelativePath(target.toText({}), QStringLiteral("symlink target"));
        } catch (const UpdateFormatError &) {
            fail(QStringLiteral("Provenance symlink entry is invalid."));
        }
        entry.target = target.toText({});
    } else {
        fail(QStringLiteral("Unsupported provenance entry kind: ") + entry.kind);
    }
    return entry;
}

UpdateJsonValue StagedUpdateProvenanceEntry::toJson() const {
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("path"), path);
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("length"), length);
    if (kind == QLatin1String("file"))
        json.insert(QStringLiteral("sha256"), sha256);
    if (kind == QLatin1String("symlink"))
        json.insert(QStringLiteral("target"), target);
    return json;
}
