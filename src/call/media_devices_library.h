#pragma once

#include "call/media_device_source.h"

#include <QString>

#include <memory>

// Qt Multimedia and the device source built on it live in a module of their
// own, loaded the first time the client asks for its cameras and microphones:
// a client that opens neither the media settings nor a room never loads it.
class MediaDevicesLibrary {
public:
    // The module's one export: a new source that the caller owns.
    static constexpr const char *entryPoint = "quorvaneCreateMediaDeviceSource";

    // The devices Qt Multimedia sees, through the module the client ships or,
    // when `module` names one, that module file; when the module cannot be
    // loaded, a source whose listing fails with the loader's reason.
    static std::shared_ptr<MediaDeviceSource> createSource(const QString &module = {});
};
