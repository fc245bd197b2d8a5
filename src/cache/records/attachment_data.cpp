/*
 * Turns a stored row into columns, JSON and text through the shared RecordFields helpers; the hash
 * is taken from that text, so whatever toString() prints decides it.
 */
#include "cache/records/attachment_data.h"

#include "cache/records/record_forms.h"

ColumnValues AttachmentData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject AttachmentData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString AttachmentData::toString() const
{
    return RecordFields::printed(QStringLiteral("AttachmentData"), *this);
}

size_t qHash(const AttachmentData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
