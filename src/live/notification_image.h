#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QMetaType>

// The raw pixel record of a notification's "image-data" hint, D-Bus type (iiibiiay).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    // R, G, B, A per pixel, rows from the top, each row left to right.
    QByteArray data;

    static NotificationImage fromImage(const QImage &image);
    bool operator==(const NotificationImage &) const = default;
};

Q_DECLARE_METATYPE(NotificationImage)

QDBusArgument &operator<<(QDBusArgument &argument, const NotificationImage &image);
const QDBusArgument &operator>>(const QDBusArgument &argument, NotificationImage &image);
