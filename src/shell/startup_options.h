#pragma once

#include <QString>
#include <QStringList>

// What a start-up is pointed at: the configuration asset (the bundle's own,
// or a file given as "--config=<path>" or in QUORVANE_CONFIG) and the root view.
struct StartupOptions {
    QString configurationPath;
    QString rootView = QStringLiteral("qrc:/qt/qml/Quorvane/Shell/Main.qml");

    static StartupOptions fromArguments(const QStringList &arguments);
};
