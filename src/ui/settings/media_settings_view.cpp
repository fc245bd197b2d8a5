/*
 * Keeps the device lists, the shown selection and the camera preview in step with the settings
 * holder and the device source. User choices are only posted to the holder; its stateChanged
 * signal leads back through followSettings() to select() and refreshPreview(). Device changes go
 * through loadDevices(), which also corrects the holder's switches and devices to fit what is
 * attached. Both paths end in refreshPreview(), the one place that creates a track.
 */
#include "ui/settings/media_settings_view.h"

#include "call/media_device_source.h"
#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "core/preference_store.h"
#include "shell/service_locator.h"

namespace {

// Like the three builders below, this fills one field and leaves the rest at their defaults, so an
// update carries a single change.
UpdateMediaSettings videoSwitch(bool enabled)
{
    UpdateMediaSettings update;
    update.enableVideo = enabled;
    return update;
}

UpdateMediaSettings audioSwitch(bool enabled)
{
    UpdateMediaSettings update;
    update.enableAudio = enabled;
    return update;
}

UpdateMediaSettings cameraChoice(MediaDevice camera)
{
    UpdateMediaSettings update;
    update.videoDevice = std::move(camera);
    return update;
}

UpdateMediaSettings microphoneChoice(MediaDevice microphone)
{
    UpdateMediaSettings update;
    update.audioDevice = std::move(microphone);
    return update;
}

QVariantList deviceMaps(const QList<MediaDevice> &devices)
{
    QVariantList maps;
    for (const MediaDevice &device : devices)
        maps.append(device.toVariantMap());
    return maps;
}

// Devices are matched by deviceId alone, so a changed label does not lose the selection. Gives -1
// for no device and for one that is not in the list.
int positionOf(const QList<MediaDevice> &devices, const std::optional<MediaDevice> &device)
{
    if (!device)
        return -1;
    for (qsizetype index = 0; index < devices.size(); ++index) {
        if (devices.at(index).deviceId == device->deviceId)
            return int(index);
    }
    return -1;
}

// The stored identifier, else the holder's device; the first device when
// neither is attached. None without devices.
std::optional<MediaDevice> chosenDevice(const QList<MediaDevice> &devices,
                                        const std::optional<QString> &storedId,
                                        const std::optional<MediaDevice> &current)
{
    if (devices.isEmpty())
        return std::nullopt;
    const std::optional<QString> wanted =
        storedId ? storedId : (current ? std::optional(current->deviceId) : std::nullopt);
    for (const MediaDevice &device : devices) {
        if (wanted && device.deviceId == *wanted)
            return device;
    }
    return devices.first();
}

// Two missing devices do not count as the same; a match needs both sides.
bool sameDevice(const std::optional<MediaDevice> &left, const std::optional<MediaDevice> &right)
{
    return left && right && left->deviceId == right->deviceId;
}

} // namespace

MediaSettingsView::MediaSettingsView(QObject *parent)
    : MediaSettingsView(ServiceLocator::instance().get<MediaSettingsBloc>(),
                        ServiceLocator::instance().get<MediaSettingsBloc>().deviceSource(), parent)
{
}

MediaSettingsView::MediaSettingsView(MediaSettingsBloc &settings, MediaDeviceSource &devices, QObject *parent)
    : QObject(parent)
    , m_settings(&settings)
    , m_devices(&devices)
{
    // Connected before the first listing, so that changes caused by loadDevices() below reach
    // followSettings().
    connect(m_settings, &MediaSettingsBloc::stateChanged, this, &MediaSettingsView::followSettings);
    connect(m_devices, &MediaDeviceSource::devicesChanged, this, [this](const QList<MediaDevice> &devices) {
        // A later report from the source shows that it can list devices after all.
        m_devicesUnavailable = false;
        loadDevices(devices);
    });
    QList<MediaDevice> attached;
    try {
        attached = m_devices->devices();
    } catch (...) {
        // A failed listing shows no devices: both switches stay off.
        m_devicesUnavailable = true;
    }
    loadDevices(attached);
}

MediaSettingsView::~MediaSettingsView()
{
    // Ends the track before the members declared after it are destroyed, among them the
    // m_previewFailed flag that its failed signal writes.
    m_preview.reset();
}

QVariantList MediaSettingsView::cameras() const
{
    return deviceMaps(m_cameras);
}

QVariantList MediaSettingsView::microphones() const
{
    return deviceMaps(m_microphones);
}

bool MediaSettingsView::enableVideo() const
{
    return m_settings && m_settings->state().enableVideo;
}

bool MediaSettingsView::enableAudio() const
{
    return m_settings && m_settings->state().enableAudio;
}

QString MediaSettingsView::previewDeviceId() const
{
    return m_preview ? m_preview->deviceId() : QString();
}

void MediaSettingsView::setVideoSink(QObject *sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    // A running track is redirected in place; one created later gets the sink in refreshPreview().
    if (m_preview)
        m_preview->setVideoSink(sink);
    emit videoSinkChanged();
}

void MediaSettingsView::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
    refreshPreview();
}

