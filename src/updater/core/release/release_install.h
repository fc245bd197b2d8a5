#pragma once

#include "updater/core/json/update_json_value.h"

#include <QStringList>
#include <optional>

// How a release is installed: a strategy and the platform blocks. The
// Windows and macOS blocks are read, written back and signed in full even on
// Linux, where only a ZIP artifact can pass validation.
struct ReleaseInstall {
    struct Authenticode {
        bool required = false;
        QStringList sha256Thumbprints;
    };
    struct Inno {
        QStringList silentArgs;
        bool inheritInstallDirectory = true;
        QString logFileName = QStringLiteral("desktop_updater_inno_install.log");
        bool relaunchAfterInstall = true;
        QString requiresElevation = QStringLiteral("auto");
        Authenticode authenticode;
    };
    struct MacOSDmg {
        QString appBundleName;
        bool verifyPrimarySignature = true;
    };
    struct MacOSPkg {
        QString launchMode = QStringLiteral("installerApp");
        QStringList expectedPackageIds;
        bool relaunchAfterInstall = false;
        // "installerApp" is the older name of "privilegedInstallerTool".
        QString normalizedLaunchMode() const;
    };

    QString strategy;
    std::optional<Inno> inno;
    std::optional<MacOSDmg> macosDmg;
    std::optional<MacOSPkg> macosPkg;

    static ReleaseInstall fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;
};
