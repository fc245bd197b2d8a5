#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QSize>
#include <QString>
#include <QUrl>

// One picture requested by the image loader. The fetch runs on the main thread,
// where the image cache lives; the loader's thread hears of its end through a
// queued signal, so a response the loader already dropped receives nothing.
// A round response hands out the picture cut round.
class NetworkImageResponse : public QQuickImageResponse {
    Q_OBJECT

public:
    NetworkImageResponse(QUrl url, QSize requestedSize, bool round = false);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override { return m_error; }

private slots:
    void finish(const QImage &image, const QString &error);

private:
    bool m_round;
    QImage m_image;
    QString m_error;
};
