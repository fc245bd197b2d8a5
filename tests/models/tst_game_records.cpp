/*
 * Checks how the game records are read from JSON and written back. The _data slots queue rows that
 * name a record, one of its keys, a replacement value and either the value expected back or the
 * name of the expected error. The test slots pass the shared registry to checkRoundTrip or
 * checkChangedKey, so a record named in a row needs an entry there.
 */
#include "models/game.h"
#include "models/rawg_game.h"
#include "record_table.h"

#include <QTest>

using namespace RecordTable;
using namespace Qt::StringLiterals;

static const Registry &registry()
{
    // Built on the first call and shared by later ones. The key is the name that table rows use,
    // and entry ties a record type to its fixture file.
    static const Registry records{
        {u"Game"_s, entry<Game>("game.json")},
        {u"MinimalGame"_s, entry<MinimalGame>("minimal_game.json")},
        {u"PlatformGame"_s, entry<PlatformGame>("platform_game.json")},
        {u"PlatformWithGameMatches"_s, entry<PlatformWithGameMatches>("platform_with_game_matches.json")},
        {u"TinyRawgGame"_s, entry<TinyRawgGame>("tiny_rawg_game.json")},
        {u"RawgGamesResponse"_s, entry<RawgGamesResponse>("rawg_games_page.json")},
    };
    return records;
}

class TestGameRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        addRoundTripColumns();
        addRoundTripRow("Game", "_id name slug gameId background screenshots description platforms");
        addRoundTripRow("MinimalGame", "_id name background slug gameId");
        addRoundTripRow("PlatformGame", "_id count name background slug");
        addRoundTripRow("PlatformWithGameMatches", "platform games");
        addRoundTripRow("TinyRawgGame", "name id background_image");
        addRoundTripRow("RawgGamesResponse",
                        "count next previous results seo_title seo_description seo_keywords "
                        "seo_h1 noindex nofollow description nofollow_collections");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // background is left out because it may be missing or null; optionalKeys_data covers it.
        addRequiredKeyRows("Game", {{"_id", Kind::text},
                                    {"name", Kind::text},
                                    {"slug", Kind::text},
                                    {"gameId", Kind::integer},
                                    {"screenshots", Kind::textList},
                                    {"description", Kind::text},
                                    {"platforms", Kind::intList}});
        // _id is not listed: a MinimalGame without one is read with an empty id.
        addRequiredKeyRows("MinimalGame",
                           {{"name", Kind::text}, {"slug", Kind::text}, {"gameId", Kind::integer}});
        addRequiredKeyRows(
            "PlatformGame",
            {{"_id", Kind::text}, {"count", Kind::integer}, {"name", Kind::text}, {"slug", Kind::text}});
        addRequiredKeyRows("PlatformWithGameMatches",
                           {{"platform", Kind::integer}, {"games", Kind::objectList}});
        addRequiredKeyRows("TinyRawgGame", {{"name", Kind::text}, {"id", Kind::integer}});
        // next and previous are absent from this list since both may be missing.
        addRequiredKeyRows("RawgGamesResponse", {{"count", Kind::integer},
                                                 {"results", Kind::objectList},
                                                 {"seo_title", Kind::text},
                                                 {"seo_description", Kind::text},
                                                 {"seo_keywords", Kind::text},
                                                 {"seo_h1", Kind::text},
                                                 {"noindex", Kind::boolean},
                                                 {"nofollow", Kind::boolean},
                                                 {"description", Kind::text},
                                                 {"nofollow_collections", Kind::textList}});
        // One bad element fails the whole record: this game has _id, count and name but no slug,
        // and the list is not read with the game left out.
        addRow("PlatformWithGameMatches", "games", u"with a game missing its slug"_s,
               QJsonArray{QJsonObject{{u"_id"_s, u"g"_s}, {u"count"_s, 1}, {u"name"_s, u"n"_s}}},
               u"TypeError"_s);
        addRow("RawgGamesResponse", "results", u"with a hit missing its id"_s,
               QJsonArray{QJsonObject{{u"name"_s, u"n"_s}}}, u"TypeError"_s);
        addReadRow("RawgGamesResponse", "results", u"empty"_s, QJsonArray{}, QJsonArray{});
    }
    void requiredKeys() { checkChangedKey(registry()); }

    void optionalKeys_data()
    {
        addColumns();
        // For these three records a missing background and a null one read alike, as null, but a
        // number is refused instead of being turned into text.
        for (const char *record : {"Game", "MinimalGame", "PlatformGame"}) {
            addReadRow(record, "background", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
            addReadRow(record, "background", u"null"_s, QJsonValue::Null, QJsonValue::Null);
            addRow(record, "background", u"as integer"_s, 1, u"TypeError"_s);
        }
        addReadRow("TinyRawgGame", "background_image", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
        addReadRow("TinyRawgGame", "background_image", u"null"_s, QJsonValue::Null, QJsonValue::Null);
        addRow("TinyRawgGame", "background_image", u"as list"_s, QJsonArray{}, u"TypeError"_s);

        // A recommendation may come without an id, but a null or mistyped one fails.
        addReadRow("MinimalGame", "_id", u"missing"_s, QJsonValue::Undefined, u""_s);
        addRow("MinimalGame", "_id", u"null"_s, QJsonValue::Null, u"TypeError"_s);
        addRow("MinimalGame", "_id", u"as integer"_s, 7, u"TypeError"_s);

        // The last page of the games database carries a null "next".
        addReadRow("RawgGamesResponse", "next", u"null"_s, QJsonValue::Null, QJsonValue::Null);
        addReadRow("RawgGamesResponse", "next", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
        addRow("RawgGamesResponse", "next", u"as integer"_s, 2, u"TypeError"_s);
        addReadRow("RawgGamesResponse", "previous", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
        addReadRow("RawgGamesResponse", "previous", u"text"_s, u"https://api.rawg.io/api/games?page=1"_s,
                   u"https://api.rawg.io/api/games?page=1"_s);
        // previous is kept as whatever JSON value arrives, unlike next, where an integer is a
        // TypeError.
        addReadRow("RawgGamesResponse", "previous", u"any value"_s, QJsonObject{{u"page"_s, 1}},
                   QJsonObject{{u"page"_s, 1}});
    }
    void optionalKeys() { checkChangedKey(registry()); }

    // Platforms travel as games-database ids; one outside the catalogue fails.
    void platforms_data()
    {
        addColumns();
        // Ids are turned into PlatformId values on reading and must come back as the same ids in
        // the same order.
        addReadRow("Game", "platforms", u"ids"_s, QJsonArray{4, 187}, QJsonArray{4, 187});
        addReadRow("Game", "platforms", u"one id"_s, QJsonArray{18}, QJsonArray{18});
        addReadRow("Game", "platforms", u"xbox series"_s, QJsonArray{186}, QJsonArray{186});
        addReadRow("Game", "platforms", u"none"_s, QJsonArray{}, QJsonArray{});
        // One unknown id fails the list, although 4 is known. The error is a RangeError because
        // the type is right and just the value lies outside the catalogue.
        addRow("Game", "platforms", u"unknown id"_s, QJsonArray{4, 999}, u"RangeError"_s);
        // 16 is the id of PlayStation 3, but 5 is merely the position of playstation5 and no
        // platform has it as an id.
        addRow("Game", "platforms", u"a position, not an id"_s, QJsonArray{16, 5}, u"RangeError"_s);
        // This record holds its platform as a plain number without a catalogue lookup, so 999
        // passes unchanged.
        addReadRow("PlatformWithGameMatches", "platform", u"unknown id kept"_s, 999, 999);
    }
    void platforms() { checkChangedKey(registry()); }

    void readPlatformsAreTheCataloguePlatforms()
    {
        const Game game = Game::fromJson(fixture(u"game.json"_s));
        // The tables above compare JSON, where a platform is an id on both sides; this shows that
        // the ids in the fixture, 4 and 187, really become enumeration values.
        QCOMPARE(game.platforms, (QList<PlatformId>{PlatformId::pc, PlatformId::playstation5}));
    }
};

QTEST_GUILESS_MAIN(TestGameRecords)
#include "tst_game_records.moc"
