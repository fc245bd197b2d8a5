#include "cache/records/notification_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

NotificationCompanion NotificationCompanion::insert(QString id, NotificationType type, QString title,
                                                    QString path, bool read, Moment date,
                                                    Value<std::optional<QString>> thumb,
                                                    Value<std::optional<QString>> sender,
                                                    Value<Moment> createdAt, Value<qint64> rowid)
{
    return NotificationCompanion{
        .id = std::move(id),
        .type = std::move(type),
        .title = std::move(title),
        .thumb = std::move(thumb),
        .sender = std::move(sender),
        .path = std::move(path),
        .read = std::move(read),
        .date = std::move(date),
        .createdAt = std::move(createdAt),
        .rowid = std::move(rowid),
    };
}

ColumnValues NotificationCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (type.present())
        columns.append({QStringLiteral("type"), StorageRules::stored(type.value())});
    if (title.present())
        columns.append({QStringLiteral("title"), StorageRules::stored(title.value())});
    if (thumb.present())
        columns.append({QStringLiteral("thumb"), StorageRules::stored(thumb.value())});
    if (sender.present())
        columns.append({QStringLiteral("sender"), StorageRules::stored(sender.value())});
    if (path.present())
        columns.append({QStringLiteral("path"), StorageRules::stored(path.value())});
    if (read.present())
        columns.append({QStringLiteral("read"), StorageRules::stored(read.value())});
    if (date.present())
        columns.append({QStringLiteral("date"), StorageRules::stored(date.value())});
    if (createdAt.present())
        columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString NotificationCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("NotificationCompanion"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("type"), PrintedForm::value(type)},
                                   {QStringLiteral("title"), PrintedForm::value(title)},
                                   {QStringLiteral("thumb"), PrintedForm::value(thumb)},
                                   {QStringLiteral("sender"), PrintedForm::value(sender)},
                                   {QStringLiteral("path"), PrintedForm::value(path)},
                                   {QStringLiteral("read"), PrintedForm::value(read)},
                                   {QStringLiteral("date"), PrintedForm::value(date)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const NotificationCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
