/*
 * Turns match records into list rows, converting the platform, date and status into values a view
 * can use and cutting the free texts for display.
 */
#include "state/matches/match_list_model.h"

#include "models/platform_catalogue.h"
#include "models/shown_text.h"

#include <QDateTime>

MatchListModel::MatchListModel(QObject *parent)
    : RecordListModel({"matchId", "game", "platform", "date", "owner", "title", "description", "duration",
                       "joined", "status", "isPrivate", "lanEnabled"},
                      parent)
{
}

void MatchListModel::setMatches(const QList<Match> &matches)
{
    QList<Row> rows;
    rows.reserve(matches.size());
    for (const Match &match : matches) {
        // The twelve values follow the constructor's role names one for one, so a new column needs
        // its name, its role and its value at the same place. The date goes from epoch
        // milliseconds to a QDateTime in local time.
        rows << Row{match.id,
                    match.game,
                    PlatformCatalogue::rawgId(match.platform),
                    QDateTime::fromMSecsSinceEpoch(match.date.millisecondsSinceEpoch()),
                    match.user,
                    ShownText::cut(match.title),
                    ShownText::cut(match.description),
                    match.duration,
                    match.joined,
                    QVariant::fromValue(match.status),
                    match.isPrivate,
                    match.lanEnabled};
    }
    setRows(std::move(rows));
}
