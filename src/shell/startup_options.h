#pragma once

#include <QString>
#include <QStringList>

// What a start-up is pointed at: the configuration asset (the bundle's own,
// or a file given as "--config=<path>" or in QUORVANE_CONFIG), the root view
// and the route to open once the window shows ("--open <route>",
// "--open=<route>", or a "quorvane://" link as the desktop's scheme handler
// passes it).
struct StartupOptions {
    QString configurationPath;
    QString rootView = QStringLiteral("qrc:/qt/qml/Quorvane/Shell/Main.qml");
    // Empty for none; otherwise a location beginning with "/".
    QString openRoute;

    // A link that start-up took out of the arguments first (LinkArguments::takeOut)
    // wins over any left in them.
    static StartupOptions fromArguments(const QStringList &arguments, const QString &link = {});
    // The arguments after the program's name that a relaunch gets: all but the
    // link arguments, whose links are for the first start alone.
    static QStringList relaunchArguments(const QStringList &arguments);
    // The in-app location of an "--open" value or a "quorvane://" link:
    // "quorvane://auth/recover-password-token/T" and "/auth/recover-password-token/T"
    // both give "/auth/recover-password-token/T". Empty for anything else (another
    // scheme, a relative path, control characters).
    static QString routeOf(const QString &argument);
};
