#include "cache/records/game_data.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"
#include "models/platform_catalogue.h"

#include <QJsonArray>

namespace {

// The platforms as their games-database platform ids, as the table stores them.
QJsonArray platformIdsJson(const QList<PlatformId> &platforms)
{
    QJsonArray ids;
    for (PlatformId platform : platforms)
        ids.append(PlatformCatalogue::rawgId(platform));
    return ids;
}

} // namespace

ColumnValues GameData::toColumns() const
{
    ColumnValues columns;
    columns.append({QStringLiteral("id"), StorageRules::stored(id)});
    columns.append({QStringLiteral("name"), StorageRules::stored(name)});
    columns.append({QStringLiteral("slug"), StorageRules::stored(slug)});
    columns.append({QStringLiteral("api_id"), StorageRules::stored(apiId)});
    columns.append({QStringLiteral("platforms"), StorageRules::stored(platforms)});
    if (background)
        columns.append({QStringLiteral("background"), StorageRules::stored(*background)});
    columns.append({QStringLiteral("screenshots"), StorageRules::stored(screenshots)});
    columns.append({QStringLiteral("description"), StorageRules::stored(description)});
    columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated)});
    return columns;
}

QJsonObject GameData::toJson(const ValueSerializer &serializer) const
{
    return {
        {QStringLiteral("id"), serializer.toJson(id)},
        {QStringLiteral("name"), serializer.toJson(name)},
        {QStringLiteral("slug"), serializer.toJson(slug)},
        {QStringLiteral("apiId"), serializer.toJson(apiId)},
        {QStringLiteral("platforms"), platformIdsJson(platforms)},
        {QStringLiteral("background"), serializer.toJson(background)},
        {QStringLiteral("screenshots"), serializer.toJson(screenshots)},
        {QStringLiteral("description"), serializer.toJson(description)},
        {QStringLiteral("lastUpdated"), serializer.toJson(lastUpdated)},
    };
}

QString GameData::toString() const
{
    return PrintedForm::record(QStringLiteral("GameData"),
                               {
                                   {QStringLiteral("id"), PrintedForm::value(id)},
                                   {QStringLiteral("name"), PrintedForm::value(name)},
                                   {QStringLiteral("slug"), PrintedForm::value(slug)},
                                   {QStringLiteral("apiId"), PrintedForm::value(apiId)},
                                   {QStringLiteral("platforms"), PrintedForm::value(platforms)},
                                   {QStringLiteral("background"), PrintedForm::value(background)},
                                   {QStringLiteral("screenshots"), PrintedForm::value(screenshots)},
                                   {QStringLiteral("description"), PrintedForm::value(description)},
                                   {QStringLiteral("lastUpdated"), PrintedForm::value(lastUpdated)},
                               });
}

size_t qHash(const GameData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
