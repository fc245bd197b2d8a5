#pragma once

#include "room/media_device_source.h"

#include <QMediaDevices>

// The devices Qt Multimedia sees: cameras through GStreamer (V4L2),
// microphones and speakers through PulseAudio or PipeWire.
class QtMediaDeviceSource : public MediaDeviceSource {
    Q_OBJECT

public:
    explicit QtMediaDeviceSource(QObject *parent = nullptr);

    QList<MediaDevice> devices() const override;
    std::unique_ptr<CameraTrack> createCameraTrack(const QString &deviceId,
                                                   const CameraCaptureOptions &options) override;

private:
    void announce();

    QMediaDevices m_devices;
};