void MediaSettingsView::setVideoEnabled(bool enabled)
{
    // Turning on needs an attached camera, while turning off works without one. The switch shown
    // follows the holder's state, not this call.
    if (m_settings && (hasCamera() || !enabled))
        m_settings->add(videoSwitch(enabled));
}

void MediaSettingsView::setAudioEnabled(bool enabled)
{
    if (m_settings && (hasMicrophone() || !enabled))
        m_settings->add(audioSwitch(enabled));
}

void MediaSettingsView::chooseCamera(int index)
{
    // The index is checked against the current list, so -1 or a position left over from a longer
    // list is ignored.
    if (m_settings && index >= 0 && index < m_cameras.size())
        m_settings->add(cameraChoice(m_cameras.at(index)));
}

void MediaSettingsView::chooseMicrophone(int index)
{
    if (m_settings && index >= 0 && index < m_microphones.size())
        m_settings->add(microphoneChoice(m_microphones.at(index)));
}

void MediaSettingsView::loadDevices(const QList<MediaDevice> &devices)
{
    if (!m_settings)
        return;
    // The lists are replaced before anything is posted, since a state change leads to
    // followSettings(), which looks positions up in them.
    m_cameras = devicesOfKind(devices, MediaDevice::videoInput);
    m_microphones = devicesOfKind(devices, MediaDevice::audioInput);
    emit devicesChanged();

    // A copy, so the comparisons below use the holder's values from before the updates this pass
    // posts.
    const MediaSettingsState snapshot = m_settings->state();
    const PreferenceStore preferences;
    // The holder's load turns a switch off in its state only; the stored flag
    // is turned off here, so that the switch reads off until a device is chosen.
    if (m_cameras.isEmpty() &&
        (snapshot.enableVideo || preferences.boolValue(MediaSettingsKeys::enableVideo).value_or(false)))
        m_settings->add(videoSwitch(false));
    if (m_microphones.isEmpty() &&
        (snapshot.enableAudio || preferences.boolValue(MediaSettingsKeys::enableAudio).value_or(false)))
        m_settings->add(audioSwitch(false));

    const auto camera = chosenDevice(m_cameras, preferences.stringValue(MediaSettingsKeys::videoDeviceId),
                                     snapshot.videoDevice);
    // Posted only on a difference, so reloading an unchanged list sends no needless device update.
    if (camera && !sameDevice(snapshot.videoDevice, camera))
        m_settings->add(cameraChoice(*camera));
    const auto microphone = chosenDevice(
        m_microphones, preferences.stringValue(MediaSettingsKeys::audioDeviceId), snapshot.audioDevice);
    if (microphone && !sameDevice(snapshot.audioDevice, microphone))
        m_settings->add(microphoneChoice(*microphone));

    // Shows the choice at once, without relying on the holder having taken the updates yet.
    select(camera, microphone);
    refreshPreview();
}

void MediaSettingsView::followSettings()
{
    if (!m_settings)
        return;
    emit settingsChanged();
    select(m_settings->state().videoDevice, m_settings->state().audioDevice);
    refreshPreview();
}

void MediaSettingsView::select(const std::optional<MediaDevice> &camera,
                               const std::optional<MediaDevice> &microphone)
{
    // Looked up afresh on each call because positions shift: the camera at 2 moves to 1 when one
    // before it is unplugged.
    const int cameraPosition = positionOf(m_cameras, camera);
    const int microphonePosition = positionOf(m_microphones, microphone);
    if (cameraPosition == m_selectedCamera && microphonePosition == m_selectedMicrophone)
        return;
    m_selectedCamera = cameraPosition;
    m_selectedMicrophone = microphonePosition;
    emit selectionChanged();
}

// Runs without suspending, so refreshes never overlap and at most one track
// exists. A preview already on the wanted camera keeps running unless it
// failed to open: then this refresh tries again.
void MediaSettingsView::refreshPreview()
{
    if (!enableVideo() || !m_shown) {
        stopPreview();
        return;
    }
    if (m_cameras.isEmpty())
        return;
    // With nothing selected, the preview falls back to the first camera.
    const MediaDevice &camera = m_selectedCamera >= 0 ? m_cameras.at(m_selectedCamera) : m_cameras.first();
    if (m_preview && m_preview->deviceId() == camera.deviceId && !m_previewFailed)
        return;
    // The old track goes before the new one is made. Changing cameras therefore emits
    // previewChanged twice, once for the stop and once for the start.
    stopPreview();
    m_preview = m_devices->createCameraTrack(camera.deviceId, CameraCaptureOptions{});
    m_previewFailed = false;
    // Connected after the flag is cleared and before start(), so a failure reported during start()
    // is recorded and not wiped.
    connect(m_preview.get(), &CameraTrack::failed, this, [this] { m_previewFailed = true; });
    m_preview->setVideoSink(m_sink);
    m_preview->start();
    emit previewChanged();
}

void MediaSettingsView::stopPreview()
{
    // Without a track this returns silently, so repeated refreshes of a hidden page emit no
    // previewChanged.
    if (!m_preview)
        return;
    m_preview->stop();
    m_preview.reset();
    emit previewChanged();
}
