/*
 * Reads pages of the RAWG game list, and the single games in them, from JSON and writes them back.
 * A page reads its games as a list of TinyRawgGame records, so the two types work as outer and
 * inner level. The keys use underscores while the fields don't, and reader and writer each spell
 * them out, so a renamed key has to be changed in both.
 */
#include "models/rawg_game.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

TinyRawgGame TinyRawgGame::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"TinyRawgGame"_s);
    TinyRawgGame game;
    game.name = requireString(o, u"name"_s);
    game.id = requireInt(o, u"id"_s);
    // The image is the one field a game may lack; the name and the id are required.
    game.backgroundImage = optionalString(o, u"background_image"_s);
    return game;
}

OrderedJsonObject TinyRawgGame::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"name"_s, name)
        .add(u"id"_s, id)
        .add(u"background_image"_s, RecordJson::textOrNull(backgroundImage));
}

QJsonObject TinyRawgGame::toJson() const
{
    return toOrderedJson().toObject();
}

RawgGamesResponse RawgGamesResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"RawgGamesResponse"_s);
    RawgGamesResponse page;
    page.count = requireInt(o, u"count"_s);
    page.next = optionalString(o, u"next"_s);
    // Read without the strict helpers, so a value of another type than text is accepted too. For a
    // missing key value() gives an undefined value, not null.
    const QJsonValue previous = o.value(u"previous"_s);
    // Undefined must not stay in the field: inserting it into a QJsonObject removes the key, so
    // toJson would lose "previous". As null, the key is written.
    page.previous = previous.isUndefined() ? QJsonValue(QJsonValue::Null) : previous;
    page.results = RecordJson::requireRecordList<TinyRawgGame>(o, u"results"_s);
    page.seoTitle = requireString(o, u"seo_title"_s);
    page.seoDescription = requireString(o, u"seo_description"_s);
    page.seoKeywords = requireString(o, u"seo_keywords"_s);
    page.seoH1 = requireString(o, u"seo_h1"_s);
    page.noindex = requireBool(o, u"noindex"_s);
    page.nofollow = requireBool(o, u"nofollow"_s);
    page.description = requireString(o, u"description"_s);
    page.nofollowCollections = requireStringList(o, u"nofollow_collections"_s);
    return page;
}

OrderedJsonObject RawgGamesResponse::toOrderedJson() const
{
    // A missing "next" or "previous" is written as null, so the output has all twelve keys even
    // when the reply had fewer.
    return OrderedJsonObject()
        .add(u"count"_s, count)
        .add(u"next"_s, RecordJson::textOrNull(next))
        .add(u"previous"_s, previous)
        .add(u"results"_s, RecordJson::writeRecordList(results))
        .add(u"seo_title"_s, seoTitle)
        .add(u"seo_description"_s, seoDescription)
        .add(u"seo_keywords"_s, seoKeywords)
        .add(u"seo_h1"_s, seoH1)
        .add(u"noindex"_s, noindex)
        .add(u"nofollow"_s, nofollow)
        .add(u"description"_s, description)
        .add(u"nofollow_collections"_s, RecordJson::textList(nofollowCollections));
}

QJsonObject RawgGamesResponse::toJson() const
{
    return toOrderedJson().toObject();
}
