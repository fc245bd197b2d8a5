#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

// How a SocketIoClient connects. The defaults are those of the standard
// Socket.IO client; tests shorten the timings.
struct SocketIoClientOptions {
    // http, https, ws or wss; the path, when not "/", names the namespace.
    QUrl url;
    // Where the server serves Engine.IO; a trailing slash is added.
    QString path = QStringLiteral("/socket.io");
    // Sent in the namespace's CONNECT packet; none sends no payload.
    std::optional<QJsonObject> auth;
    // Extra HTTP headers of the WebSocket handshake; an empty value is sent empty.
    QList<std::pair<QByteArray, QByteArray>> extraHeaders;
    // Connect on construction.
    bool autoConnect = true;
    bool reconnection = true;
    // None: attempt without end.
    std::optional<int> reconnectionAttempts;
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // From the start of an attempt until the namespace accepts the connection.
    std::chrono::milliseconds timeout{20000};
};
