#pragma once

#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The service's own record of a game (fetched by id, cached in the game table).
struct Game {
    QString id;
    QString name;
    QString slug;
    // The game's id in the RAWG games database.
    qint64 gameId = 0;
    // Image address.
    std::optional<QString> background;
    QStringList screenshots;
    QString description;
    // Sent as games-database ids; an id outside the catalogue fails the read.
    QList<PlatformId> platforms;

    static Game fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const Game &) const = default;
};

// One game recommendation of a platform.
struct MinimalGame {
    // The empty text when the reply has no "_id" at all (null still fails).
    QString id;
    QString name;
    std::optional<QString> background;
    QString slug;
    // The RAWG games-database id.
    qint64 gameId = 0;

    static MinimalGame fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const MinimalGame &) const = default;
};

// A game that has matches on a platform.
struct PlatformGame {
    QString id;
    // A count the service sends with each game; carried.
    qint64 count = 0;
    QString name;
    std::optional<QString> background;
    QString slug;

    static PlatformGame fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const PlatformGame &) const = default;
};

// A platform with the games that have matches on it.
struct PlatformWithGameMatches {
    // The platform's games-database id, kept as the number sent.
    qint64 platform = 0;
    QList<PlatformGame> games;

    static PlatformWithGameMatches fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const PlatformWithGameMatches &) const = default;
};

// The state of one platform's game carousel on the signed-in home. No JSON form.
struct PlatformGamesModel {
    // The platform's games-database id.
    qint64 platform = 0;
    // The games loaded so far.
    QList<PlatformGame> games;
    // The page counter the next request sends.
    qint64 page = 1;
    PlatformGamesStatus status = PlatformGamesStatus::initial;
    // No further page will be asked for.
    bool hasReachedMax = false;

    bool operator==(const PlatformGamesModel &) const = default;
};
