#pragma once

#include "cache/records/match_with_game.h"
#include "state/record_list_model.h"

#include <QVariantMap>

// One row per cached match with its game.
class MatchWithGameListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The match's service id.
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DescriptionRole,
        // The match's date as a local QDateTime.
        DateRole,
        // The platform's games-database id.
        PlatformRole,
        // The owner's user id.
        OwnerRole,
        // MatchStatus.
        StatusRole,
        // Minutes.
        DurationRole,
        // The ids of the users who joined.
        JoinedRole,
        // The game's name.
        GameNameRole,
        // The game's image address, or undefined.
        GameBackgroundRole,
    };
    Q_ENUM(Roles)

    explicit MatchWithGameListModel(QObject *parent = nullptr);

    void setMatches(const QList<MatchWithGame> &matches);

    // The match and game rows as {"match": {...}, "game": {...}}, in their JSON forms.
    static QVariantMap toMap(const MatchWithGame &match);
};
