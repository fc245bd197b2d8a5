#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

QString applicationSupportDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The folder holds the cache of every message and notification: it is the
    // user's alone, also when an earlier version made it readable by others.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QDir folder(path);
    if (!folder.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkdir(path, ownerOnly);
    }
    QFile::setPermissions(path, ownerOnly);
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
