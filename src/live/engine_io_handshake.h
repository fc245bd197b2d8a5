#pragma once

#include <QString>

#include <chrono>
#include <optional>

// What the server's Engine.IO open packet announces for one connection.
struct EngineIoHandshake {
    QString sid;
    std::chrono::milliseconds pingInterval{0};
    std::chrono::milliseconds pingTimeout{0};
    // Largest frame, in bytes, the server accepts; none when it sets no limit.
    std::optional<qint64> maxPayload;

    // Reads the open packet's JSON text; throws InvalidDataError or TypeError
    // when a field is missing, mistyped or out of range.
    static EngineIoHandshake fromJson(const QString &text);
};
