#pragma once

#include "models/match.h"
#include "state/record_list_model.h"

// One row per service match record.
class MatchListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The match's service id.
        IdRole = Qt::UserRole + 1,
        // The game's service id.
        GameRole,
        // The platform's games-database id.
        PlatformRole,
        // The match's date as a local QDateTime.
        DateRole,
        // The owner's user id.
        OwnerRole,
        TitleRole,
        DescriptionRole,
        // Minutes.
        DurationRole,
        // The ids of the users who joined.
        JoinedRole,
        // MatchStatus.
        StatusRole,
        PrivateRole,
        LanEnabledRole,
    };
    Q_ENUM(Roles)

    explicit MatchListModel(QObject *parent = nullptr);

    void setMatches(const QList<Match> &matches);
};
