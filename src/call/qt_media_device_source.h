#pragma once

#include "call/media_device_source.h"

#include <QMediaDevices>
#include <QTimer>

// The devices Qt Multimedia sees: cameras through GStreamer (V4L2),
// microphones and speakers through PulseAudio or PipeWire.
//
// Qt 6.4's PulseAudio backend tells of removed microphones and speakers but
// not of added ones, although its list has them: while devicesChanged has a
// receiver, the list is also compared with the last one every second.
class QtMediaDeviceSource : public MediaDeviceSource {
    Q_OBJECT

public:
    explicit QtMediaDeviceSource(QObject *parent = nullptr);

    QList<MediaDevice> devices() const override;
    std::unique_ptr<CameraTrack> createCameraTrack(const QString &deviceId,
                                                   const CameraCaptureOptions &options) override;

    static constexpr int pollIntervalMs = 1000;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void announce();
    void compare();

    QMediaDevices m_devices;
    QTimer m_poll;
    QList<MediaDevice> m_last;
};
