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

} // namespace

QImage roundCorners(const QImage &picture)
{
    QImage rounded(picture.size(), QImage::Format_RGBA8888);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), 100, 100);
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
        const QImage picture = co_await NetworkImageCache::instance().image(url, iconBound);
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
        const QImage picture = co_await NetworkImageCache::instance().image(url, iconBound);
        co_return NotificationImage::fromImage(roundCorners(picture));
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error rounding Linux image: ") +
                                          describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace NotificationIcons
