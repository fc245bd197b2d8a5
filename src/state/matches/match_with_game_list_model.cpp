/*
 * Offers matches joined with their games in two shapes: flat rows for a list view, and a nested
 * map for a single match. Both cut the title, the description and the game's name, but rows use
 * role names while the map keeps the keys of the JSON objects.
 */
#include "state/matches/match_with_game_list_model.h"

#include "models/platform_catalogue.h"
#include "models/shown_text.h"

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
        // Values follow the constructor's role names in order. A game without a background gives
        // an invalid variant rather than an empty text.
        rows << Row{match.id,
                    ShownText::cut(match.title),
                    ShownText::cut(match.description),
                    QDateTime::fromMSecsSinceEpoch(match.date.millisecondsSinceEpoch()),
                    PlatformCatalogue::rawgId(match.platform),
                    match.user,
                    QVariant::fromValue(match.status),
                    match.duration,
                    match.joined,
                    ShownText::cut(item.game.name),
                    item.game.background ? QVariant(*item.game.background) : QVariant()};
    }
    setRows(std::move(rows));
}

// Puts the two records under the keys match and game, which keeps their own fields apart where
// names coincide.
QVariantMap MatchWithGameListModel::toMap(const MatchWithGame &match)
{
    const QStringList matchTexts{QStringLiteral("title"), QStringLiteral("description")};
    return {{QStringLiteral("match"), ShownText::cutFields(match.match.toJson().toVariantMap(), matchTexts)},
            {QStringLiteral("game"),
             ShownText::cutFields(match.game.toJson().toVariantMap(), {QStringLiteral("name")})}};
}
