/*
 * Turns a device into a map for QML and filters a device list by exact kind, giving an empty list
 * when none match.
 */
#include "call/media_device.h"

QVariantMap MediaDevice::toVariantMap() const
{
    return {{QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("label"), label},
            {QStringLiteral("kind"), kind}};
}

QList<MediaDevice> devicesOfKind(const QList<MediaDevice> &devices, const QString &kind)
{
    QList<MediaDevice> found;
    for (const MediaDevice &device : devices) {
        if (device.kind == kind)
            found.append(device);
    }
    return found;
}
