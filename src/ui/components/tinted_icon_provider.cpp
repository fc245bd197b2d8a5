/*
 * Builds image URLs that carry a tint and a bundle path, and answers them with the picture painted
 * in that tint. source() writes the URL and requestImage() takes it apart again, so the two must
 * agree on its format. install() has to run on an engine before its views load such a URL.
 */
#include "ui/components/tinted_icon_provider.h"

#include "core/app_paths.h"
#include "live/bundled_picture.h"

#include <QPainter>
#include <QQmlEngine>
#include <QUrl>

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
    const QString tint = color.isValid()
                             ? QString::fromLatin1(QUrl::toPercentEncoding(color.name(QColor::HexArgb)))
                             : QStringLiteral("plain");
    // Encoding turns the path's slashes into %2F, so the first plain slash in the id ends the
    // tint: opaque red and "a/b.svg" give "%23ffff0000/a%2Fb.svg".
    return QStringLiteral("image://") + QLatin1String(providerId) + u'/' + tint + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(bundlePath));
}

QImage TintedIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype split = id.indexOf(u'/');
    if (split < 0)
        return {};
    // "plain" is no colour name, so it parses to an invalid colour and the painting below is
    // skipped.
    const QColor color(QUrl::fromPercentEncoding(id.left(split).toUtf8()));
    const QString bundlePath = QUrl::fromPercentEncoding(id.mid(split + 1).toUtf8());
    QImage image = BundledPicture::read(AppPaths::assetPath(bundlePath), requestedSize)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    if (color.isValid()) {
        QPainter painter(&image);
        // SourceIn multiplies the colour by the alpha already there, so transparent pixels stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    if (size)
        *size = image.size();
    return image;
}
