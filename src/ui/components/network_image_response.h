#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

// One picture requested by the image loader. The fetch runs on the main thread,
// where the image cache lives; the loader's thread hears of its end through a
// queued signal, so a response the loader already dropped receives nothing.
// A shaped response hands out the picture as `shape` makes it.
class NetworkImageResponse : public QQuickImageResponse {
    Q_OBJECT

public:
    using Shape = std::function<QImage(const QImage &)>;

    NetworkImageResponse(QUrl url, QSize requestedSize, Shape shape = {});
    // A response that fails at once with `error`.
    explicit NetworkImageResponse(const QString &error);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override { return m_error; }

private slots:
    void finish(const QImage &image, const QString &error);

private:
    Shape m_shape;
    QImage m_image;
    QString m_error;
};
