#pragma once

#include "call/camera_track.h"
#include "call/media_device.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class MediaDeviceSource;
class MediaSettingsBloc;

// The camera and microphone page's logic: the attached cameras and microphones
// (followed while the page exists), the choices shown, and one camera preview
// that runs only while the holder's camera switch is on. Every choice goes to
// the media settings holder; the page stores nothing itself. Deleting the view
// stops the preview.
class MediaSettingsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each {"deviceId", "label", "kind"}, in the source's order.
    Q_PROPERTY(QVariantList cameras READ cameras NOTIFY devicesChanged)
    Q_PROPERTY(QVariantList microphones READ microphones NOTIFY devicesChanged)
    Q_PROPERTY(bool hasCamera READ hasCamera NOTIFY devicesChanged)
    Q_PROPERTY(bool hasMicrophone READ hasMicrophone NOTIFY devicesChanged)
    // The device source could not list anything (its module did not load, the
    // platform refused): no device is known, rather than none attached.
    Q_PROPERTY(bool devicesUnavailable READ devicesUnavailable NOTIFY devicesChanged)
    // Positions in the lists above; -1 when none is selected.
    Q_PROPERTY(int selectedCamera READ selectedCamera NOTIFY selectionChanged)
    Q_PROPERTY(int selectedMicrophone READ selectedMicrophone NOTIFY selectionChanged)
    // The holder's switches.
    Q_PROPERTY(bool enableVideo READ enableVideo NOTIFY settingsChanged)
    Q_PROPERTY(bool enableAudio READ enableAudio NOTIFY settingsChanged)
    // Whether a preview track exists (started, or starting).
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewChanged)
    // Where the preview's frames go: a VideoOutput's videoSink.
    Q_PROPERTY(QObject *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    // Whether the page shows: a page covered by another runs no preview, and
    // starts it again once it shows.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // The locator's media settings holder and its device source.
    explicit MediaSettingsView(QObject *parent = nullptr);
    MediaSettingsView(MediaSettingsBloc &settings, MediaDeviceSource &devices, QObject *parent = nullptr);
    ~MediaSettingsView() override;

    QVariantList cameras() const;
    QVariantList microphones() const;
    bool hasCamera() const { return !m_cameras.isEmpty(); }
    bool hasMicrophone() const { return !m_microphones.isEmpty(); }
    bool devicesUnavailable() const { return m_devicesUnavailable; }
    int selectedCamera() const { return m_selectedCamera; }
    int selectedMicrophone() const { return m_selectedMicrophone; }
    bool enableVideo() const;
    bool enableAudio() const;
    bool previewing() const { return m_preview != nullptr; }
    QObject *videoSink() const { return m_sink; }
    void setVideoSink(QObject *sink);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The camera the preview runs on, empty without a preview.
    QString previewDeviceId() const;

    Q_INVOKABLE void setVideoEnabled(bool enabled);
    Q_INVOKABLE void setAudioEnabled(bool enabled);
    Q_INVOKABLE void chooseCamera(int index);
    Q_INVOKABLE void chooseMicrophone(int index);

signals:
    void shownChanged();
    void devicesChanged();
    void selectionChanged();
    void settingsChanged();
    void previewChanged();
    void videoSinkChanged();

private:
    void loadDevices(const QList<MediaDevice> &devices);
    void followSettings();
    void select(const std::optional<MediaDevice> &camera, const std::optional<MediaDevice> &microphone);
    void refreshPreview();
    void stopPreview();

    QPointer<MediaSettingsBloc> m_settings;
    QPointer<MediaDeviceSource> m_devices;
    QList<MediaDevice> m_cameras;
    QList<MediaDevice> m_microphones;
    bool m_devicesUnavailable = false;
    int m_selectedCamera = -1;
    int m_selectedMicrophone = -1;
    std::unique_ptr<CameraTrack> m_preview;
    bool m_previewFailed = false;
    QPointer<QObject> m_sink;
    bool m_shown = true;
};
