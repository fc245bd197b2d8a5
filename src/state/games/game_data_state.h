#pragma once

#include <QString>
#include <QStringList>

// The placeholder game data: a constant whose fields never change. Equality over all
// seven fields.
struct GameDataState {
    QString id;
    QString name;
    QString slug;
    qint64 gameId = 0;
    QString background;
    QStringList screenshots;
    QString description;

    // The one value the holder ever holds.
    static GameDataState empty() { return {}; }

    bool operator==(const GameDataState &) const = default;
};
