#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// Local pictures (a chosen file, a bundled one) cut to a rounded frame, as
// FramedPicture cuts them: "image://framedfile/<W>x<H>r<radius>/<path>", the
// path percent-encoded. The picture fills the frame as a centred crop.
class FramedFileProvider : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "framedfile";

    FramedFileProvider();

    static void install(QQmlEngine &engine);
    // The image source of the local file at `path` (a path or a file: address)
    // in a frame of `size` pixels with corners of `radius`; empty for an empty
    // path or size.
    static QString source(const QString &path, QSize size, qreal radius);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
