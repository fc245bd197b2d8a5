#pragma once

// The client's view modules, statically linked: the file that includes this
// header imports them into its executable, whose QML engine then finds them.

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_UpdaterPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ConnectionsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_NotificationsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_LanPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_MatchesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_CallPlugin)
