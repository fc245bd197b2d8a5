/*
 * Resolves the module's factory function and wraps the source it makes in a shared pointer, or
 * else returns a source built from the failure text.
 */
#include "call/media_devices_library.h"

#include "call/unavailable_media_device_source.h"
#include "core/loadable_module.h"

std::shared_ptr<MediaDeviceSource> MediaDevicesLibrary::createSource(const QString &module)
{
    using CreateSource = MediaDeviceSource *(*)();
    QString failure;
    const QFunctionPointer entry =
        module.isEmpty()
            ? LoadableModule::resolve(QStringLiteral("quorvane_media_devices"), entryPoint, &failure)
            : LoadableModule::resolveAt(module, entryPoint, &failure);
    // The cast is unchecked, so the export must keep exactly this signature.
    if (const auto create = reinterpret_cast<CreateSource>(entry))
        return std::shared_ptr<MediaDeviceSource>(create());
    return std::make_shared<UnavailableMediaDeviceSource>(failure);
}
