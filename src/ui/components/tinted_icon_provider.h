#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// Bundled icons drawn in one colour, without shader effects (which the software
// renderer lacks): "image://tinted/<#aarrggbb>/<bundle path>" is the asset at the
// requested size with every drawn pixel in that colour, its alpha kept.
class TintedIconProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "tinted";

    TintedIconProvider();

    static void install(QQmlEngine &engine);
    // The image source of an asset in a colour.
    static QString source(const QString &bundlePath, const QColor &color);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
