#pragma once

#include "call/media_device.h"

#include <QString>

#include <optional>

// The camera and microphone choices for joining a voice and video room.
struct MediaSettingsState {
    static inline const QString defaultVideoDimensions = QStringLiteral("h720_169");

    bool enableVideo = false;
    bool enableAudio = false;
    std::optional<MediaDevice> videoDevice;
    std::optional<MediaDevice> audioDevice;
    // The video size preset's name; kept and read back only.
    QString videoDimensions = defaultVideoDimensions;

    // Both flags and the preset always change; an absent device keeps the current one.
    MediaSettingsState copyWith(bool video, bool audio, QString dimensions,
                                std::optional<MediaDevice> camera = std::nullopt,
                                std::optional<MediaDevice> microphone = std::nullopt) const;
    bool operator==(const MediaSettingsState &) const = default;
};
