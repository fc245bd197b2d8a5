#pragma once

#include "call/media_device_source.h"

// The device source of a client whose media device module could not be
// loaded: listing fails with the reason, so the pages show no device.
class UnavailableMediaDeviceSource : public MediaDeviceSource {
    Q_OBJECT

public:
    explicit UnavailableMediaDeviceSource(QString reason, QObject *parent = nullptr);

    QList<MediaDevice> devices() const override;
    // Never reached through the pages, which open only listed cameras.
    std::unique_ptr<CameraTrack> createCameraTrack(const QString &deviceId,
                                                   const CameraCaptureOptions &options) override;

private:
    QString m_reason;
};
