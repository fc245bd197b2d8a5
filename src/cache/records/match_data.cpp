#include "cache/records/match_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"
#include "core/failures.h"

#include <QJsonArray>

namespace {

template <typename E> E positionFromJson(const QJsonObject &json, const QString &key)
{
    return PositionConverter<E>::fromSql(
        ValueSerializer::defaultSerializer().fromJson<qint64>(json.value(key)));
}

} // namespace

ColumnValues MatchData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("game"), StorageRules::stored(game)});
    columns.append({QStringLiteral("title"), StorageRules::stored(title)});
    columns.append({QStringLiteral("platform"), StorageRules::stored(platform)});
    columns.append({QStringLiteral("date"), StorageRules::stored(date)});
    columns.append({QStringLiteral("user"), StorageRules::stored(user)});
    columns.append({QStringLiteral("description"), StorageRules::stored(description)});
    columns.append({QStringLiteral("duration"), StorageRules::stored(duration)});
    columns.append({QStringLiteral("private"), StorageRules::stored(private_)});
    if (tournament)
        columns.append({QStringLiteral("tournament"), StorageRules::stored(*tournament)});
    columns.append({QStringLiteral("status"), StorageRules::stored(status)});
    columns.append({QStringLiteral("joined"), StorageRules::stored(joined)});
    columns.append({QStringLiteral("inviteds"), StorageRules::stored(inviteds)});
    columns.append({QStringLiteral("blocked_users"), StorageRules::stored(blockedUsers)});
    columns.append({QStringLiteral("created_at"), StorageRules::stored(createdAt)});
    columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated)});
    if (updatedAt)
        columns.append({QStringLiteral("updated_at"), StorageRules::stored(*updatedAt)});
    columns.append({QStringLiteral("lan_enabled"), StorageRules::stored(lanEnabled)});
    return columns;
}

QJsonObject MatchData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("game"), serializer.toJson(game)},
        {QStringLiteral("title"), serializer.toJson(title)},
        {QStringLiteral("platform"), serializer.toJson(qint64(EnumInfo::position(platform)))},
        {QStringLiteral("date"), serializer.toJson(date)},
        {QStringLiteral("user"), serializer.toJson(user)},
        {QStringLiteral("description"), serializer.toJson(description)},
        {QStringLiteral("duration"), serializer.toJson(duration)},
        {QStringLiteral("private"), serializer.toJson(private_)},
        {QStringLiteral("tournament"), serializer.toJson(tournament)},
        {QStringLiteral("status"), serializer.toJson(qint64(EnumInfo::position(status)))},
        {QStringLiteral("joined"), serializer.toJson(joined)},
        {QStringLiteral("inviteds"), serializer.toJson(inviteds)},
        {QStringLiteral("blockedUsers"), serializer.toJson(blockedUsers)},
        {QStringLiteral("createdAt"), serializer.toJson(createdAt)},
        {QStringLiteral("lastUpdated"), serializer.toJson(lastUpdated)},
        {QStringLiteral("updatedAt"), serializer.toJson(updatedAt)},
        {QStringLiteral("lanEnabled"), serializer.toJson(lanEnabled)},
    };
}

MatchData MatchData::fromJson(const QJsonObject &json)
{
    const ValueSerializer &serializer = ValueSerializer::defaultSerializer();
    const auto text = [&](const char *key) {
        return serializer.fromJson<QString>(json.value(QLatin1String(key)));
    };
    const auto date = [&](const char *key) {
        return serializer.fromJson<Moment>(json.value(QLatin1String(key)));
    };
    const auto list = [&](const char *key) {
        return serializer.fromJson<QStringList>(json.value(QLatin1String(key)));
    };
    const auto boolean = [&](const char *key) {
        return serializer.fromJson<bool>(json.value(QLatin1String(key)));
    };
    return MatchData{
        .id = text("id"),
        .game = text("game"),
        .title = text("title"),
        .platform = positionFromJson<PlatformId>(json, QStringLiteral("platform")),
        .date = date("date"),
        .user = text("user"),
        .description = text("description"),
        .duration = serializer.fromJson<qint64>(json.value(QLatin1String("duration"))),
        .private_ = boolean("private"),
        .tournament = serializer.fromJson<std::optional<QString>>(json.value(QLatin1String("tournament"))),
        .status = positionFromJson<MatchStatus>(json, QStringLiteral("status")),
        .joined = list("joined"),
        .inviteds = list("inviteds"),
        .blockedUsers = list("blockedUsers"),
        .createdAt = date("createdAt"),
        .lastUpdated = date("lastUpdated"),
        .updatedAt = serializer.fromJson<std::optional<Moment>>(json.value(QLatin1String("updatedAt"))),
        .lanEnabled = boolean("lanEnabled"),
    };
}

MatchData MatchData::copyWith(std::optional<MatchStatus> newStatus,
                              std::optional<QStringList> newJoined) const
{
    MatchData copy = *this;
    if (newStatus)
        copy.status = *newStatus;
    if (newJoined)
        copy.joined = *newJoined;
    return copy;
}

QString MatchData::toString() const
{
    return PrintedForm::record(QStringLiteral("MatchData"),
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
                               });
}

size_t qHash(const MatchData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
