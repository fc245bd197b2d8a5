/*
 * Turns one inventory item into JSON and back, refusing input whose fields do not fit its kind.
 * fromJson checks path, kind and length first, because those apply to any item; the kind then
 * decides whether sha256 or target must be present and which of them must be absent. toJson makes
 * the same choice when writing, so the two have to be changed together.
 */
#include "updater/core/install/staged_update_provenance_entry.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/install/staged_update_provenance.h"

#include <QRegularExpression>

QString StagedUpdateProvenanceEntry::requiredText(const UpdateJsonValue &json, const QString &key)
{
    const UpdateJsonValue value = json.member(key);
    if (!value.isText() || value.toText({}).isEmpty())
        failFormat(QStringLiteral("Stage provenance %1 is invalid.").arg(key));
    return value.toText({});
}

void StagedUpdateProvenanceEntry::validateRelativePath(const QString &path, const QString &label)
{
    // A text such as "C:file" has no slash and forms one ordinary segment, so no other test here
    // would catch the drive prefix.
    static const QRegularExpression drive(QStringLiteral("^[a-zA-Z]:"));
    bool bad = path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')) ||
               path.contains(QLatin1Char('\\')) || drive.match(path).hasMatch();
    // split keeps empty parts, so "a//b" gives "a", "" and "b" and is refused. Dots count only as
    // a whole segment: "a/..b" passes, "a/../b" does not.
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            bad = true;
    }
    if (bad)
        failFormat(QStringLiteral("Invalid %1: %2").arg(label, path));
}

// This order can differ from QString's own operator<, which compares UTF-16 units. U+FF5E is EF BD
// 9E in UTF-8 and sorts before U+1F600 (F0 9F 98 80), but in UTF-16 the latter begins with D83D
// and would come first.
bool StagedUpdateProvenanceEntry::pathLess(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and sort
    // before "a".
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char l, char r) { return quint8(l) < quint8(r); });
}

StagedUpdateProvenanceEntry StagedUpdateProvenanceEntry::fromJson(const UpdateJsonValue &json)
{
    if (!json.isObject())
        failFormat(QStringLiteral("provenance entry must be an object."));
    StagedUpdateProvenanceEntry entry;
    entry.path = StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("path"));
    validateRelativePath(entry.path, QStringLiteral("entry path"));
    entry.kind = StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("kind"));
    const UpdateJsonValue length = json.member(QStringLiteral("length"));
    if (!length.isInteger() || length.toInteger({}) < 0)
        failFormat(QStringLiteral("Provenance entry length is invalid."));
    entry.length = length.toInteger({});
    const UpdateJsonValue sha256 = json.member(QStringLiteral("sha256"));
    const UpdateJsonValue target = json.member(QStringLiteral("target"));
    const bool hasSha = json.contains(QStringLiteral("sha256"));
    const bool hasTarget = json.contains(QStringLiteral("target"));
    if (entry.kind == QLatin1String("file")) {
        if (!sha256.isText() || !StagedUpdateProvenance::isDigest(sha256.toText({})) || hasTarget)
            failFormat(QStringLiteral("Provenance file entry is invalid."));
        entry.sha256 = sha256.toText({});
    } else if (entry.kind == QLatin1String("directory")) {
        // The length key is required here too, since the check above has already demanded an
        // integer; for directories and symlinks it must be 0.
        if (entry.length != 0 || hasSha || hasTarget)
            failFormat(QStringLiteral("Provenance directory entry is invalid."));
    } else if (entry.kind == QLatin1String("symlink")) {
        if (entry.length != 0 || hasSha || !target.isText())
            failFormat(QStringLiteral("Provenance symlink entry is invalid."));
        // The path check's own message is replaced, so a bad target reads like the other symlink
        // faults. The rules for entry paths apply in full: an empty target or "../lib" is refused.
        try {
            validateRelativePath(target.toText({}), QStringLiteral("symlink target"));
        } catch (const UpdateFormatError &) {
            failFormat(QStringLiteral("Provenance symlink entry is invalid."));
        }
        entry.target = target.toText({});
    } else {
        failFormat(QStringLiteral("Unsupported provenance entry kind: ") + entry.kind);
    }
    return entry;
}

UpdateJsonValue StagedUpdateProvenanceEntry::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("path"), path);
    json.insert(QStringLiteral("kind"), kind);
    json.insert(QStringLiteral("length"), length);
    // The key is left out for other kinds, because fromJson refuses a directory or symlink that
    // has a sha256 key, whatever its text.
    if (kind == QLatin1String("file"))
        json.insert(QStringLiteral("sha256"), sha256);
    if (kind == QLatin1String("symlink"))
        json.insert(QStringLiteral("target"), target);
    return json;
}
