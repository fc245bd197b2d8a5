#include "cache/records/attachment_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

AttachmentCompanion AttachmentCompanion::insert(QString id, QString message, QString file,
                                                AttachmentType type, Moment createdAt,
                                                Value<std::optional<QString>> thumb,
                                                Value<std::optional<Moment>> updatedAt, Value<qint64> rowid)
{
    return AttachmentCompanion{
        .id = std::move(id),
        .message = std::move(message),
        .thumb = std::move(thumb),
        .file = std::move(file),
        .type = std::move(type),
        .createdAt = std::move(createdAt),
        .updatedAt = std::move(updatedAt),
        .rowid = std::move(rowid),
    };
}

ColumnValues AttachmentCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (message.present())
        columns.append({QStringLiteral("message"), StorageRules::stored(message.value())});
    if (thumb.present())
        columns.append({QStringLiteral("thumb"), StorageRules::stored(thumb.value())});
    if (file.present())
        columns.append({QStringLiteral("file"), StorageRules::stored(file.value())});
    if (type.present())
        columns.append({QStringLiteral("type"), StorageRules::stored(type.value())});
    if (createdAt.present())
        columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt.value())});
    if (updatedAt.present())
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(updatedAt.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString AttachmentCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("AttachmentCompanion"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("message"), PrintedForm::value(message)},
                                   {QStringLiteral("thumb"), PrintedForm::value(thumb)},
                                   {QStringLiteral("file"), PrintedForm::value(file)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("updatedAt"), PrintedForm::value(updatedAt)},
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const AttachmentCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
