/*
 * Turns each platform's state into one row, with its games as a nested list of maps built from
 * their JSON objects.
 */
#include "state/games/platform_games_list_model.h"

#include <QVariantList>

PlatformGamesListModel::PlatformGamesListModel(QObject *parent)
    : RecordListModel({"platform", "games", "page", "status", "hasReachedMax"}, parent)
{
}

void PlatformGamesListModel::setModels(const QList<PlatformGamesModel> &models)
{
    QList<Row> rows;
    rows.reserve(models.size());
    for (const PlatformGamesModel &model : models) {
        QVariantList games;
        for (const PlatformGame &game : model.games) {
            games << game.toJson().toVariantMap();
        }
        // The order must match the constructor's role names; the status enum is wrapped explicitly
        // to fit a variant.
        rows << Row{model.platform, games, model.page, QVariant::fromValue(model.status),
                    model.hasReachedMax};
    }
    setRows(std::move(rows));
}
