#pragma once

#include "models/game.h"
#include "state/record_list_model.h"

// One row per platform carousel of PlatformGamesBloc.
class PlatformGamesListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The platform's games-database id.
        IdRole = Qt::UserRole + 1,
        // The games loaded so far, each as its JSON object ("_id", "count", "name", "background", "slug").
        GamesRole,
        // The page the next request asks for.
        PageRole,
        // PlatformGamesStatus.
        StatusRole,
        HasReachedMaxRole,
    };
    Q_ENUM(Roles)

    explicit PlatformGamesListModel(QObject *parent = nullptr);

    void setModels(const QList<PlatformGamesModel> &models);
};
