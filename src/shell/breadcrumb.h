#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// One entry of the trail that an error report carries: what happened shortly
// before the error.
struct Breadcrumb {
    QDateTime timestamp;
    QString category;
    QString message;
    // "debug", "info", "warning", "error" or "fatal".
    QString level = QStringLiteral("info");
    QVariantMap data;

    // The event's form; the timestamp in UTC. The categories "http" and
    // "navigation" also give the breadcrumb's type, every other one "default".
    QJsonObject toJson() const;
};
