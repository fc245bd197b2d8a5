/*
 * Drives one Qt camera, which is looked up by its id at the first start rather than at
 * construction. Opening it picks a format, turns on the supported automatic modes, wires the
 * signals and joins it to the capture session. stop keeps the camera object, so a later start
 * reuses it without opening it again.
 */
#include "call/qt_camera_track.h"

#include "call/camera_format_choice.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoSink>

namespace {

std::optional<QCameraDevice> cameraWithId(const QString &deviceId)
{
    for (const QCameraDevice &camera : QMediaDevices::videoInputs()) {
        // Qt gives the id as bytes, so it is decoded as UTF-8 before the comparison with the text
        // id.
        if (QString::fromUtf8(camera.id()) == deviceId)
            return camera;
    }
    return std::nullopt;
}

std::optional<QCameraFormat> nearestFormat(const QCameraDevice &camera, const CameraCaptureOptions &options)
{
    const QList<QCameraFormat> formats = camera.videoFormats();
    QList<CameraFormatOffer> offers;
    for (const QCameraFormat &format : formats)
        offers.append({format.resolution(), format.minFrameRate(), format.maxFrameRate()});
    // The index counts in offers, which the loop fills one for one from formats; skipping a format
    // there would make it point at the wrong entry.
    const auto index =
        nearestCameraFormat(offers, QSize(options.width, options.height), float(options.frameRate));
    if (!index)
        return std::nullopt;
    return formats.at(*index);
}

} // namespace

QtCameraTrack::QtCameraTrack(QString deviceId, CameraCaptureOptions options, QObject *parent)
    : CameraTrack(parent)
    , m_deviceId(std::move(deviceId))
    , m_options(options)
{
}

QtCameraTrack::~QtCameraTrack()
{
    stop();
}

bool QtCameraTrack::isActive() const
{
    return m_camera && m_camera->isActive();
}

void QtCameraTrack::start()
{
    if (!m_camera)
        open();
    // open leaves no camera when the device is missing, and has then already emitted the failure.
    if (m_camera)
        m_camera->start();
}

void QtCameraTrack::stop()
{
    if (m_camera)
        m_camera->stop();
}

void QtCameraTrack::setVideoSink(QObject *sink)
{
    m_session.setVideoSink(qobject_cast<QVideoSink *>(sink));
}

void QtCameraTrack::open()
{
    const auto device = cameraWithId(m_deviceId);
    if (!device) {
        // m_camera stays null on this path, so the next start looks for the device again.
        emit failed(QStringLiteral("The camera is not attached: ") + m_deviceId);
        return;
    }
    m_camera = std::make_unique<QCamera>(*device);
    if (const auto format = nearestFormat(*device, m_options))
        m_camera->setCameraFormat(*format);
    if (m_options.autoFocus && m_camera->isFocusModeSupported(QCamera::FocusModeAuto))
        m_camera->setFocusMode(QCamera::FocusModeAuto);
    if (m_options.autoExposure && m_camera->isExposureModeSupported(QCamera::ExposureAuto))
        m_camera->setExposureMode(QCamera::ExposureAuto);
    // Connected before start activates the camera, so that the first activation and early errors
    // are reported too.
    connect(m_camera.get(), &QCamera::activeChanged, this, &CameraTrack::activeChanged);
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &message) { emit failed(message); });
    m_session.setCamera(m_camera.get());
}
