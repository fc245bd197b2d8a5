/*
 * Turns a local picture path and a frame into an image address, and serves that address when QML
 * asks for it. source() writes size, radius and path into the id and requestImage() parses them
 * back, so the two formats must change together.
 */
#include "ui/components/framed_file_provider.h"

#include "live/bundled_picture.h"
#include "ui/components/framed_picture.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QUrl>

FramedFileProvider::FramedFileProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void FramedFileProvider::install(QQmlEngine &engine)
{
    // The engine takes ownership of the provider.
    engine.addImageProvider(QLatin1String(providerId), new FramedFileProvider);
}

QString FramedFileProvider::source(const QString &path, QSize size, qreal radius)
{
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    if (local.isEmpty() || size.isEmpty())
        return {};
    // Size 64 x 48 with radius 8 gives "64x48r8.0/" before the path. The encoded path goes in
    // last, so that its percent signs are not taken for arg() markers.
    return QStringLiteral("image://%1/%2x%3r%4/%5")
        .arg(QLatin1String(providerId))
        .arg(size.width())
        .arg(size.height())
        .arg(QString::number(qMax<qreal>(0, radius), 'f', 1))
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(local)));
}

QImage FramedFileProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    static const QRegularExpression frame(
        QStringLiteral("^(\\d{1,5})x(\\d{1,5})r(\\d{1,5}(?:\\.\\d+)?)/(.+)$"));
    const QRegularExpressionMatch parts = frame.match(id);
    if (!parts.hasMatch())
        return {};
    const QSize frameSize(parts.captured(1).toInt(), parts.captured(2).toInt());
    const QString path = QUrl::fromPercentEncoding(parts.captured(4).toUtf8());
    const QImage framed =
        FramedPicture::cut(BundledPicture::read(path), frameSize, parts.captured(3).toDouble());
    if (size)
        *size = framed.size();
    return framed;
}
