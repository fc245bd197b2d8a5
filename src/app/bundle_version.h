#pragma once

#include <QString>

// The version of the application folder the running executable lies in, as
// its "data/assets/version.json" states it: the release's version, followed
// by "+" and the build number when it has one ("1.2.0-rc.1+7"). The build,
// the package and the self-updater write or read that one file, so the
// client, its update dialog and its error reports tell the same version as
// the package that installed it.
class BundleVersion {
public:
    // Empty when the folder has no readable version file.
    static QString text();
};
