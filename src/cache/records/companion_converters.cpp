/*
 * Copies service records field by field into cache records, without touching the database. Slots
 * that are not assigned stay absent, so an upsert leaves their columns alone. The time stamp comes
 * from the caller, which lets one batch share a single value.
 */
#include "cache/records/companion_converters.h"

GameCompanion toCompanion(const Game &game, const Moment &now)
{
    GameCompanion record;
    record.id = game.id;
    record.name = game.name;
    record.slug = game.slug;
    record.apiId = game.gameId;
    record.platforms = game.platforms;
    record.background = game.background;
    record.screenshots = game.screenshots;
    record.description = game.description;
    record.lastUpdated = now;
    return record;
}

ChatMessageCompanion toCompanion(const ChatMessage &message)
{
    ChatMessageCompanion record;
    record.id = message.id;
    record.status = message.status;
    record.content = message.content;
    record.conversation = message.conversation;
    record.creator = message.creator;
    record.date = message.date;
    // Assigned even when the message has none: a present but empty slot writes NULL, while an
    // absent one would keep the old time.
    record.updatedAt = message.updatedAt;
    record.type = message.type;
    return record;
}

NotificationCompanion toCompanion(const NotificationModel &notification)
{
    NotificationCompanion record;
    record.id = notification.id;
    record.type = notification.type;
    record.title = notification.title;
    record.thumb = notification.thumb;
    record.sender = notification.sender;
    record.path = notification.path;
    // Present in each record, so an upsert replaces the cached read flag with the service's value.
    record.read = notification.read;
    record.date = notification.date;
    return record;
}

UserCompanion toCompanion(const SimpleUser &user, const Moment &now)
{
    UserCompanion record;
    record.id = user.id;
    record.name = user.name;
    record.username = user.username;
    record.thumb = user.thumb;
    record.image = user.image;
    record.subscriptionStatus = user.subscriptionStatus;
    record.lastUpdated = now;
    return record;
}

UserData toUserData(const SimpleUser &user, const Moment &time)
{
    // Positional, so the order must match UserData's fields, with the time before the subscription
    // status; swapping two fields of one type would still compile.
    return UserData{user.id, user.name, user.username, user.thumb, user.image, time, user.subscriptionStatus};
}
