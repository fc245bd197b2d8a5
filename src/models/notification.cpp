/*
 * Reads an in-app notification from JSON and writes it back under the same nine keys. The reader
 * fills a default notification field by field, and toJson goes through toOrderedJson, so both
 * written forms hold the same pairs. Reader and writer each spell the keys themselves and must
 * change together.
 */
#include "models/notification.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

NotificationModel NotificationModel::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"NotificationModel"_s);
    NotificationModel notification;
    notification.id = requireString(o, u"_id"_s);
    notification.user = requireString(o, u"user"_s);
    notification.type = RecordJson::requirePosition<NotificationType>(o, u"type"_s);
    notification.title = requireString(o, u"title"_s);
    notification.thumb = optionalString(o, u"thumb"_s);
    notification.sender = optionalString(o, u"sender"_s);
    notification.path = requireString(o, u"path"_s);
    notification.read = requireBool(o, u"read"_s);
    // Taken as read, without the turn into local time that Match::fromJson makes for its date.
    notification.date = requireDate(o, u"date"_s);
    return notification;
}

OrderedJsonObject NotificationModel::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"user"_s, user)
        .add(u"type"_s, RecordJson::position(type))
        .add(u"title"_s, title)
        .add(u"thumb"_s, RecordJson::textOrNull(thumb))
        .add(u"sender"_s, RecordJson::textOrNull(sender))
        .add(u"path"_s, path)
        .add(u"read"_s, read)
        .add(u"date"_s, RecordJson::date(date));
}

QJsonObject NotificationModel::toJson() const
{
    return toOrderedJson().toObject();
}
