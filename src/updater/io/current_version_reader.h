#pragma once

#include "updater/core/install/desktop_updater_platform.h"
#include "updater/core/release/desktop_version_info.h"

// Finds the running application's version: the native installer's answer,
// or, when it has none, the bundle's "data/assets/version.json" beside the
// executable (keys "version" and "build_number").
class CurrentVersionReader {
public:
    // `executablePath` is the executable's path before link resolution.
    explicit CurrentVersionReader(DesktopUpdaterPlatform *platform,
                                  QString executablePath = QStringLiteral("/proc/self/exe"));

    // Fails when the native call fails for another reason than a missing
    // handler, or when the version file is missing, unreadable, not JSON or
    // not an object.
    QCoro::Task<DesktopVersionInfo> currentVersionInfo();

    // The version file for an executable path.
    static QString versionFilePath(const QString &executablePath);

private:
    DesktopVersionInfo readVersionFile() const;

    DesktopUpdaterPlatform *m_platform;
    QString m_executablePath;
};
