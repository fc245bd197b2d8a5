/*
 * Builds a participant from JSON and answers questions about its publications. fromJson reads the
 * keys through StrictJson and hands each array element to TrackPublicationSnapshot; an error
 * thrown on the way leaves the caller without a half-filled participant. The queries scan the
 * publication list anew at each call.
 */
#include "call/participant_snapshot.h"

#include "core/strict_json.h"

#include <algorithm>

namespace {

ConnectionQuality qualityNamed(const QString &name)
{
    if (name == QLatin1String("lost"))
        return ConnectionQuality::lost;
    if (name == QLatin1String("poor"))
        return ConnectionQuality::poor;
    if (name == QLatin1String("good"))
        return ConnectionQuality::good;
    if (name == QLatin1String("excellent"))
        return ConnectionQuality::excellent;
    // Takes the empty text of an absent quality as well as names not listed above.
    return ConnectionQuality::unknown;
}

} // namespace

std::optional<TrackPublicationSnapshot> ParticipantSnapshot::publication(TrackKind kind,
                                                                         TrackSource source) const
{
    for (const TrackPublicationSnapshot &candidate : publications) {
        if (candidate.kind == kind && candidate.source == source)
            return candidate;
    }
    return std::nullopt;
}

// Looks at the kind alone, so a screen share counts as much as a camera when rankKey asks.
bool ParticipantSnapshot::hasVideoPublication() const
{
    return std::any_of(
        publications.cbegin(), publications.cend(),
        [](const TrackPublicationSnapshot &candidate) { return candidate.kind == TrackKind::video; });
}

// A single unencrypted publication, whatever its kind, makes the whole participant count as
// unencrypted.
bool ParticipantSnapshot::encrypted() const
{
    return std::all_of(publications.cbegin(), publications.cend(),
                       [](const TrackPublicationSnapshot &candidate) { return candidate.encrypted; });
}

ParticipantSnapshot ParticipantSnapshot::fromJson(const QJsonObject &object)
{
    ParticipantSnapshot participant;
    participant.sid = StrictJson::requireString(object, QStringLiteral("sid"));
    participant.identity = StrictJson::requireString(object, QStringLiteral("identity"));
    participant.name = StrictJson::optionalString(object, QStringLiteral("name")).value_or(QString());
    participant.local = StrictJson::requireBool(object, QStringLiteral("local"));
    participant.speaking = StrictJson::requireBool(object, QStringLiteral("speaking"));
    participant.audioLevel = StrictJson::requireNumber(object, QStringLiteral("audioLevel"));
    // Both times stay empty when absent; rankKey later puts 0 for a missing last speech and nowMs
    // for a missing join time.
    participant.lastSpokeAt = StrictJson::optionalInt(object, QStringLiteral("lastSpokeAt"));
    participant.joinedAt = StrictJson::optionalInt(object, QStringLiteral("joinedAt"));
    participant.connectionQuality = qualityNamed(
        StrictJson::optionalString(object, QStringLiteral("connectionQuality")).value_or(QString()));
    const QJsonArray publications = StrictJson::requireArray(object, QStringLiteral("publications"));
    // An error thrown for one element ends the whole parse, as nothing here catches it.
    for (const QJsonValue &value : publications)
        participant.publications << TrackPublicationSnapshot::fromJson(
            StrictJson::toObject(value, QStringLiteral("publication")));
    return participant;
}
