#pragma once

#include "call/camera_capture_options.h"
#include "call/camera_track.h"
#include "call/media_device.h"

#include <QList>
#include <QObject>

#include <memory>

// Where the client learns which cameras, microphones and speakers are attached
// and opens a camera. Listing never starts the room's browser engine, so an
// idle client lists devices without it. Used on the UI thread only.
class MediaDeviceSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The attached devices, cameras first, then microphones and speakers; may
    // throw when the platform cannot list them.
    virtual QList<MediaDevice> devices() const = 0;
    // A track on the camera with that identifier, not started yet.
    virtual std::unique_ptr<CameraTrack> createCameraTrack(const QString &deviceId,
                                                           const CameraCaptureOptions &options) = 0;

signals:
    // A device was plugged in or removed: the new list.
    void devicesChanged(const QList<MediaDevice> &devices);
};
