#pragma once

#include <QString>

class QWindow;

// Brings a window forward with the activation token a desktop handed over
// (the xdg-activation token on Wayland, the startup id on X11): a window
// manager that prevents focus stealing lets a window come forward only for
// the launch that carries it.
class WindowActivation {
public:
    // Asks the window system to activate the window, shown before this call.
    static void activate(QWindow &window, const QString &token);
    // The time of the launch an X11 startup id names ("..._TIME<n>"); 0 for none.
    static quint32 startupTime(const QString &startupId);
};
