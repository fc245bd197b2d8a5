#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// One timing as the ingestion endpoint takes it: a transaction of its own
// trace, with no child spans. Its name never holds a person's data: a
// route's name or pattern, or a method and a redacted address.
struct SentryTransaction {
    // What was timed: "navigation" (the time spent on one route) or
    // "http.client" (one request).
    QString op;
    QString name;
    // "route" or "url".
    QString source;
    QDateTime start;
    QDateTime end;
    // A span status: "ok", "not_found", "internal_error", ...
    QString status = QStringLiteral("ok");
    QVariantMap data;
    // "quorvane@<version>".
    QString release;
    QString eventId;

    SentryTransaction();
    // The span status of an HTTP exchange's reply; none for no reply.
    static QString statusOf(std::optional<int> httpStatus);
    QJsonObject toJson() const;
};
