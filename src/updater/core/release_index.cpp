/*
 * Loads the release index, produces the bytes its signature covers and picks the release to offer.
 * Parsing hands each section to its own type; the signing path runs the other way, from toJson
 * through blanking the signature value and sorting to UTF-8 bytes. Selection works on the parsed
 * items alone, filtering them and then ordering the rest by version.
 */
#include "updater/core/release_index.h"

#include "updater/core/canonical_json.h"
#include "updater/core/update_format_error.h"
#include "updater/core/update_json_object_reader.h"

// A failure in any section or item throws and discards the whole index, so callers never get a
// partly read one. Without "items" the list is empty, which selection treats as nothing to offer.
ReleaseIndex ReleaseIndex::fromJson(const UpdateJsonValue &json) {
    const UpdateJsonObjectReader reader(json, QStringLiteral("app-archive.json"));
    const UpdateJsonValue schemaVersion = reader.value(QStringLiteral("schemaVersion"));
    if (schemaVersion.isNull() || schemaVersion.toInteger(QStringLiteral("schemaVersion")) != 3)
        throw UpdateFormatError(QStringLiteral("Release index must include schemaVersion 3."));
    ReleaseIndex index;
    index.appName = reader.text(QStringLiteral("appName"));
    if (reader.has(QStringLiteral("supportPolicy"))) {
        const UpdateJsonValue policy = reader.value(QStringLiteral("supportPolicy"));
        if (!policy.isObject())
            throw UpdateFormatError(QStringLiteral("Release index supportPolicy must be an object."));
        index.supportPolicy = ReleaseSupportPolicy::fromJson(policy);
    }
    if (reader.has(QStringLiteral("signature")))
        index.signature = ReleaseSignature::fromJson(reader.value(QStringLiteral("signature")));
    if (reader.has(QStringLiteral("items"))) {
        const UpdateJsonValue items = reader.value(QStringLiteral("items"));
        for (const UpdateJsonValue &item : items.toArray(QStringLiteral("items")))
            index.items.push_back(ReleaseIndexItem::fromJson(item));
    }
    return index;
}

// Sections that are not set give no key at all, while "items" is written even when empty. Key
// order is free here because the canonical form sorts it.
UpdateJsonValue ReleaseIndex::toJson() const {
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("schemaVersion"), qint64(3));
    json.insert(QStringLiteral("appName"), appName);
    if (supportPolicy)
        json.insert(QStringLiteral("supportPolicy"), supportPolicy->toJson());
    UpdateJsonValue itemList = UpdateJsonValue::array();
    for (const ReleaseIndexItem &item : items)
        itemList.append(item.toJson());
    json.insert(QStringLiteral("items"), itemList);
    if (signature)
        json.insert(QStringLiteral("signature"), signature->toJson());
    return json;
}

UpdateJsonValue ReleaseIndex::toCanonicalSignatureJson() const {
    UpdateJsonValue json = toJson();
    // Only the value is blanked; the rest of the signature stays covered. Without a signature the
    // key is missing and the bytes differ, so a signer has to set the other signature fields
    // before taking the bytes.
    if (signature)
        json.insert(QStringLiteral("signature"), signature->copyWith(QString()).toJson());
    return CanonicalJson::sortJsonValue(json);
}

QByteArray ReleaseIndex::canonicalSignatureBytes() const {
    return CanonicalJson::encode(toCanonicalSignatureJson()).toUtf8();
}

namespace {

// No rollout block means fully rolled out. Parsed percentages end at 100, so 99 fails and only 100
// passes.
bool isRolloutEligible(const ReleaseIndexItem &item) {
    return !item.rollout || item.rollout->percentage > 99;
}

} // namespace

// For a current 1.1.0 and items 1.3.0, 1.2.0 and again 1.3.0, all three are kept, the sort moves
// 1.2.0 to the front, and the second 1.3.0 is returned as a copy. The `mandatory` flag plays no
// part in the choice.
std::optional<ReleaseIndexItem> selectReleaseIndexItem(const DesktopVersionInfo &current,
                                                       const ReleaseIndex &index) {
    std::vector<ReleaseIndexItem> kept;
    for (const ReleaseIndexItem &item : index.items) {
        if (item.platform != QLatin1String("linux") || item.channel != QLatin1String("stable"))
            continue;
        if (!isRolloutEligible(item))
            continue;
        // Compared last, so the version text of an item for another platform or channel is never
        // parsed here. An item equal to `current` is dropped.
        if (compareDesktopVersions(item.versionInfo(), current) > 0)
            kept.push_back(item);
    }
    if (kept.empty())
        return std::nullopt;
    // A stable insertion sort: the ordering need not be transitive, and the
    // chosen item is whatever this exact sort leaves last.
    for (size_t i = 1; i < kept.size(); ++i) {
        ReleaseIndexItem moving = kept[i];
        const DesktopVersionInfo movingVersion = moving.versionInfo();
        size_t j = i;
        // The strict comparison stops at an equal version, which keeps index order among equals
        // and lets the later one win. std::sort would not do, as it requires a consistent
        // ordering.
        while (j > 0 && compareDesktopVersions(kept[j - 1].versionInfo(), movingVersion) > 0) {
            kept[j] = kept[j - 1];
            --j;
        }
        kept[j] = moving;
    }
    return kept.back();
}
