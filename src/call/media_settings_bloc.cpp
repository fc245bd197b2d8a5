/*
 * Merges the stored choices, the attached devices and incoming changes into the published
 * settings. A load reads the preferences, turns off the flag of a kind with no device attached and
 * looks the stored ids up in a new listing. An update lays the event's fields over the current
 * state, writes the result to the preferences and then publishes it. Listing failures end in
 * attachedDevices, so the load handler does not see them.
 */
#include "call/media_settings_bloc.h"

#include "call/media_settings_keys.h"
#include "call/room_log.h"
#include "core/debug_output.h"
#include "core/logger.h"

namespace {

std::optional<MediaDevice> deviceWithId(const QList<MediaDevice> &devices, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const MediaDevice &device : devices) {
        if (device.deviceId == *id)
            return device;
    }
    return std::nullopt;
}

QVariantMap deviceMap(const std::optional<MediaDevice> &device)
{
    return device ? device->toVariantMap() : QVariantMap();
}

} // namespace

MediaSettingsBloc::MediaSettingsBloc(std::shared_ptr<MediaDeviceSource> devices, QObject *parent)
    : StateHolder(MediaSettingsState{}, parent)
    , m_devices(std::move(devices))
{
    on(&MediaSettingsBloc::loadSettings);
    on(&MediaSettingsBloc::updateSettings);
    add(LoadMediaSettings{});
}

QVariantMap MediaSettingsBloc::videoDevice() const
{
    return deviceMap(state().videoDevice);
}

QVariantMap MediaSettingsBloc::audioDevice() const
{
    return deviceMap(state().audioDevice);
}

// Turns a failed listing into an empty list after writing the reason to the debug output, so a
// load then ends with both flags false instead of failing.
QList<MediaDevice> MediaSettingsBloc::attachedDevices() const
{
    try {
        return m_devices->devices();
    } catch (...) {
        DebugOutput::write(roomLog(), QStringLiteral("MediaSettingsBloc: the devices could not be listed: ") +
                                          describeError(std::current_exception()));
        return {};
    }
}

QCoro::Task<> MediaSettingsBloc::loadSettings(LoadMediaSettings, Publisher publisher)
{
    const QList<MediaDevice> devices = attachedDevices();
    const QList<MediaDevice> cameras = devicesOfKind(devices, MediaDevice::videoInput);
    const QList<MediaDevice> microphones = devicesOfKind(devices, MediaDevice::audioInput);
    // The corrected flags stay in the state only: plugging the device in again
    // brings the stored choice back.
    const bool video =
        m_preferences.boolValue(MediaSettingsKeys::enableVideo).value_or(false) && !cameras.isEmpty();
    // A key that was never stored counts as off; a stored true with no microphone attached gives
    // false here.
    const bool audio =
        m_preferences.boolValue(MediaSettingsKeys::enableAudio).value_or(false) && !microphones.isEmpty();
    const QString dimensions = m_preferences.stringValue(MediaSettingsKeys::videoDimensions)
                                   .value_or(MediaSettingsState::defaultVideoDimensions);
    // An id without an attached match arrives as nullopt, which copyWith reads as "keep", so a
    // reload leaves the device the state already had.
    publisher.publish(publisher.state().copyWith(
        video, audio, dimensions,
        deviceWithId(cameras, m_preferences.stringValue(MediaSettingsKeys::videoDeviceId)),
        deviceWithId(microphones, m_preferences.stringValue(MediaSettingsKeys::audioDeviceId))));
    co_return;
}

// Takes the event's devices as given, without a listing; a stored id is compared with the attached
// devices at the next load.
QCoro::Task<> MediaSettingsBloc::updateSettings(UpdateMediaSettings event, Publisher publisher)
{
    const MediaSettingsState &current = publisher.state();
    const bool video = event.enableVideo.value_or(current.enableVideo);
    const bool audio = event.enableAudio.value_or(current.enableAudio);
    const std::optional<MediaDevice> camera = event.videoDevice ? event.videoDevice : current.videoDevice;
    const std::optional<MediaDevice> microphone = event.audioDevice ? event.audioDevice : current.audioDevice;
    const QString dimensions = current.videoDimensions;

    m_preferences.setBool(MediaSettingsKeys::enableVideo, video);
    m_preferences.setBool(MediaSettingsKeys::enableAudio, audio);
    // With no camera in the event or the state, the stored id stays untouched.
    if (camera)
        m_preferences.setString(MediaSettingsKeys::videoDeviceId, camera->deviceId);
    if (microphone)
        m_preferences.setString(MediaSettingsKeys::audioDeviceId, microphone->deviceId);
    m_preferences.setString(MediaSettingsKeys::videoDimensions, dimensions);
    publisher.publish(current.copyWith(video, audio, dimensions, camera, microphone));
    co_return;
}
