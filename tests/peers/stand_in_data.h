#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

// Lookups in the stand-in's seeded data, as DevserverProcess::data() returns it.
namespace StandInData {

// The id of the user with that user name; empty when there is none.
inline QString userId(const QJsonObject &data, const QString &username)
{
    for (const QJsonValue &user : data.value(QStringLiteral("users")).toArray()) {
        if (user.toObject().value(QStringLiteral("username")).toString() == username)
            return user.toObject().value(QStringLiteral("_id")).toString();
    }
    return {};
}

// The id of the friendship between the two users, which is also their direct chat's room.
inline QString friendshipId(const QJsonObject &data, const QString &first, const QString &second)
{
    for (const QJsonValue &value : data.value(QStringLiteral("friendships")).toArray()) {
        const QJsonObject friendship = value.toObject();
        const QSet<QString> pair{friendship.value(QStringLiteral("user1")).toString(),
                                 friendship.value(QStringLiteral("user2")).toString()};
        if (pair == QSet<QString>{first, second})
            return friendship.value(QStringLiteral("_id")).toString();
    }
    return {};
}

} // namespace StandInData
