/*
 * Turns one entry of the release index into a checked item and back, and supplies the version that
 * selection compares. Reading trims and checks the identity texts and hands the optional blocks to
 * their own parsers, so an item that comes out of it has a non-empty version, platform and
 * channel. Writing leaves absent optional parts out instead of storing nulls, which matters
 * because the index signature is computed over this output.
 */
#include "updater/core/release/release_index_item.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/update_json_object_reader.h"
#include "updater/core/release/release_text_forms.h"

ReleaseIndexItem ReleaseIndexItem::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("items[]"));
    if (!reader.has(QStringLiteral("release")))
        throw UpdateFormatError(QStringLiteral("Release index schema v3 items must include release."));
    ReleaseIndexItem item;
    item.version = reader.text(QStringLiteral("version")).trimmed();
    item.platform = reader.text(QStringLiteral("platform")).trimmed();
    item.channel = reader.text(QStringLiteral("channel"), QStringLiteral("stable")).trimmed();
    // Tested after trimming, so a text of spaces only is refused like an empty one.
    if (item.version.isEmpty() || item.platform.isEmpty() || item.channel.isEmpty())
        throw UpdateFormatError(QStringLiteral("Release index identity fields must be non-empty strings."));
    item.buildNumber = reader.optionalInteger(QStringLiteral("buildNumber"));
    // "shortVersion" is a fallback key; toJson writes the number under "buildNumber" whichever key
    // supplied it.
    if (!item.buildNumber)
        item.buildNumber = reader.optionalInteger(QStringLiteral("shortVersion"));
    item.mandatory = reader.boolean(QStringLiteral("mandatory"), false);
    // An empty text passes and gives an empty URL; only a malformed one fails.
    item.release = ReleaseTextForms::parseUrl(reader.value(QStringLiteral("release")).textForm());
    if (reader.has(QStringLiteral("freshInstall"))) {
        const UpdateJsonValue freshInstall = reader.value(QStringLiteral("freshInstall"));
        if (!freshInstall.isObject())
            throw UpdateFormatError(QStringLiteral("Release index freshInstall must be an object."));
        item.freshInstall = ReleaseFreshInstall::fromJson(freshInstall);
    }
    if (reader.has(QStringLiteral("rollout"))) {
        const UpdateJsonValue rollout = reader.value(QStringLiteral("rollout"));
        if (!rollout.isObject())
            throw UpdateFormatError(QStringLiteral("Release index rollout must be an object."));
        item.rollout = ReleaseRollout::fromJson(rollout);
    }
    return item;
}

UpdateJsonValue ReleaseIndexItem::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("version"), version);
    if (buildNumber)
        json.insert(QStringLiteral("buildNumber"), *buildNumber);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("channel"), channel);
    json.insert(QStringLiteral("mandatory"), mandatory);
    if (freshInstall)
        json.insert(QStringLiteral("freshInstall"), freshInstall->toJson());
    json.insert(QStringLiteral("release"), ReleaseTextForms::urlText(release));
    if (rollout)
        json.insert(QStringLiteral("rollout"), rollout->toJson());
    return json;
}

DesktopVersionInfo ReleaseIndexItem::versionInfo() const
{
    // A build number of 0 or below is ignored for ordering, though toJson still writes it: 1.4.0
    // with 7 is built from "1.4.0" and "7", 1.4.0 with 0 from "1.4.0" alone.
    const bool counted = buildNumber && *buildNumber >= 1;
    return DesktopVersionInfo::fromParts(
        version, counted ? std::optional<QString>(QString::number(*buildNumber)) : std::nullopt);
}
