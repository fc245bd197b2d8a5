#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

// The body of a new-match request. Only written.
struct CreateMatch {
    QString title;
    QString description;
    // Sent in UTC whatever zone it holds, so the text always ends in "Z".
    Moment date;
    QStringList inviteds;
    // The chosen game's games-database id.
    qint64 game = 0;
    // The chosen platform's games-database id.
    qint64 platform = 0;
    // Minutes.
    qint64 duration = 0;
    bool lanEnabled = false;

    // The moment of the create-match form's date field: its text read as
    // ISO-8601 and turned into UTC, or the current moment in UTC when the
    // field is empty. A text that is no ISO-8601 date fails with an ArgumentError.
    static Moment dateFromField(const QString &fieldText);

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const CreateMatch &) const = default;
};

// The body of a match edit. Only written.
struct EditMatchModel {
    QString title;
    QString description;
    // Sent as whole milliseconds since the Unix epoch, a fraction of a
    // millisecond dropped toward the past.
    Moment date;

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const EditMatchModel &) const = default;
};

// The query of the signed-in user's match lists. Every value travels by name.
struct MatchesFilter {
    MatchesFilterType type = MatchesFilterType::all;
    SortType sort = SortType::desc;
    qint64 limit = 10;
    MatchesSortBy sortBy = MatchesSortBy::date;
    // The id of the last match the caller already holds.
    std::optional<QString> cursor;

    // "type", "sort", "limit", "sortBy" and, only when set, "cursor".
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    // The same pairs as a query, in that order (QJsonObject would sort them),
    // each value percent-encoded in full.
    QUrlQuery toQuery() const;
    bool operator==(const MatchesFilter &) const = default;
};

// The body of blocking or unblocking a player of a match.
struct BlockMatchUserDto {
    QString matchId;
    QString userId;

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const BlockMatchUserDto &) const = default;
};

// The body of the room-token request of a match's voice and video room.
struct JoinLiveMatchRoomDto {
    // The match id.
    QString match;
    bool audio = true;
    bool video = true;

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const JoinLiveMatchRoomDto &) const = default;
};
