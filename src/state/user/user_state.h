#pragma once

#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <optional>

// The signed-in user's profile as the screens show it, and the match room on screen.
// Equality over all thirteen fields.
struct UserState {
    // The fields a copy replaces; an absent field keeps its value.
    struct Changes {
        std::optional<bool> loadedUser = std::nullopt;
        std::optional<QString> name = std::nullopt;
        std::optional<QString> email = std::nullopt;
        std::optional<QString> username = std::nullopt;
        std::optional<QList<qint64>> platforms = std::nullopt;
        std::optional<QString> image = std::nullopt;
        std::optional<QString> thumb = std::nullopt;
        std::optional<QString> id = std::nullopt;
        std::optional<UserAvailability> availability = std::nullopt;
        std::optional<QString> chatRoom = std::nullopt;
        std::optional<SubscriptionStatus> subscriptionStatus = std::nullopt;
        std::optional<bool> confirmed = std::nullopt;
    };

    // A profile has been copied in.
    bool loadedUser = false;
    QString name;
    QString email;
    QString username;
    // Games-database platform ids.
    QList<qint64> platforms;
    QString image;
    QString thumb;
    // The user's service id.
    QString id;
    UserAvailability availability = UserAvailability::everyone;
    // The id of the match room on screen; empty for none.
    QString chatRoom;
    SubscriptionStatus subscriptionStatus = SubscriptionStatus::free;
    // Every copy sets it back to initial, so it never leaves that value.
    BlocStatus status = BlocStatus::initial;
    // The profile came from the service in this run; false while the last known
    // profile stands in for it until the service answers.
    bool confirmed = false;

    // The signed-out profile keeps only the room on screen.
    static UserState signedOut(QString chatRoom);

    UserState copyWith(Changes changes) const;
    bool operator==(const UserState &) const = default;
};
