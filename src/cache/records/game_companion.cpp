#include "cache/records/game_companion.h"

#include "cache/sql/printed_form.h"
#include "cache/sql/storage_rules.h"

GameCompanion GameCompanion::insert(QString id, QString name, QString slug, qint64 apiId,
                                    QList<PlatformId> platforms, QStringList screenshots, QString description,
                                    Value<std::optional<QString>> background, Value<Moment> lastUpdated,
                                    Value<qint64> rowid)
{
    return GameCompanion{
        .id = std::move(id),
        .name = std::move(name),
        .slug = std::move(slug),
        .apiId = std::move(apiId),
        .platforms = std::move(platforms),
        .background = std::move(background),
        .screenshots = std::move(screenshots),
        .description = std::move(description),
        .lastUpdated = std::move(lastUpdated),
        .rowid = std::move(rowid),
    };
}

ColumnValues GameCompanion::toColumns() const
{
    ColumnValues columns;
    if (id.present())
        columns.append({QStringLiteral("id"), StorageRules::stored(id.value())});
    if (name.present())
        columns.append({QStringLiteral("name"), StorageRules::stored(name.value())});
    if (slug.present())
        columns.append({QStringLiteral("slug"), StorageRules::stored(slug.value())});
    if (apiId.present())
        columns.append({QStringLiteral("api_id"), StorageRules::stored(apiId.value())});
    if (platforms.present())
        columns.append({QStringLiteral("platforms"), StorageRules::stored(platforms.value())});
    if (background.present())
        columns.append({QStringLiteral("background"), StorageRules::stored(background.value())});
    if (screenshots.present())
        columns.append({QStringLiteral("screenshots"), StorageRules::stored(screenshots.value())});
    if (description.present())
        columns.append({QStringLiteral("description"), StorageRules::stored(description.value())});
    if (lastUpdated.present())
        columns.append({QStringLiteral("last_updated"), StorageRules::stored(lastUpdated.value())});
    if (rowid.present())
        columns.append({QStringLiteral("rowid"), rowid.value()});
    return columns;
}

QString GameCompanion::toString() const
{
    return PrintedForm::record(QStringLiteral("GameCompanion"),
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
                                   {QStringLiteral("rowid"), PrintedForm::value(rowid)},
                               });
}

size_t qHash(const GameCompanion &record, size_t seed)
{
    for (const auto &[column, value] : record.toColumns())
        seed = qHashMulti(seed, column, value.toString());
    return seed;
}
