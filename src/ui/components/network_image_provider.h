#pragma once

#include <QQuickAsyncImageProvider>

class QQmlEngine;

// "image://net/<percent-encoded address>": pictures through the process's shared
// NetworkImageCache, so a picture shown on screen is not fetched again for its
// desktop notification. Images.net(address) builds the source.
// "image://netround/<percent-encoded address>" gives the same picture cut round
// (Images.netRound) for the round avatar frames.
class NetworkImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerId = "net";
    static constexpr const char *roundProviderId = "netround";

    explicit NetworkImageProvider(bool round = false)
        : m_round(round)
    {
    }

    // Adds both providers to the engine, which owns them.
    static void install(QQmlEngine &engine);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    bool m_round;
};
