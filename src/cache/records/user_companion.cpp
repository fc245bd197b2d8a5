#include "cache/records/user_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

UserCompanion UserCompanion::insert(QString id, QString name, QString username, QString thumb, QString image,
                                    SubscriptionStatus subscriptionStatus, Value<Moment> lastUpdated,
                                    Value<qint64> rowid)
{
    return UserCompanion{
        .id = std::move(id),
        .name = std::move(name),
        .username = std::move(username),
        .thumb = std::move(thumb),
        .image = std::move(image),
        .lastUpdated = std::move(lastUpdated),
        .subscriptionStatus = std::move(subscriptionStatus),
        .rowid = std::move(rowid),
    };
}

ColumnValues UserCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (name.present())
        columns.append({QStringLiteral("name"), StorageRules::stored(name.value())});
    if (username.present())
        columns.append({QStringLiteral("username"), StorageRules::stored(username.value())});
    if (thumb.present())
        columns.append({QStringLiteral("thumb"), StorageRules::stored(thumb.value())});
    if (image.present())
        columns.append({QStringLiteral("image"), StorageRules::stored(image.value())});
    if (lastUpdated.present())
        columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated.value())});
    if (subscriptionStatus.present())
        columns.append(
            {QStringLiteral("subscription_status"), StorageRules::stored(subscriptionStatus.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString UserCompanion::toString() const
{
    return PrintedForm::record(
        QStringLiteral("UserCompanion"),
        {
            {QStringLiteral("id"), PrintedForm::value(id)},
            {QStringLiteral("name"), PrintedForm::value(name)},
            {QStringLiteral("username"), PrintedForm::value(username)},
            {QStringLiteral("thumb"), PrintedForm::value(thumb)},
            {QStringLiteral("image"), PrintedForm::value(image)},
            {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
            {QStringLiteral("subscriptionStatus"), PrintedForm::value(subscriptionStatus)},
            {QStringLiteral("rowid"), PrintedForm::value(rowid)},
        });
}

size_t qHash(const UserCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
