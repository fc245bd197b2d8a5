/*
 * Parses the JSON of one track publication into a snapshot. fromJson() reads each key through
 * StrictJson and maps the kind and source names to enums with the two helpers. It fills a local
 * object and returns it at the end, so a throw leaves the caller without a half-filled snapshot.
 */
#include "call/track_publication_snapshot.h"

#include "core/failures.h"
#include "core/strict_json.h"

namespace {

TrackSource sourceNamed(const QString &name)
{
    if (name == QLatin1String("camera"))
        return TrackSource::camera;
    if (name == QLatin1String("microphone"))
        return TrackSource::microphone;
    if (name == QLatin1String("screen_share"))
        return TrackSource::screenShare;
    if (name == QLatin1String("screen_share_audio"))
        return TrackSource::screenShareAudio;
    // An unfamiliar source is kept as unknown, so a new source name does not make the whole
    // publication fail.
    return TrackSource::unknown;
}

TrackKind kindNamed(const QString &name)
{
    if (name == QLatin1String("audio"))
        return TrackKind::audio;
    if (name == QLatin1String("video"))
        return TrackKind::video;
    // TrackKind has no value for an unfamiliar kind, so the publication fails instead of passing
    // as audio or video.
    throw TypeError(QStringLiteral("unknown track kind: %1").arg(name));
}

} // namespace

TrackPublicationSnapshot TrackPublicationSnapshot::fromJson(const QJsonObject &object)
{
    TrackPublicationSnapshot publication;
    publication.sid = StrictJson::requireString(object, QStringLiteral("sid"));
    publication.kind = kindNamed(StrictJson::requireString(object, QStringLiteral("kind")));
    publication.source = sourceNamed(StrictJson::requireString(object, QStringLiteral("source")));
    publication.muted = StrictJson::requireBool(object, QStringLiteral("muted"));
    publication.hasTrack = StrictJson::requireBool(object, QStringLiteral("hasTrack"));
    publication.allowed = StrictJson::requireBool(object, QStringLiteral("allowed"));
    publication.encrypted = StrictJson::requireBool(object, QStringLiteral("encrypted"));
    return publication;
}
