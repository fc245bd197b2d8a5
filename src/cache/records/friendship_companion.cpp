#include "cache/records/friendship_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

FriendshipCompanion FriendshipCompanion::insert(QString id, QString user, FriendshipStatus status,
                                                Moment createdAt, Value<Moment> lastUpdated,
                                                Value<qint64> rowid)
{
    return FriendshipCompanion{
        .id = std::move(id),
        .user = std::move(user),
        .status = std::move(status),
        .createdAt = std::move(createdAt),
        .lastUpdated = std::move(lastUpdated),
        .rowid = std::move(rowid),
    };
}

ColumnValues FriendshipCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (user.present())
        columns.append({QStringLiteral("user"), StorageRules::stored(user.value())});
    if (status.present())
        columns.append({QStringLiteral("status"), StorageRules::stored(status.value())});
    if (createdAt.present())
        columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt.value())});
    if (lastUpdated.present())
        columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString FriendshipCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("FriendshipCompanion"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("user"), PrintedForm::value(user)},
                                   {QStringLiteral("status"), PrintedForm::value(status)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const FriendshipCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
