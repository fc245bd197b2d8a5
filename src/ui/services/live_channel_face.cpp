/*
 * Passes QML commands on to the background service, with missing or null JS data sent as an
 * invalid QVariant.
 */
#include "ui/services/live_channel_face.h"

#include "live/sockets_service.h"
#include "shell/background_service.h"

void LiveChannelFace::invoke(const QString &name, const QJSValue &data) const
{
    const bool none = data.isUndefined() || data.isNull();
    backgroundService().invoke(name, none ? QVariant() : data.toVariant());
}
