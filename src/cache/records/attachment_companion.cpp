/*
 * Passes the whole record to the shared RecordFields helpers, so its columns, printed text and
 * hash come from common code and not from per-field code here.
 */
#include "cache/records/attachment_companion.h"

#include "cache/records/record_forms.h"

ColumnValues AttachmentCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString AttachmentCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("AttachmentCompanion"), *this);
}

size_t qHash(const AttachmentCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
