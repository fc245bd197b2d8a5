/*
 * Copies the settings and overwrites fields in the copy, leaving the original untouched; as
 * nullopt means "keep", a chosen device can be replaced through here but not cleared.
 */
#include "call/media_settings_state.h"

MediaSettingsState MediaSettingsState::copyWith(bool video, bool audio, QString dimensions,
                                                std::optional<MediaDevice> camera,
                                                std::optional<MediaDevice> microphone) const
{
    MediaSettingsState next = *this;
    next.enableVideo = video;
    next.enableAudio = audio;
    next.videoDimensions = std::move(dimensions);
    if (camera)
        next.videoDevice = std::move(camera);
    if (microphone)
        next.audioDevice = std::move(microphone);
    return next;
}
