#pragma once

#include <QString>

// The preference keys of the camera and microphone choices; logout leaves them.
namespace MediaSettingsKeys {
inline const QString enableVideo = QStringLiteral("media-enable-video");
inline const QString enableAudio = QStringLiteral("media-enable-audio");
inline const QString videoDeviceId = QStringLiteral("media-video-device-id");
inline const QString audioDeviceId = QStringLiteral("media-audio-device-id");
inline const QString videoDimensions = QStringLiteral("media-video-dimensions");
} // namespace MediaSettingsKeys
