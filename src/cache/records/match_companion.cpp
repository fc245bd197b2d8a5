#include "cache/records/match_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

MatchCompanion MatchCompanion::insert(QString id, QString game, QString title, PlatformId platform,
                                      Moment date, QString user, QString description, qint64 duration,
                                      bool private_, MatchStatus status, QStringList joined,
                                      QStringList inviteds, QStringList blockedUsers, Moment createdAt,
                                      Value<std::optional<QString>> tournament, Value<Moment> lastUpdated,
                                      Value<std::optional<Moment>> updatedAt, Value<bool> lanEnabled,
                                      Value<qint64> rowid)
{
    return MatchCompanion{
        .id = std::move(id),
        .game = std::move(game),
        .title = std::move(title),
        .platform = std::move(platform),
        .date = std::move(date),
        .user = std::move(user),
        .description = std::move(description),
        .duration = std::move(duration),
        .private_ = std::move(private_),
        .tournament = std::move(tournament),
        .status = std::move(status),
        .joined = std::move(joined),
        .inviteds = std::move(inviteds),
        .blockedUsers = std::move(blockedUsers),
        .createdAt = std::move(createdAt),
        .lastUpdated = std::move(lastUpdated),
        .updatedAt = std::move(updatedAt),
        .lanEnabled = std::move(lanEnabled),
        .rowid = std::move(rowid),
    };
}

ColumnValues MatchCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (game.present())
        columns.append({QStringLiteral("game"), StorageRules::stored(game.value())});
    if (title.present())
        columns.append({QStringLiteral("title"), StorageRules::stored(title.value())});
    if (platform.present())
        columns.append({QStringLiteral("platform"), StorageRules::stored(platform.value())});
    if (date.present())
        columns.append({QStringLiteral("date"), StorageRules::stored(date.value())});
    if (user.present())
        columns.append({QStringLiteral("user"), StorageRules::stored(user.value())});
    if (description.present())
        columns.append({QStringLiteral("description"), StorageRules::stored(description.value())});
    if (duration.present())
        columns.append({QStringLiteral("duration"), StorageRules::stored(duration.value())});
    if (private_.present())
        columns.append({QStringLiteral("private"), StorageRules::stored(private_.value())});
    if (tournament.present())
        columns.append({QStringLiteral("tournament"), StorageRules::stored(tournament.value())});
    if (status.present())
        columns.append({QStringLiteral("status"), StorageRules::stored(status.value())});
    if (joined.present())
        columns.append({QStringLiteral("joined"), StorageRules::stored(joined.value())});
    if (inviteds.present())
        columns.append({QStringLiteral("inviteds"), StorageRules::stored(inviteds.value())});
    if (blockedUsers.present())
        columns.append({QStringLiteral("blocked_users"), StorageRules::stored(blockedUsers.value())});
    if (createdAt.present())
        columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt.value())});
    if (lastUpdated.present())
        columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated.value())});
    if (updatedAt.present())
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(updatedAt.value())});
    if (lanEnabled.present())
        columns.append({QStringLiteral("lan_enabled"), StorageRules::stored(lanEnabled.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString MatchCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("MatchCompanion"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("game"), PrintedForm::value(game)},
                                   {QStringLiteral("title"), PrintedForm::value(title)},
                                   {QStringLiteral("platform"), PrintedForm::value(platform)},
                                   {QStringLiteral("date"), PrintedForm::value(date)},
                                   {QStringLiteral("user"), PrintedForm::value(user)},
                                   {QStringLiteral("description"), PrintedForm::value(description)},
                                   {QStringLiteral("duration"), PrintedForm::value(duration)},
                                   {QStringLiteral("private"), PrintedForm::value(private_)},
                                   {QStringLiteral("tournament"), PrintedForm::value(tournament)},
                                   {QStringLiteral("status"), PrintedForm::value(status)},
                                   {QStringLiteral("joined"), PrintedForm::value(joined)},
                                   {QStringLiteral("inviteds"), PrintedForm::value(inviteds)},
                                   {QStringLiteral("blockedUsers"), PrintedForm::value(blockedUsers)},
                                   {QStringLiteral("createdAt"), PrintedForm::value(createdAt)},
                                   {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
                                   {QStringLiteral("updatedAt"), PrintedForm::value(updatedAt)},
                                   {QStringLiteral("lanEnabled"), PrintedForm::value(lanEnabled)},
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const MatchCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
