#pragma once

#include "call/media_device_source.h"
#include "call/media_settings_event.h"
#include "call/media_settings_state.h"
#include "core/preference_store.h"
#include "core/state_holder.h"

#include <QVariantMap>

#include <memory>

// The one process-wide holder of the camera and microphone choices, kept in the
// preference store and checked against the attached devices at every load. It
// lists devices through its MediaDeviceSource and never follows device changes
// by itself (the media settings page does).
//
// Both handlers read, merge, store and publish without suspending: an update
// always merges into the state the previous event left, so updates sent back
// to back each keep what the others changed.
class MediaSettingsBloc : public StateHolder<MediaSettingsState, MediaSettingsEvent> {
    Q_OBJECT
    Q_PROPERTY(bool enableVideo READ enableVideo NOTIFY stateChanged)
    Q_PROPERTY(bool enableAudio READ enableAudio NOTIFY stateChanged)
    // {"deviceId", "label", "kind"}, or empty when none is chosen.
    Q_PROPERTY(QVariantMap videoDevice READ videoDevice NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap audioDevice READ audioDevice NOTIFY stateChanged)
    Q_PROPERTY(QString videoDimensions READ videoDimensions NOTIFY stateChanged)

public:
    // Starts loading the stored choices at once.
    explicit MediaSettingsBloc(std::shared_ptr<MediaDeviceSource> devices, QObject *parent = nullptr);

    bool enableVideo() const { return state().enableVideo; }
    bool enableAudio() const { return state().enableAudio; }
    QVariantMap videoDevice() const;
    QVariantMap audioDevice() const;
    QString videoDimensions() const { return state().videoDimensions; }

    MediaDeviceSource &deviceSource() const { return *m_devices; }

    Q_INVOKABLE void load() { add(LoadMediaSettings{}); }

private:
    QCoro::Task<> loadSettings(LoadMediaSettings event, Publisher publisher);
    QCoro::Task<> updateSettings(UpdateMediaSettings event, Publisher publisher);
    QList<MediaDevice> attachedDevices() const;

    std::shared_ptr<MediaDeviceSource> m_devices;
    PreferenceStore m_preferences;
};
