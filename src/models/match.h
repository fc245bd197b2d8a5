#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// A match as the service sends it (REST replies and "match:updated"). Only
// read: it reaches the cache through the cache layer's converter, never JSON.
struct Match {
    QString id;
    // The service's id of the game.
    QString game;
    // Sent as its games-database id; an id outside the catalogue fails the read.
    PlatformId platform = PlatformId::pc;
    // Turned into local time on reading.
    Moment date;
    // The owner's user id.
    QString user;
    QStringList inviteds;
    QString title;
    QString description;
    // Minutes.
    qint64 duration = 0;
    // The players' flows change this list (a blocked player leaves it).
    QStringList joined;
    bool isPrivate = false;
    std::optional<QString> tournament;
    // Any value but a known position, a missing key included, gives waiting.
    MatchStatus status = MatchStatus::waiting;
    // Kept as sent (UTC for a text with a zone).
    Moment createdAt;
    bool lanEnabled = false;
    QStringList blockedUsers;
    // Kept as sent.
    std::optional<Moment> updatedAt;

    static Match fromJson(const QJsonValue &value);
    bool operator==(const Match &) const = default;
};

// Payload of "match:match_ready".
struct MatchReady {
    // The match title the start notice shows.
    QString title;
    // The match id.
    QString match;

    static MatchReady fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const MatchReady &) const = default;
};

// Payload of "match:invitation".
struct Invitation {
    // Shown after the translated invitation text.
    QString name;
    // Carried only.
    QString url;
    // The id of the match the user is invited to.
    QString match;
    // The inviting user's id.
    QString user;
    // The game's games-database image address.
    std::optional<QString> img;

    static Invitation fromJson(const QJsonValue &value);
    // Keys "name", "url", "match", "img", "user": the invitation handler logs
    // this form, "img" null when none.
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const Invitation &) const = default;
};

// What the voice and video room joins with: the room server's address
// ("LIVEKIT_URL") and the room token. The token is a secret: never logged.
struct JoinRoomArgs {
    QString url;
    QString token;

    bool operator==(const JoinRoomArgs &) const = default;
};
