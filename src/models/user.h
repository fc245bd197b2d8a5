#pragma once

#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// The signed-in user's full profile ("/user/info" and the profile updates).
struct User {
    QString id;
    QString name;
    // The handle that mentions use.
    QString username;
    QString email;
    // Games-database platform ids, in the order the service sent them.
    QList<qint64> platforms;
    QString image;
    QString thumb;
    // A count the service keeps for the user; carried, never shown.
    qint64 notifications = 0;
    // Read leniently: a missing key or any value but a known position gives everyone.
    UserAvailability availability = UserAvailability::everyone;
    // Read leniently: a missing key or any value but a known position gives free.
    SubscriptionStatus subscriptionStatus = SubscriptionStatus::free;

    static User fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const User &) const = default;
};

// Decodes a JSON text that must hold an object and reads a User from it.
User userFromJson(const QByteArray &text);
// The JSON text of User::toJson, keys in the record's order.
QByteArray userToJson(const User &user);

// Another user as the service shows them to the signed-in user.
struct SimpleUser {
    QString id;
    QString name;
    QString username;
    QString thumb;
    QString image;
    // The one field the client changes after reading: the connection button
    // follows live connection events on the record it shows.
    ConnectionStatus connection = ConnectionStatus::none;
    SubscriptionStatus subscriptionStatus = SubscriptionStatus::free;

    static SimpleUser fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const SimpleUser &) const = default;
};

// The small card of a user in chats, search results and invitations.
struct ChatUser {
    QString id;
    QString name;
    QString thumb;
    QString username;

    static ChatUser fromJson(const QJsonValue &value);
    static ChatUser fromSimpleUser(const SimpleUser &user);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const ChatUser &) const = default;
};

// The body of a profile edit; built by the profile form, never read.
struct UpdateUser {
    QString name;
    QString username;
    QString email;
    UserAvailability availability = UserAvailability::everyone;

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const UpdateUser &) const = default;
};

// The service's answer to a profile-picture upload.
struct UpdateProfilePictureResponse {
    QString thumb;
    QString image;

    static UpdateProfilePictureResponse fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const UpdateProfilePictureResponse &) const = default;
};

// The sign-up data that the two registration steps fill in turn; its JSON
// form is the sign-up body. Never read from JSON.
struct RegisterModel {
    QString name;
    QString username;
    QString email;
    QString password;
    // Games-database platform ids.
    QList<qint64> platforms;

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const RegisterModel &) const = default;
};
