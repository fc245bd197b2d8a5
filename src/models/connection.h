#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A connection between two users as the service stores it. Which of the two
// users is the signed-in one is not fixed.
struct Friendship {
    Moment createdAt;
    // Also the conversation id of the two users' direct chat.
    QString id;
    QString user1;
    QString user2;
    // 0 reads as alive; anything else (another number, a text, a missing key) as broke.
    FriendshipStatus status = FriendshipStatus::broke;

    static Friendship fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const Friendship &) const = default;
};

// A request to connect.
struct ConnectionRequest {
    QString sender;
    QString receiver;
    // Read from the value's decimal text form, so 1 and "1" both give accepted;
    // a missing key, null or a non-numeric value gives pending; a number
    // outside the order fails the read.
    ConnectionRequestStatus status = ConnectionRequestStatus::pending;
    Moment createdAt;
    Moment updatedAt;
    QString id;

    static ConnectionRequest fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const ConnectionRequest &) const = default;
};

// The friendship that an accepted request created, with that request. Its
// JSON text is the click payload of an accepted-connection notification.
struct AcceptedConnection {
    Friendship friendship;
    ConnectionRequest request;

    static AcceptedConnection fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const AcceptedConnection &) const = default;
};

// Decodes a JSON text that must hold an object and reads an AcceptedConnection.
AcceptedConnection acceptedConnectionFromJson(const QByteArray &text);
// The JSON text of AcceptedConnection::toJson, keys in the records' order.
QByteArray acceptedConnectionToJson(const AcceptedConnection &connection);
// The same pair for a lone request, the payload of a connection-request notification.
ConnectionRequest connectionRequestFromJson(const QByteArray &text);
QByteArray connectionRequestToJson(const ConnectionRequest &request);
