#pragma once

#include <QQuickAsyncImageProvider>

class QQmlEngine;

// "image://net/<percent-encoded address>": pictures through the process's shared
// NetworkImageCache, so a picture shown on screen is not fetched again for its
// desktop notification. Images.net(address) builds the source.
class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "net";

    // Adds the provider to the engine, which owns it.
    static void install(QQmlEngine &engine);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};
