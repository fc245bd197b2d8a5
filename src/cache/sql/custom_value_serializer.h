#pragma once

#include "cache/sql/value_serializer.h"

// The one serializer of the cache rows' JSON form: date-times as ISO-8601 text
// (three fraction digits, six when the microseconds are not zero, "Z" only for
// UTC). Opening the cache makes it the process-wide default.
class CustomValueSerializer : public ValueSerializer {
public:
    static const CustomValueSerializer &instance();

protected:
    QJsonValue dateTimeToJson(const Moment &moment) const override;
};
