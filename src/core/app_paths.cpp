#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace AppPaths {

QString applicationSupportDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(path);
    return path;
}

QString assetDirectory()
{
    const QString overridden = qEnvironmentVariable("QUORVANE_ASSETS_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

QString assetPath(const QString &bundlePath)
{
    QString relative = bundlePath;
    if (relative.startsWith(QLatin1String("assets/")))
        relative.remove(0, 7);
    return assetDirectory() + QLatin1Char('/') + relative;
}

} // namespace AppPaths
