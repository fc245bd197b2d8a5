#pragma once

#include "call/media_device.h"

#include <optional>

// The events of MediaSettingsBloc.
struct MediaSettingsEvent {};

// Reads the stored choices again and checks them against the attached devices.
struct LoadMediaSettings : MediaSettingsEvent {
    bool operator==(const LoadMediaSettings &) const = default;
};

// Changes the fields it carries; an absent field keeps the current value.
struct UpdateMediaSettings : MediaSettingsEvent {
    std::optional<bool> enableVideo;
    std::optional<bool> enableAudio;
    std::optional<MediaDevice> videoDevice;
    std::optional<MediaDevice> audioDevice;
    bool operator==(const UpdateMediaSettings &) const = default;
};
