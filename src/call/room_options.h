#pragma once

#include "call/media_device.h"

#include <QJsonObject>

#include <optional>

// The options the voice and video room passes to the room client. Device
// records travel with their label: the client finds its own device of that
// label, or uses the system default when it has none.
//
// Options without a browser equivalent are passed for completeness and
// ignored by the browser client: the high-pass filter and typing-noise
// detection of the microphone, the camera's focus and exposure modes.
namespace RoomOptions {

QJsonObject microphoneCapture(const std::optional<MediaDevice> &device);
QJsonObject cameraCapture(const std::optional<MediaDevice> &device);
QJsonObject room();
// The tracks to publish on connect; screen sharing stays off.
QJsonObject fastConnect(const std::optional<QString> &microphoneTrack,
                        const std::optional<QString> &cameraTrack);
// A screen-share track of the chosen source: at most 15 frames per second,
// 1920 x 1080 encoded at 15 frames per second and 2 500 000 bit/s, no audio.
QJsonObject screenShareCapture(const QString &sourceId);

} // namespace RoomOptions
