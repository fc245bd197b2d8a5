/*
 * Converts the game records and the per-platform game lists to and from JSON. Each record reads
 * its keys strictly, apart from the optional background and MinimalGame's id, and writes them from
 * toOrderedJson in the order its fields are declared. The records share many keys but no code, so
 * a change to a common key such as "slug" has to be made in each of them.
 */
#include "models/game.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

Game Game::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"Game"_s);
    Game game;
    game.id = requireString(o, u"_id"_s);
    game.name = requireString(o, u"name"_s);
    game.slug = requireString(o, u"slug"_s);
    game.gameId = requireInt(o, u"gameId"_s);
    game.background = optionalString(o, u"background"_s);
    game.screenshots = requireStringList(o, u"screenshots"_s);
    game.description = requireString(o, u"description"_s);
    // Converts the sent ids to PlatformId values, so one unknown id fails the whole game, not just
    // that list entry.
    game.platforms = RecordJson::requirePlatformList(o, u"platforms"_s);
    return game;
}

OrderedJsonObject Game::toOrderedJson() const
{
    // Key order differs between the records: "background" follows "gameId" here but precedes
    // "slug" in MinimalGame.
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"name"_s, name)
        .add(u"slug"_s, slug)
        .add(u"gameId"_s, gameId)
        .add(u"background"_s, RecordJson::textOrNull(background))
        .add(u"screenshots"_s, RecordJson::textList(screenshots))
        .add(u"description"_s, description)
        .add(u"platforms"_s, RecordJson::platformList(platforms));
}

QJsonObject Game::toJson() const
{
    return toOrderedJson().toObject();
}

MinimalGame MinimalGame::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"MinimalGame"_s);
    MinimalGame game;
    // Testing for the key, not the value, lets a missing "_id" leave the id empty while a null one
    // still reaches requireString and fails.
    if (o.contains(u"_id"_s))
        game.id = requireString(o, u"_id"_s);
    game.name = requireString(o, u"name"_s);
    game.background = optionalString(o, u"background"_s);
    game.slug = requireString(o, u"slug"_s);
    game.gameId = requireInt(o, u"gameId"_s);
    return game;
}

OrderedJsonObject MinimalGame::toOrderedJson() const
{
    // "_id" is written even when the id is empty, so a record read without that key gains one with
    // an empty text.
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"name"_s, name)
        .add(u"background"_s, RecordJson::textOrNull(background))
        .add(u"slug"_s, slug)
        .add(u"gameId"_s, gameId);
}

QJsonObject MinimalGame::toJson() const
{
    return toOrderedJson().toObject();
}

PlatformGame PlatformGame::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"PlatformGame"_s);
    PlatformGame game;
    game.id = requireString(o, u"_id"_s);
    game.count = requireInt(o, u"count"_s);
    game.name = requireString(o, u"name"_s);
    game.background = optionalString(o, u"background"_s);
    game.slug = requireString(o, u"slug"_s);
    return game;
}

OrderedJsonObject PlatformGame::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"count"_s, count)
        .add(u"name"_s, name)
        .add(u"background"_s, RecordJson::textOrNull(background))
        .add(u"slug"_s, slug);
}

QJsonObject PlatformGame::toJson() const
{
    return toOrderedJson().toObject();
}

PlatformWithGameMatches PlatformWithGameMatches::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"PlatformWithGameMatches"_s);
    PlatformWithGameMatches platform;
    // Unlike Game's platforms, this id is not looked up in PlatformId, so an id unknown to that
    // enumeration is kept and written back unchanged.
    platform.platform = requireInt(o, u"platform"_s);
    platform.games = RecordJson::requireRecordList<PlatformGame>(o, u"games"_s);
    return platform;
}

OrderedJsonObject PlatformWithGameMatches::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"platform"_s, platform)
        .add(u"games"_s, RecordJson::writeRecordList(games));
}

QJsonObject PlatformWithGameMatches::toJson() const
{
    // As with the other records, the resulting object sorts its keys: "games" comes before
    // "platform" here, the reverse of the ordered form.
    return toOrderedJson().toObject();
}
