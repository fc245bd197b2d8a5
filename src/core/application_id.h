#pragma once

#include <QString>

// The client's name on the desktop, in reverse-DNS form after its home
// quorvane.app: the basename of its desktop file, the window's desktop file
// name, the notifications' desktop entry and the well-known name it owns on
// the session bus for D-Bus activation.
struct ApplicationId {
    static inline const QString name = QStringLiteral("app.quorvane.Quorvane");
    // The object path the desktop derives from the name for D-Bus activation.
    static inline const QString objectPath = QStringLiteral("/app/quorvane/Quorvane");
};
