#pragma once

#include <QJsonValue>
#include <QVariant>

// A payload as the bus carries it: a map, another value, or none.
inline QVariant variantOf(const QJsonValue &payload)
{
    if (payload.isUndefined() || payload.isNull())
        return {};
    return payload.toVariant();
}
