/*
 * Maps the scene graph's graphics API to a short name for the report.
 */
#include "graphics_api_name.h"

#include <QSGRendererInterface>

QString graphicsApiName(const QQuickWindow *window)
{
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("opengl");
    case QSGRendererInterface::Vulkan:
        return QStringLiteral("vulkan");
    case QSGRendererInterface::Null:
        return QStringLiteral("null");
    // Any API not listed above, such as Metal or Direct3D, ends up here.
    default:
        return QStringLiteral("other");
    }
}
