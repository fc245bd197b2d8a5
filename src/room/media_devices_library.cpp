#include "room/media_devices_library.h"

#include "room/unavailable_media_device_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using CreateSource = MediaDeviceSource *(*)();

// In a bundle the module sits in lib/ beside the executable; in a build tree,
// in the build's module folder.
QStringList modulePaths()
{
    const QString name = QStringLiteral("quorvane_media_devices");
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lib/") + name),
            QDir(QStringLiteral(QUORVANE_MODULE_DIR)).filePath(name)};
}

} // namespace

std::shared_ptr<MediaDeviceSource> MediaDevicesLibrary::createSource()
{
    QStringList failures;
    for (const QString &path : modulePaths()) {
        // The library stays loaded for the process once a source exists.
        QLibrary library(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (const auto create = reinterpret_cast<CreateSource>(library.resolve(entryPoint)))
            return std::shared_ptr<MediaDeviceSource>(create());
        failures << library.errorString();
    }
    return std::make_shared<UnavailableMediaDeviceSource>(failures.join(QStringLiteral("; ")));
}
