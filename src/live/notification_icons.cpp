/*
 * Makes notification icon records from picture addresses and picks the application's own icon. A
 * picture comes from the shared image cache decoded for a 256 x 256 bound, is redrawn with rounded
 * corners if asked, and is then packed into the raw record. An exception on the way ends in a
 * debug line and an empty result.
 */
#include "live/notification_icons.h"

#include "api/live_log.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "live/network_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace NotificationIcons {

namespace {

// Notification servers draw icons far smaller; the record crosses D-Bus whole.
constexpr QSize iconBound(256, 256);
// The corner radius of a picture at the size it was fetched.
constexpr qreal sourceCornerRadius = 100;

} // namespace

// Scales the 100 pixel radius by the ratio of the widths: 600 drawn at 256 gives 100 * 256 / 600,
// about 42.7. A source width of zero would divide by zero, so the radius then stays 100.
qreal cornerRadiusFor(QSize source, QSize drawn)
{
    if (source.width() <= 0)
        return sourceCornerRadius;
    return sourceCornerRadius * drawn.width() / source.width();
}

QImage roundCorners(const QImage &picture, qreal radius)
{
    QImage rounded(picture.size(), QImage::Format_RGBA8888);
    // A new QImage holds uninitialised memory and the clip keeps the corners unpainted, so without
    // this fill they would show leftover bytes.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    return rounded;
}

QString applicationIcon()
{
    const QString name = QStringLiteral("quorvane");
    const QString installed = QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(name);
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, installed).isEmpty())
        return name;
    return QUrl::fromLocalFile(AppPaths::assetPath(QStringLiteral("assets/icon.png"))).toString();
}

QCoro::Task<std::optional<NotificationImage>> getLinuxIconData(QUrl url)
{
    try {
        const QImage picture = co_await NetworkImageCache::instance().image(url, iconBound, false);
        co_return NotificationImage::fromImage(picture);
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error getting Linux image: ") +
                                          describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<NotificationImage>> getRoundedLinuxIconData(QUrl url)
{
    try {
        NetworkImageCache &cache = NetworkImageCache::instance();
        const QImage picture = co_await cache.image(url, iconBound, false);
        // Asked after the decode, which records the declared size, so this call normally finds it
        // without another fetch.
        const QSize source = co_await cache.sourceSize(url);
        co_return NotificationImage::fromImage(
            roundCorners(picture, cornerRadiusFor(source, picture.size())));
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error rounding Linux image: ") +
                                          describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace NotificationIcons
