#include "ui/components/tinted_icon_provider.h"

#include "core/app_paths.h"

#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>
#include <QUrl>

namespace {

// The natural size scaled to the requested one, keeping its shape; a requested
// side of 0 follows the other.
QSize scaledWithin(const QSize &natural, const QSize &requested)
{
    if (requested.width() <= 0)
        return QSize(qMax(1, natural.width() * requested.height() / natural.height()), requested.height());
    if (requested.height() <= 0)
        return QSize(requested.width(), qMax(1, natural.height() * requested.width() / natural.width()));
    return natural.scaled(requested, Qt::KeepAspectRatio);
}

} // namespace

TintedIconProvider::TintedIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void TintedIconProvider::install(QQmlEngine &engine)
{
    engine.addImageProvider(QLatin1String(providerId), new TintedIconProvider);
}

QString TintedIconProvider::source(const QString &bundlePath, const QColor &color)
{
    if (bundlePath.isEmpty())
        return {};
    return QStringLiteral("image://") + QLatin1String(providerId) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(color.name(QColor::HexArgb))) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(bundlePath));
}

QImage TintedIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype split = id.indexOf(u'/');
    if (split < 0)
        return {};
    const QColor color(QUrl::fromPercentEncoding(id.left(split).toUtf8()));
    const QString bundlePath = QUrl::fromPercentEncoding(id.mid(split + 1).toUtf8());
    QImageReader reader(AppPaths::assetPath(bundlePath));
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty() && (requestedSize.width() > 0 || requestedSize.height() > 0))
        reader.setScaledSize(scaledWithin(natural, requestedSize));
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (color.isValid()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    if (size)
        *size = image.size();
    return image;
}
