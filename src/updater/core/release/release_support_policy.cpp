/*
 * Reads, writes and evaluates the rule that retires old versions. Reading parses the instant but
 * keeps the minimum version as text, which is parsed only when a version is compared with it, so a
 * malformed minimum surfaces in that comparison and not on loading.
 */
#include "updater/core/release/release_support_policy.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/release/release_text_forms.h"

namespace {

// Returns the text untrimmed: the caller trims the minimum but hands the instant to its parser as
// it stands.
QString requiredText(const UpdateJsonValue &value, const QString &message)
{
    if (!value.isText() || value.toText({}).trimmed().isEmpty())
        throw UpdateFormatError(message);
    return value.toText({});
}

} // namespace

ReleaseSupportPolicy ReleaseSupportPolicy::fromJson(const UpdateJsonValue &json)
{
    const QString minimum =
        requiredText(json.member(QStringLiteral("minimumSupportedVersion")),
                     QStringLiteral("supportPolicy.minimumSupportedVersion must be a non-empty string."));
    const QString enforced =
        requiredText(json.member(QStringLiteral("enforcedAfter")),
                     QStringLiteral("supportPolicy.enforcedAfter must be a non-empty ISO-8601 string."));
    return {minimum.trimmed(),
            ReleaseTextForms::parseInstant(enforced, QStringLiteral("supportPolicy.enforcedAfter"))};
}

UpdateJsonValue ReleaseSupportPolicy::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("minimumSupportedVersion"), minimumSupportedVersion);
    // Written in UTC whatever offset was read: 12:00 at +02:00 becomes 10:00 with "Z".
    json.insert(QStringLiteral("enforcedAfter"), ReleaseTextForms::instantText(enforcedAfter));
    return json;
}

// The minimum itself is still supported: with a minimum of 2.0.0, version 1.9.0 gives true and
// 2.0.0 gives false.
bool ReleaseSupportPolicy::appliesTo(const DesktopVersionInfo &version) const
{
    return compareDesktopVersions(version, DesktopVersionInfo::fromParts(minimumSupportedVersion)) < 0;
}

// Enforcement includes the instant itself. The minimum is parsed before the time is looked at, so
// a malformed one fails even ahead of that instant.
bool ReleaseSupportPolicy::isEnforced(const DesktopVersionInfo &version, const Moment &now) const
{
    return appliesTo(version) && !now.isBefore(enforcedAfter);
}
