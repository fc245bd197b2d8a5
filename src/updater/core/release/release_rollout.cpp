/*
 * Reads and writes the rollout block, refusing a percentage outside 0 to 100 or a blank salt, so
 * code that receives a parsed rollout needs no range check.
 */
#include "updater/core/release/release_rollout.h"

#include "updater/core/errors/update_format_error.h"

ReleaseRollout ReleaseRollout::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonValue percentage = json.member(QStringLiteral("percentage"));
    // The type test comes first, so the range tests see only integers; 0 and 100 pass, -1 and 101
    // fail.
    if (!percentage.isInteger() || percentage.toInteger({}) < 0 || percentage.toInteger({}) > 100)
        throw UpdateFormatError(
            QStringLiteral("Release rollout percentage must be an integer from 0 to 100."));
    const UpdateJsonValue salt = json.member(QStringLiteral("salt"));
    // Trimming serves the emptiness test alone; the salt is stored and written with its
    // surrounding spaces.
    if (!salt.isText() || salt.toText({}).trimmed().isEmpty())
        throw UpdateFormatError(QStringLiteral("Release rollout salt must be a non-empty string."));
    return {percentage.toInteger({}), salt.toText({})};
}

UpdateJsonValue ReleaseRollout::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("percentage"), percentage);
    json.insert(QStringLiteral("salt"), salt);
    return json;
}
