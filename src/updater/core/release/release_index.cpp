/*
 * Reads the list of releases, writes it back, builds the bytes for its two signatures and picks
 * the release to offer. undatedJson is the common base: toJson adds the date and the dated
 * signature to it, while the older signature form uses it alone. The selection works on the items
 * in list order and does not look at the signatures, so checking them is up to the caller.
 */
#include "updater/core/release/release_index.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_object_reader.h"
#include "updater/core/release/release_text_forms.h"

namespace {

// The JSON form of the keys every updater reads, without the date.
UpdateJsonValue undatedJson(const ReleaseIndex &index)
{
    UpdateJsonValue json = UpdateJsonValue::object();
    // Written as a constant, since fromJson accepts no other schema.
    json.insert(QStringLiteral("schemaVersion"), qint64(3));
    json.insert(QStringLiteral("appName"), index.appName);
    if (index.supportPolicy)
        json.insert(QStringLiteral("supportPolicy"), index.supportPolicy->toJson());
    UpdateJsonValue itemList = UpdateJsonValue::array();
    for (const ReleaseIndexItem &item : index.items)
        itemList.append(item.toJson());
    json.insert(QStringLiteral("items"), itemList);
    if (index.signature)
        json.insert(QStringLiteral("signature"), index.signature->toJson());
    return json;
}

bool isRolloutEligible(const ReleaseIndexItem &item)
{
    // With a whole-number percentage this means 100: a release at 50 is offered to nobody here,
    // not to half of the users.
    return !item.rollout || item.rollout->percentage > 99;
}

} // namespace

ReleaseIndex ReleaseIndex::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("app-archive.json"));
    const UpdateJsonValue schemaVersion = reader.value(QStringLiteral("schemaVersion"));
    // Null is tested first so that a missing version gives the format error; toInteger would throw
    // a TypeError, as it still does for the text "3".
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
    if (reader.has(QStringLiteral("generatedAt")))
        index.generatedAt = ReleaseTextForms::parseInstant(reader.text(QStringLiteral("generatedAt")),
                                                           QStringLiteral("app-archive.json generatedAt"));
    if (reader.has(QStringLiteral("datedSignature")))
        index.datedSignature = ReleaseSignature::fromJson(reader.value(QStringLiteral("datedSignature")));
    if (reader.has(QStringLiteral("items"))) {
        // Kept in a local because toArray returns a reference into it, which the loop needs until
        // its end.
        const UpdateJsonValue items = reader.value(QStringLiteral("items"));
        for (const UpdateJsonValue &item : items.toArray(QStringLiteral("items")))
            index.items.push_back(ReleaseIndexItem::fromJson(item));
    }
    return index;
}

UpdateJsonValue ReleaseIndex::toJson() const
{
    UpdateJsonValue json = undatedJson(*this);
    if (generatedAt)
        json.insert(QStringLiteral("generatedAt"), ReleaseTextForms::instantText(*generatedAt));
    if (datedSignature)
        json.insert(QStringLiteral("datedSignature"), datedSignature->toJson());
    return json;
}

UpdateJsonValue ReleaseIndex::toCanonicalSignatureJson() const
{
    // Starts from the undated form, so adding generatedAt or datedSignature to an index leaves the
    // bytes under the older signature unchanged.
    UpdateJsonValue json = undatedJson(*this);
    if (signature)
        json.insert(QStringLiteral("signature"), signature->copyWith(QString()).toJson());
    return CanonicalJson::sortJsonValue(json);
}

QByteArray ReleaseIndex::canonicalSignatureBytes() const
{
    return CanonicalJson::encode(toCanonicalSignatureJson()).toUtf8();
}

// Starts from toJson, so the date is covered too. Both signature members are replaced by copies
// made with an empty text, as neither value may be part of the bytes.
QByteArray ReleaseIndex::datedSignatureBytes() const
{
    UpdateJsonValue json = toJson();
    if (signature)
        json.insert(QStringLiteral("signature"), signature->copyWith(QString()).toJson());
    if (datedSignature)
        json.insert(QStringLiteral("datedSignature"), datedSignature->copyWith(QString()).toJson());
    return CanonicalJson::encode(CanonicalJson::sortJsonValue(json)).toUtf8();
}

std::optional<ReleaseIndexItem> selectReleaseIndexItem(const DesktopVersionInfo &current,
                                                       const ReleaseIndex &index)
{
    // The choice is what a stable insertion sort by compareDesktopVersions
    // leaves last; that ordering need not be transitive, so no other sort may
    // stand in for it. Inserting an item leaves it last unless the item now
    // last ranks above it, so one pass that keeps the running last item gives
    // the same choice, with each version read once.
    const ReleaseIndexItem *chosen = nullptr;
    // Meaningful only while `chosen` is set; the two must change together.
    DesktopVersionInfo chosenVersion;
    for (const ReleaseIndexItem &item : index.items) {
        if (item.platform != QLatin1String("linux") || item.channel != QLatin1String("stable"))
            continue;
        if (!isRolloutEligible(item))
            continue;
        const DesktopVersionInfo version = item.versionInfo();
        // Zero skips an item too, which covers both an equal version and one that cannot be
        // compared because a semantic version is missing.
        if (compareDesktopVersions(version, current) <= 0)
            continue;
        // On a tie the later item wins. List order can matter: with 1.0.0+9, 2.0.0 and 3.0.0+5 in
        // this order, each replaces the one before and 3.0.0+5 is chosen, although by build number
        // 1.0.0+9 ranks above it.
        if (!chosen || compareDesktopVersions(chosenVersion, version) <= 0) {
            chosen = &item;
            chosenVersion = version;
        }
    }
    if (!chosen)
        return std::nullopt;
    return *chosen;
}
