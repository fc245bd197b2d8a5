// The client exactly as src/app/main.cpp starts it, with a probe that reports
// what the benchmark asks (see probe_plan.h) and then ends the process.

#include "app/app_startup.h"
#include "client_probe.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_UpdaterPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_LanPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_MatchesPlugin)

int main(int argc, char *argv[])
{
    AppStartup::prepareBrowserEngine();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppStartup startup(StartupOptions::fromArguments(QApplication::arguments()));
    ClientProbe probe(startup, ProbePlan::fromEnvironment());
    return startup.exec();
}
