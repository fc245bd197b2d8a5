/*
 * Packs a QImage into a notification's raw pixel record and carries that record over D-Bus. Both
 * operators go through the fields in the order of the wire type, so a change to one needs the same
 * change in the other.
 */
#include "live/notification_image.h"

NotificationImage NotificationImage::fromImage(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    NotificationImage record;
    record.width = rgba.width();
    record.height = rgba.height();
    record.rowStride = rgba.width() * 4;
    // The cast widens the product before it could overflow an int: 256 x 170 reserves 1024 * 170 =
    // 174080 bytes.
    record.data.reserve(qsizetype(record.rowStride) * record.height);
    // QImage may pad its lines; the record's rows are exactly 4 x width bytes.
    for (int y = 0; y < rgba.height(); ++y)
        record.data.append(reinterpret_cast<const char *>(rgba.constScanLine(y)), record.rowStride);
    return record;
}

QDBusArgument &operator<<(QDBusArgument &argument, const NotificationImage &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >>
        image.channels >> image.data;
    argument.endStructure();
    return argument;
}
