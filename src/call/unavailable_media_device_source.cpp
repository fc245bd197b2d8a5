/*
 * Answers both listing devices and opening a camera with a StateError that carries the reason
 * given at construction, so callers must be ready for a throw rather than an empty list or a null
 * track.
 */
#include "call/unavailable_media_device_source.h"

#include "core/failures.h"

UnavailableMediaDeviceSource::UnavailableMediaDeviceSource(QString reason, QObject *parent)
    : MediaDeviceSource(parent)
    , m_reason(std::move(reason))
{
}

QList<MediaDevice> UnavailableMediaDeviceSource::devices() const
{
    throw StateError(QStringLiteral("the media device module could not be loaded: ") + m_reason);
}

std::unique_ptr<CameraTrack> UnavailableMediaDeviceSource::createCameraTrack(const QString &deviceId,
                                                                             const CameraCaptureOptions &)
{
    // One arg() call fills both places at once, so a "%2" inside the device id stays as it is.
    throw StateError(QStringLiteral("no camera %1: the media device module could not be loaded: %2")
                         .arg(deviceId, m_reason));
}
