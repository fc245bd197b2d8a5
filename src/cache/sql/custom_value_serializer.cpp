/*
 * Writes date-times to JSON as ISO text, through one shared serializer built on first use.
 */
#include "cache/sql/custom_value_serializer.h"

const CustomValueSerializer &CustomValueSerializer::instance()
{
    static const CustomValueSerializer serializer;
    return serializer;
}

QJsonValue CustomValueSerializer::dateTimeToJson(const Moment &moment) const
{
    return moment.toIsoString();
}
