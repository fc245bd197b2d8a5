#include "state/matches/match_with_game_list_model.h"

#include "models/platform_catalogue.h"

#include <QDateTime>

MatchWithGameListModel::MatchWithGameListModel(QObject *parent)
    : RecordListModel({"matchId", "title", "description", "date", "platform", "owner", "status", "duration",
                       "joined", "gameName", "gameBackground"},
                      parent)
{
}

void MatchWithGameListModel::setMatches(const QList<MatchWithGame> &matches)
{
    QList<Row> rows;
    rows.reserve(matches.size());
    for (const MatchWithGame &item : matches) {
        const MatchData &match = item.match;
        rows << Row{match.id,
                    match.title,
                    match.description,
                    QDateTime::fromMSecsSinceEpoch(match.date.millisecondsSinceEpoch()),
                    PlatformCatalogue::rawgId(match.platform),
                    match.user,
                    QVariant::fromValue(match.status),
                    match.duration,
                    match.joined,
                    item.game.name,
                    item.game.background ? QVariant(*item.game.background) : QVariant()};
    }
    setRows(std::move(rows));
}

QVariantMap MatchWithGameListModel::toMap(const MatchWithGame &match)
{
    return {{QStringLiteral("match"), match.match.toJson().toVariantMap()},
            {QStringLiteral("game"), match.game.toJson().toVariantMap()}};
}
