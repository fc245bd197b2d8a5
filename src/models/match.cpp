/*
 * Turns the service's JSON into matches, match-ready notices and invitations, and writes the last
 * two back out. Each reader first takes the value as an object and then pulls its fields out by
 * key. Each writer lists its pairs once, in toOrderedJson, and toJson converts that result, so a
 * key added there shows up in both forms.
 */
#include "models/match.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

Match Match::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"Match"_s);
    Match match;
    match.status = RecordJson::positionOrFirst<MatchStatus>(o, u"status"_s);
    match.id = requireString(o, u"_id"_s);
    match.game = requireString(o, u"game"_s);
    match.platform = RecordJson::requirePlatform(o, u"platform"_s);
    match.date = requireDate(o, u"date"_s).toLocal();
    match.user = requireString(o, u"user"_s);
    match.inviteds = requireStringList(o, u"inviteds"_s);
    match.title = requireString(o, u"title"_s);
    match.description = requireString(o, u"description"_s);
    match.duration = requireInt(o, u"duration"_s);
    match.joined = requireStringList(o, u"joined"_s);
    match.isPrivate = requireBool(o, u"private"_s);
    match.tournament = optionalString(o, u"tournament"_s);
    match.createdAt = requireDate(o, u"createdAt"_s);
    match.lanEnabled = requireBool(o, u"lanEnabled"_s);
    match.blockedUsers = requireStringList(o, u"blockedUsers"_s);
    match.updatedAt = optionalDate(o, u"updatedAt"_s);
    return match;
}

MatchReady MatchReady::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"MatchReady"_s);
    // The values fill the fields by position, title first and match second. Both are strings, so a
    // swapped pair would still compile.
    return {requireString(o, u"title"_s), requireString(o, u"match"_s)};
}

OrderedJsonObject MatchReady::toOrderedJson() const
{
    return OrderedJsonObject().add(u"title"_s, title).add(u"match"_s, match);
}

QJsonObject MatchReady::toJson() const
{
    return toOrderedJson().toObject();
}

Invitation Invitation::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"Invitation"_s);
    // These also go in by position and must follow the declaration order name, url, match, user,
    // img. The writer below uses another order, with "img" ahead of "user".
    return {requireString(o, u"name"_s), requireString(o, u"url"_s), requireString(o, u"match"_s),
            requireString(o, u"user"_s), optionalString(o, u"img"_s)};
}

OrderedJsonObject Invitation::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"name"_s, name)
        .add(u"url"_s, url)
        .add(u"match"_s, match)
        .add(u"img"_s, RecordJson::textOrNull(img))
        .add(u"user"_s, user);
}

QJsonObject Invitation::toJson() const
{
    return toOrderedJson().toObject();
}
