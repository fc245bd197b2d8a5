/*
 * Lets call code list, plug in and open cameras with no hardware present. The source builds its
 * device list on each request and hands out camera tracks, which report to counters shared with
 * the source. A track paints when it starts or when it receives a sink, whichever comes second.
 */
#pragma once

#include "call/media_device_source.h"

#include <QList>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <functional>
#include <memory>

// A device source for machines without cameras: the cameras are a list the
// test sets (plugging one in announces the new list), and a camera track
// paints one grey frame into its sink when it starts. The other devices come
// from `others` (for instance the real source's microphones), none without it.
class FakeMediaDeviceSource : public MediaDeviceSource {
public:
    // created grows with each track made, started or not. running goes up and down with start()
    // and stop(), and startedOn keeps each start in order, repeats included.
    struct Counters {
        int created = 0;
        int running = 0;
        QStringList startedOn;
    };

    QList<MediaDevice> cameras;
    std::function<QList<MediaDevice>()> others;
    // Makes devices() throw. plugCamera() and announce() call it too, so they throw as well and
    // emit nothing.
    bool failing = false;
    // Shared with the tracks, so a track that outlives the source can still count its stop.
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();

    QList<MediaDevice> devices() const override
    {
        if (failing)
            throw std::runtime_error("no device list");
        QList<MediaDevice> all = cameras;
        if (others) {
            for (const MediaDevice &device : others()) {
                // Cameras from others are dropped, so the list set by the test is the only origin
                // of video inputs.
                if (device.kind != MediaDevice::videoInput)
                    all.append(device);
            }
        }
        return all;
    }

    std::unique_ptr<CameraTrack> createCameraTrack(const QString &deviceId,
                                                   const CameraCaptureOptions &) override
    {
        // The device id is not checked against cameras; a track can be made for one that is not
        // listed.
        ++counters->created;
        return std::make_unique<Track>(deviceId, counters);
    }

    void plugCamera(const MediaDevice &camera)
    {
        cameras.append(camera);
        emit devicesChanged(devices());
    }

    void announce() { emit devicesChanged(devices()); }

private:
    class Track : public CameraTrack {
    public:
        Track(QString deviceId, std::shared_ptr<Counters> counters)
            : m_deviceId(std::move(deviceId))
            , m_counters(std::move(counters))
        {
        }
        // Destroying a running track counts as stopping it, so running returns to zero without an
        // explicit stop().
        ~Track() override { stop(); }

        QString deviceId() const override { return m_deviceId; }
        bool isActive() const override { return m_active; }
        void start() override
        {
            if (m_active)
                return;
            m_active = true;
            ++m_counters->running;
            m_counters->startedOn.append(m_deviceId);
            paint();
            emit activeChanged(true);
        }
        void stop() override
        {
            if (!m_active)
                return;
            m_active = false;
            --m_counters->running;
            emit activeChanged(false);
        }
        void setVideoSink(QObject *sink) override
        {
            // An object that is not a QVideoSink becomes null here, and paint() then does nothing.
            m_sink = qobject_cast<QVideoSink *>(sink);
            paint();
        }

    private:
        void paint()
        {
            if (!m_active || !m_sink)
                return;
            QVideoFrame frame(QVideoFrameFormat(QSize(320, 180), QVideoFrameFormat::Format_BGRA8888));
            if (!frame.map(QVideoFrame::WriteOnly))
                return;
            // Fills all mapped bytes, including alpha and any row padding: at least 320 x 180 x 4
            // = 230,400 bytes. The bytes are reachable only while mapped, hence the unmap before
            // the frame is handed over.
            std::fill_n(frame.bits(0), frame.mappedBytes(0), uchar(0x80));
            frame.unmap();
            m_sink->setVideoFrame(frame);
        }

        QString m_deviceId;
        std::shared_ptr<Counters> m_counters;
        // Turns null when the sink is destroyed, so a later paint() does not touch a dead object.
        QPointer<QVideoSink> m_sink;
        bool m_active = false;
    };
};
