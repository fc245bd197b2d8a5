/*
 * Lists cameras, microphones and speakers from Qt Multimedia and emits devicesChanged when the
 * list changes. Changes arrive on two paths: Qt's own signals lead to announce(), and a timer
 * leads to compare(), which catches what Qt does not signal. Both paths write m_last, so a change
 * announced by one is not found again by the other. The timer starts with the first receiver of
 * devicesChanged and stops at a tick that finds none.
 */
#include "call/qt_media_device_source.h"

#include "call/qt_camera_track.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMetaMethod>

namespace {

MediaDevice audioDevice(const QAudioDevice &device, const QString &kind)
{
    return {QString::fromUtf8(device.id()), device.description(), kind};
}

} // namespace

QtMediaDeviceSource::QtMediaDeviceSource(QObject *parent)
    : MediaDeviceSource(parent)
{
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &QtMediaDeviceSource::announce);
    connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &QtMediaDeviceSource::announce);
    connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &QtMediaDeviceSource::announce);
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &QtMediaDeviceSource::compare);
}

void QtMediaDeviceSource::connectNotify(const QMetaMethod &signal)
{
    // A running timer means a baseline is already kept; taking it anew for a second receiver would
    // hide a change since the last tick.
    if (signal != QMetaMethod::fromSignal(&MediaDeviceSource::devicesChanged) || m_poll.isActive())
        return;
    try {
        m_last = devices();
    } catch (...) {
        // With an empty baseline, the first list that can be read counts as a change, unless it is
        // empty too.
        m_last.clear();
    }
    m_poll.start();
}

void QtMediaDeviceSource::compare()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&MediaDeviceSource::devicesChanged))) {
        m_poll.stop();
        return;
    }
    QList<MediaDevice> now;
    try {
        now = devices();
    } catch (...) {
        // A failed listing leaves m_last alone, so the next tick compares with the last good list.
        return;
    }
    if (now == m_last)
        return;
    m_last = now;
    emit devicesChanged(now);
}

QList<MediaDevice> QtMediaDeviceSource::devices() const
{
    QList<MediaDevice> devices;
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        devices.append({QString::fromUtf8(camera.id()), camera.description(), MediaDevice::videoInput});
    for (const QAudioDevice &microphone : QMediaDevices::audioInputs())
        devices.append(audioDevice(microphone, MediaDevice::audioInput));
    for (const QAudioDevice &speaker : QMediaDevices::audioOutputs())
        devices.append(audioDevice(speaker, MediaDevice::audioOutput));
    return devices;
}

std::unique_ptr<CameraTrack> QtMediaDeviceSource::createCameraTrack(const QString &deviceId,
                                                                    const CameraCaptureOptions &options)
{
    return std::make_unique<QtCameraTrack>(deviceId, options);
}

void QtMediaDeviceSource::announce()
{
    m_last = devices();
    emit devicesChanged(m_last);
}
