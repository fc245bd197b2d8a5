#pragma once

#include <QString>

// Where the client's files live.
namespace AppPaths {

// The per-user application-support directory, created when missing; it is
// readable by its owner alone (mode 0700, also set on an existing folder).
QString applicationSupportDirectory();
// The asset directory of the application bundle: "assets" beside the
// executable, or QUORVANE_ASSETS_DIR when set (tests and the development run).
QString assetDirectory();
// An asset's file path from its bundle path such as "assets/icon.png".
QString assetPath(const QString &bundlePath);

} // namespace AppPaths
