#pragma once

#include "call/camera_capture_options.h"
#include "call/camera_track.h"

#include <QCamera>
#include <QMediaCaptureSession>

#include <memory>

// A camera opened through Qt Multimedia in the format nearest the wanted size
// and frame rate, with automatic focus and exposure where the camera has them.
class QtCameraTrack : public CameraTrack {
    Q_OBJECT

public:
    QtCameraTrack(QString deviceId, CameraCaptureOptions options, QObject *parent = nullptr);
    ~QtCameraTrack() override;

    QString deviceId() const override { return m_deviceId; }
    bool isActive() const override;
    void start() override;
    void stop() override;
    void setVideoSink(QObject *sink) override;

private:
    void open();

    QString m_deviceId;
    CameraCaptureOptions m_options;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
};
