/*
 * Reads and writes the seal of a staged update as JSON. fromJson accepts a document only if its
 * schema, identity, digests and inventory all keep their rules, and stops with a format error at
 * the first one broken. toJson and canonicalJson go the other way and check nothing, so whoever
 * fills the structure must keep the same rules or the result cannot be read back.
 */
#include "updater/core/install/staged_update_provenance.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"

#include <QRegularExpression>
#include <QSet>

bool StagedUpdateProvenance::isNonce(const QString &text)
{
    // The form of a random (version 4) UUID in lower case; the anchored pattern must cover the
    // whole text, so braces or capitals fail.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    return pattern.match(text).hasMatch();
}

bool StagedUpdateProvenance::isDigest(const QString &text)
{
    // A SHA-256 has 32 bytes, hence 64 hexadecimal digits; capitals are refused, which leaves one
    // spelling for each digest.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(text).hasMatch();
}

StagedUpdateProvenance StagedUpdateProvenance::fromJson(const UpdateJsonValue &json)
{
    if (!json.isObject())
        failFormat(QStringLiteral("stage provenance must be an object."));
    const UpdateJsonValue schema = json.member(QStringLiteral("schemaVersion"));
    if (!schema.isInteger() || schema.toInteger({}) != 1)
        failFormat(QStringLiteral("Unsupported stage provenance schema."));
    StagedUpdateProvenance provenance;
    provenance.nonce = StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("nonce"));
    provenance.packageId = StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("packageId"));
    provenance.descriptorSha256 =
        StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("descriptorSha256"));
    provenance.artifactSha256 =
        StagedUpdateProvenanceEntry::requiredText(json, QStringLiteral("artifactSha256"));
    if (!isNonce(provenance.nonce) || provenance.packageId.trimmed().isEmpty())
        failFormat(QStringLiteral("Stage provenance identity is invalid."));
    if (!isDigest(provenance.descriptorSha256) || !isDigest(provenance.artifactSha256))
        failFormat(QStringLiteral("Stage provenance SHA-256 is invalid."));
    const UpdateJsonValue entries = json.member(QStringLiteral("entries"));
    if (!entries.isArray())
        failFormat(QStringLiteral("Stage provenance entries are invalid."));
    // An empty array passes and leaves the inventory empty.
    QSet<QString> seen;
    for (const UpdateJsonValue &element : entries.values()) {
        StagedUpdateProvenanceEntry entry = StagedUpdateProvenanceEntry::fromJson(element);
        // Tested before the order, so that the paths "a", "b", "a" are reported as a duplicate and
        // not as unsorted.
        if (seen.contains(entry.path))
            failFormat(QStringLiteral("Duplicate provenance path: ") + entry.path);
        // Each path must come strictly after the one before it by pathLess, the order a writer has
        // to sort by.
        if (!provenance.entries.empty() &&
            !StagedUpdateProvenanceEntry::pathLess(provenance.entries.back().path, entry.path))
            failFormat(QStringLiteral("Stage provenance entries are not sorted."));
        // The path is noted before the entry is moved away on the next line.
        seen.insert(entry.path);
        provenance.entries.push_back(std::move(entry));
    }
    return provenance;
}

UpdateJsonValue StagedUpdateProvenance::entriesJson(const std::vector<StagedUpdateProvenanceEntry> &entries)
{
    UpdateJsonValue list = UpdateJsonValue::array();
    // Keeps the order it is given and does not sort; fromJson refuses the list if the caller left
    // it unsorted.
    for (const StagedUpdateProvenanceEntry &entry : entries)
        list.append(entry.toJson());
    return list;
}

UpdateJsonValue StagedUpdateProvenance::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("schemaVersion"), 1);
    json.insert(QStringLiteral("nonce"), nonce);
    json.insert(QStringLiteral("packageId"), packageId);
    json.insert(QStringLiteral("descriptorSha256"), descriptorSha256);
    json.insert(QStringLiteral("artifactSha256"), artifactSha256);
    json.insert(QStringLiteral("entries"), entriesJson(entries));
    return json;
}

QByteArray StagedUpdateProvenance::canonicalJson() const
{
    return CanonicalJson::bytes(toJson());
}
