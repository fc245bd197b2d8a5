/*
 * Gets the media device source from a module loaded at run time, or a substitute that is given the
 * failure text when the entry point can't be resolved.
 */
#include "room/media_devices_library.h"

#include "core/loadable_module.h"
#include "room/unavailable_media_device_source.h"

std::shared_ptr<MediaDeviceSource> MediaDevicesLibrary::createSource()
{
    using CreateSource = MediaDeviceSource *(*)();
    QString failure;
    // The cast checks nothing, so CreateSource must match the module's function. The shared
    // pointer takes ownership of the object that create returns.
    if (const auto create = reinterpret_cast<CreateSource>(
            LoadableModule::resolve(QStringLiteral("quorvane_media_devices"), entryPoint, &failure)))
        return std::shared_ptr<MediaDeviceSource>(create());
    return std::make_shared<UnavailableMediaDeviceSource>(failure);
}
