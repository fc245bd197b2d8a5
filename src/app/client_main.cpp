#include "app/client_main.h"

#include "app/app_startup.h"
#include "app/bundle_version.h"
#include "app/view_modules.h"
#include "core/application_id.h"
#include "core/link_arguments.h"
#include "updater/native/interrupted_install.h"

#include <QApplication>
#include <QQuickStyle>

int ClientMain::run(int argc, char *argv[], const BeforeRun &beforeRun)
{
    const QString link = LinkArguments::takeOut(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // The name keeps the settings, cache and data folders where they are; the
    // display name is what the desktop shows (the tray item's title).
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    // The desktop matches the window to its desktop file by this name.
    QGuiApplication::setDesktopFileName(ApplicationId::name);
    // Before the window system and the views load: an update that was
    // interrupted and never confirmed goes to its helper first.
    InterruptedInstall::handOver(argc, argv);
    AppStartup::prepareBrowserEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(BundleVersion::text());
    QQuickStyle::setStyle(QStringLiteral("Material"));

    StartupOptions options = StartupOptions::fromArguments(QApplication::arguments(), link);
    AppStartup startup(std::move(options));
    if (beforeRun)
        beforeRun(startup);
    return startup.exec();
}
