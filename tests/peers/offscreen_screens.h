#pragma once

#include <QList>
#include <QString>

// The screens of the offscreen platform, set before the application object is
// made: each named screen has its size in device pixels and its scale, side by
// side with gaps between them. Under another platform (xcb for screenshots)
// nothing changes.
struct OffscreenScreen {
    QString name;
    int width = 0;
    int height = 0;
    double scale = 1.0;
};

class OffscreenScreens {
public:
    // Writes the platform's configuration file (once per process) and points
    // QT_QPA_PLATFORM at it when that names the bare offscreen platform. Without
    // frames a window's frame geometry is its own.
    static void use(const QList<OffscreenScreen> &screens, bool frames = true);
    // "1366x768" or "2560x1440@2" (a scale of 2); an empty screen for other text.
    static OffscreenScreen parse(const QString &name, const QString &text);
};
