#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// Bundled pictures at the requested size, read as BundledPicture reads them:
// "image://tinted/<#aarrggbb>/<bundle path>" draws every pixel in that colour,
// its alpha kept, without shader effects (which the software renderer lacks);
// "image://tinted/plain/<bundle path>" is the picture as it is. Views show
// bundled pictures through it, because the engine's own reading of a file asks
// the first time for every picture format the system has, loading each one's
// library before the window's first frame.
class TintedIconProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "tinted";

    TintedIconProvider();

    static void install(QQmlEngine &engine);
    // The image source of an asset in a colour; as it is for an invalid colour.
    static QString source(const QString &bundlePath, const QColor &color);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
