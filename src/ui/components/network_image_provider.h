#pragma once

#include <QQuickAsyncImageProvider>

class QQmlEngine;

// "image://net/<percent-encoded address>": pictures through the process's shared
// NetworkImageCache, so a picture shown on screen is not fetched again for its
// desktop notification. Images.net(address) builds the source.
// "image://netround/<percent-encoded address>" gives the same picture cut round
// (Images.netRound) for the round avatar frames, and
// "image://netframe/<width>x<height>r<radius>/<percent-encoded address>" cut to
// a rounded frame of that many pixels (Images.netFramed).
class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "net";
    static constexpr const char *roundProviderId = "netround";
    static constexpr const char *frameProviderId = "netframe";

    enum class Shape { asIs, disc, frame };

    explicit NetworkImageProvider(Shape shape = Shape::asIs)
        : m_shape(shape)
    {
    }

    // Adds the providers to the engine, which owns them.
    static void install(QQmlEngine &engine);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QQuickImageResponse *framedResponse(const QString &id);

    Shape m_shape;
};
