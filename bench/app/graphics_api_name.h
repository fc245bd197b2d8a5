#pragma once

#include <QQuickWindow>
#include <QString>

// The name of the scene graph's graphics API that draws `window` ("software",
// "opengl", ...), for the figures' heading.
QString graphicsApiName(const QQuickWindow *window);
