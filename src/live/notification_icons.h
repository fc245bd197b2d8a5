#pragma once

#include "live/notification_image.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

// Pictures turned into the raw record a desktop notification carries.
namespace NotificationIcons {

// The picture at `url`, scaled down to at most 256 pixels a side, as an icon
// record, or none (with a debug line) on failure.
QCoro::Task<std::optional<NotificationImage>> getLinuxIconData(QUrl url);
// The same with its corners rounded by a 100 pixel radius of the picture as
// fetched, scaled with the picture (a 600 x 400 picture drawn at 256 x 170
// keeps straight sides); the cut corners are transparent.
QCoro::Task<std::optional<NotificationImage>> getRoundedLinuxIconData(QUrl url);
// The radius for a picture of `source` size drawn at `drawn` size.
qreal cornerRadiusFor(QSize source, QSize drawn);
QImage roundCorners(const QImage &picture, qreal radius);
// The application's icon as a notification's icon text: its name in the icon
// theme once the package or the desktop entry has installed it there, else the
// address of the bundled picture.
QString applicationIcon();

} // namespace NotificationIcons
