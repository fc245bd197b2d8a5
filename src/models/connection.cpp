/*
 * Converts friendships, connection requests and the pair of both to and from JSON. Plain fields
 * must be present, but each status goes through its own helper, which decides what a missing or
 * odd value means. AcceptedConnection holds no fields of its own kind; it delegates reading and
 * writing to the two records inside it. The text functions at the end wrap the same conversions
 * for callers that hold bytes instead of a JSON value.
 */
#include "models/connection.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

namespace {

FriendshipStatus readFriendshipStatus(const QJsonValue &value)
{
    // The type test comes first, so a text "0" gives broke and not alive. Since broke is written
    // as position 1, a status of 5 comes back out as 1.
    return isInteger(value) && value.toInteger() == 0 ? FriendshipStatus::alive : FriendshipStatus::broke;
}

// The status's decimal text form: a number or a numeric text. Other values
// give pending; a number outside the order is refused.
ConnectionRequestStatus readRequestStatus(const QJsonValue &value)
{
    // Stays empty for a value with no usable number, which keeps "not numeric" (pending) apart
    // from "numeric but out of range" (failure).
    std::optional<qint64> number;
    if (isInteger(value)) {
        number = value.toInteger();
    } else if (value.isString()) {
        bool ok = false;
        // "1" parses to 1 and gives accepted. A text such as "abc", or digits too large for 64
        // bits, leaves ok false and so ends as pending.
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        if (ok)
            number = parsed;
    }
    if (!number)
        return ConnectionRequestStatus::pending;
    // Numbers from both forms meet here, so 7 and "7" fail alike, while 2 gives rejected.
    const auto status = EnumInfo::atPosition<ConnectionRequestStatus>(*number);
    if (!status)
        throw RangeError(u"key \"status\": %1 is no connection request status (0 to 2)"_s.arg(*number));
    return *status;
}

} // namespace

Friendship Friendship::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"Friendship"_s);
    Friendship friendship;
    friendship.createdAt = requireDate(o, u"createdAt"_s);
    friendship.id = requireString(o, u"_id"_s);
    friendship.user1 = requireString(o, u"user1"_s);
    friendship.user2 = requireString(o, u"user2"_s);
    // value() returns an undefined value for a missing key instead of failing, so the helper can
    // turn it into broke.
    friendship.status = readFriendshipStatus(o.value(u"status"_s));
    return friendship;
}

OrderedJsonObject Friendship::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"createdAt"_s, RecordJson::date(createdAt))
        .add(u"_id"_s, id)
        .add(u"user1"_s, user1)
        .add(u"user2"_s, user2)
        .add(u"status"_s, RecordJson::position(status));
}

QJsonObject Friendship::toJson() const
{
    return toOrderedJson().toObject();
}

ConnectionRequest ConnectionRequest::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"ConnectionRequest"_s);
    ConnectionRequest request;
    request.sender = requireString(o, u"sender"_s);
    request.receiver = requireString(o, u"receiver"_s);
    // A missing key reaches the helper as undefined and gives pending; the dates below have no
    // such default.
    request.status = readRequestStatus(o.value(u"status"_s));
    request.createdAt = requireDate(o, u"createdAt"_s);
    request.updatedAt = requireDate(o, u"updatedAt"_s);
    request.id = requireString(o, u"_id"_s);
    return request;
}

OrderedJsonObject ConnectionRequest::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"sender"_s, sender)
        .add(u"receiver"_s, receiver)
        .add(u"status"_s, RecordJson::position(status))
        .add(u"createdAt"_s, RecordJson::date(createdAt))
        .add(u"updatedAt"_s, RecordJson::date(updatedAt))
        .add(u"_id"_s, id);
}

QJsonObject ConnectionRequest::toJson() const
{
    return toOrderedJson().toObject();
}

AcceptedConnection AcceptedConnection::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"AcceptedConnection"_s);
    AcceptedConnection connection;
    // Both halves are required objects, and an error in either one fails the pair.
    connection.friendship = Friendship::fromJson(requireObject(o, u"friendship"_s));
    connection.request = ConnectionRequest::fromJson(requireObject(o, u"request"_s));
    return connection;
}

OrderedJsonObject AcceptedConnection::toOrderedJson() const
{
    // Ordered forms are nested so that acceptedConnectionToJson keeps the key order inside both
    // records as well.
    return OrderedJsonObject()
        .add(u"friendship"_s, friendship.toOrderedJson())
        .add(u"request"_s, request.toOrderedJson());
}

QJsonObject AcceptedConnection::toJson() const
{
    return toOrderedJson().toObject();
}

AcceptedConnection acceptedConnectionFromJson(const QByteArray &text)
{
    return RecordJson::fromJsonText<AcceptedConnection>(text);
}

QByteArray acceptedConnectionToJson(const AcceptedConnection &connection)
{
    return connection.toOrderedJson().toJsonText();
}

ConnectionRequest connectionRequestFromJson(const QByteArray &text)
{
    return RecordJson::fromJsonText<ConnectionRequest>(text);
}

QByteArray connectionRequestToJson(const ConnectionRequest &request)
{
    return request.toOrderedJson().toJsonText();
}
