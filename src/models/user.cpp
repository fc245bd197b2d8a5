/*
 * Converts the user records between JSON and structs. Reading checks that the value is an object
 * and then takes the fields one by one; a required field that is missing or of the wrong type ends
 * the read with an exception, while the availability, connection and subscription positions fall
 * back to their first value. Writing starts from toOrderedJson, which fixes the key order, and the
 * other JSON forms are derived from it. UpdateUser and RegisterModel are only written.
 */
#include "models/user.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

User User::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"User"_s);
    User user;
    user.id = requireString(o, u"_id"_s);
    user.name = requireString(o, u"name"_s);
    user.username = requireString(o, u"username"_s);
    user.email = requireString(o, u"email"_s);
    // The ids are read as plain integers and not looked up in the platform catalogue, so an id
    // that the client doesn't know neither fails the profile nor gets lost when it is written
    // again.
    user.platforms = RecordJson::requireIntList(o, u"platforms"_s);
    user.image = requireString(o, u"image"_s);
    user.thumb = requireString(o, u"thumb"_s);
    user.notifications = requireInt(o, u"notifications"_s);
    // An unknown position doesn't fail the profile, but it isn't remembered either: toOrderedJson
    // writes the position of the fallback value.
    user.availability = RecordJson::positionOrFirst<UserAvailability>(o, u"availability"_s);
    user.subscriptionStatus = RecordJson::positionOrFirst<SubscriptionStatus>(o, u"subscription_status"_s);
    return user;
}

OrderedJsonObject User::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"name"_s, name)
        .add(u"username"_s, username)
        .add(u"email"_s, email)
        .add(u"platforms"_s, RecordJson::intList(platforms))
        .add(u"image"_s, image)
        .add(u"thumb"_s, thumb)
        .add(u"notifications"_s, notifications)
        .add(u"availability"_s, RecordJson::position(availability))
        .add(u"subscription_status"_s, RecordJson::position(subscriptionStatus));
}

// QJsonObject sorts its keys itself, so the order of the add calls shows only in the ordered form,
// not in this result.
QJsonObject User::toJson() const
{
    return toOrderedJson().toObject();
}

User userFromJson(const QByteArray &text)
{
    return RecordJson::fromJsonText<User>(text);
}

QByteArray userToJson(const User &user)
{
    // Goes from the ordered form straight to text; a detour through toJson would lose the record's
    // key order.
    return user.toOrderedJson().toJsonText();
}

SimpleUser SimpleUser::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"SimpleUser"_s);
    SimpleUser user;
    user.id = requireString(o, u"_id"_s);
    user.name = requireString(o, u"name"_s);
    user.username = requireString(o, u"username"_s);
    user.thumb = requireString(o, u"thumb"_s);
    user.image = requireString(o, u"image"_s);
    // Both positions fall back when missing or unknown, while the five texts above are required.
    user.connection = RecordJson::positionOrFirst<ConnectionStatus>(o, u"connection"_s);
    user.subscriptionStatus = RecordJson::positionOrFirst<SubscriptionStatus>(o, u"subscription_status"_s);
    return user;
}

OrderedJsonObject SimpleUser::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"name"_s, name)
        .add(u"username"_s, username)
        .add(u"thumb"_s, thumb)
        .add(u"image"_s, image)
        .add(u"connection"_s, RecordJson::position(connection))
        .add(u"subscription_status"_s, RecordJson::position(subscriptionStatus));
}

QJsonObject SimpleUser::toJson() const
{
    return toOrderedJson().toObject();
}

ChatUser ChatUser::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"ChatUser"_s);
    // The values fill the members in the order of their declaration: id, name, thumb, username.
    // All four are QString, so a swapped pair would still compile and put texts under the wrong
    // names.
    return {requireString(o, u"_id"_s), requireString(o, u"name"_s), requireString(o, u"thumb"_s),
            requireString(o, u"username"_s)};
}

// Copies the four shared texts and drops image, connection and subscription status. SimpleUser
// declares username before thumb and ChatUser the other way round, so the order here follows
// ChatUser.
ChatUser ChatUser::fromSimpleUser(const SimpleUser &user)
{
    return {user.id, user.name, user.thumb, user.username};
}

OrderedJsonObject ChatUser::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"name"_s, name)
        .add(u"thumb"_s, thumb)
        .add(u"username"_s, username);
}

QJsonObject ChatUser::toJson() const
{
    return toOrderedJson().toObject();
}

// Every field is written, changed or not: an UpdateUser whose availability was never set sends the
// position of everyone. The form must therefore fill in the current values first.
OrderedJsonObject UpdateUser::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"name"_s, name)
        .add(u"username"_s, username)
        .add(u"email"_s, email)
        .add(u"availability"_s, RecordJson::position(availability));
}

QJsonObject UpdateUser::toJson() const
{
    return toOrderedJson().toObject();
}

UpdateProfilePictureResponse UpdateProfilePictureResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"UpdateProfilePictureResponse"_s);
    // Positional again: thumb is declared before image, and both are QString.
    return {requireString(o, u"thumb"_s), requireString(o, u"image"_s)};
}

OrderedJsonObject UpdateProfilePictureResponse::toOrderedJson() const
{
    return OrderedJsonObject().add(u"thumb"_s, thumb).add(u"image"_s, image);
}

QJsonObject UpdateProfilePictureResponse::toJson() const
{
    return toOrderedJson().toObject();
}

// The password goes into the body as it stands in the model, so neither this object nor the one
// from toJson belongs in a log.
OrderedJsonObject RegisterModel::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"name"_s, name)
        .add(u"username"_s, username)
        .add(u"email"_s, email)
        .add(u"password"_s, password)
        .add(u"platforms"_s, RecordJson::intList(platforms));
}

QJsonObject RegisterModel::toJson() const
{
    return toOrderedJson().toObject();
}
