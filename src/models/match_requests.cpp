/*
 * Builds what the app sends about matches: the bodies for creating and editing one, for blocking a
 * player and for asking for a room token, plus the filter of the match lists. The bodies are put
 * together in toOrderedJson, and toJson only converts that form. The filter can also become a URL
 * query, which is built on its own and not from the JSON form.
 */
#include "models/match_requests.h"

#include "core/failures.h"
#include "models/record_json.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// QUrlQuery takes "%XX" in a value as already encoded and leaves "+" alone,
// which servers read as a blank; a value encoded in full keeps every character.
void addQueryValue(QUrlQuery &query, const QString &key, const QString &value)
{
    // The encoded bytes are plain ASCII, so reading them as Latin-1 changes nothing: "a+b" goes in
    // as "a%2Bb" and "50%" as "50%25". The key is added as it stands.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

Moment CreateMatch::dateFromField(const QString &fieldText)
{
    // Only a text with no characters at all means "now"; one made of blanks goes on to the parser.
    if (fieldText.isEmpty())
        return Moment::now().toUtc();
    const auto moment = Moment::parse(fieldText);
    if (!moment)
        throw ArgumentError(u"Invalid date format: "_s + fieldText);
    return moment->toUtc();
}

OrderedJsonObject CreateMatch::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"title"_s, title)
        .add(u"description"_s, description)
        .add(u"date"_s, RecordJson::date(date.toUtc()))
        .add(u"inviteds"_s, RecordJson::textList(inviteds))
        .add(u"game"_s, game)
        .add(u"platform"_s, platform)
        .add(u"duration"_s, duration)
        .add(u"lanEnabled"_s, lanEnabled);
}

QJsonObject CreateMatch::toJson() const
{
    return toOrderedJson().toObject();
}

OrderedJsonObject EditMatchModel::toOrderedJson() const
{
    // The date goes out as a number here, while CreateMatch sends it as a text, so the two bodies
    // can't share one date writer.
    return OrderedJsonObject()
        .add(u"title"_s, title)
        .add(u"description"_s, description)
        .add(u"date"_s, date.millisecondsSinceEpoch());
}

QJsonObject EditMatchModel::toJson() const
{
    return toOrderedJson().toObject();
}

OrderedJsonObject MatchesFilter::toOrderedJson() const
{
    // A named object is needed because "cursor" joins the chain only on a condition. A cursor that
    // is set but empty is still written.
    OrderedJsonObject object;
    object.add(u"type"_s, EnumInfo::name(type))
        .add(u"sort"_s, EnumInfo::name(sort))
        .add(u"limit"_s, limit)
        .add(u"sortBy"_s, EnumInfo::name(sortBy));
    if (cursor)
        object.add(u"cursor"_s, *cursor);
    return object;
}

QJsonObject MatchesFilter::toJson() const
{
    return toOrderedJson().toObject();
}

QUrlQuery MatchesFilter::toQuery() const
{
    // The pairs are spelled out a second time here, so a new filter field has to be added both
    // here and in toOrderedJson.
    QUrlQuery query;
    addQueryValue(query, u"type"_s, EnumInfo::name(type));
    addQueryValue(query, u"sort"_s, EnumInfo::name(sort));
    addQueryValue(query, u"limit"_s, QString::number(limit));
    addQueryValue(query, u"sortBy"_s, EnumInfo::name(sortBy));
    if (cursor)
        addQueryValue(query, u"cursor"_s, *cursor);
    return query;
}

OrderedJsonObject BlockMatchUserDto::toOrderedJson() const
{
    return OrderedJsonObject().add(u"matchId"_s, matchId).add(u"userId"_s, userId);
}

QJsonObject BlockMatchUserDto::toJson() const
{
    return toOrderedJson().toObject();
}

OrderedJsonObject JoinLiveMatchRoomDto::toOrderedJson() const
{
    return OrderedJsonObject().add(u"match"_s, match).add(u"audio"_s, audio).add(u"video"_s, video);
}

QJsonObject JoinLiveMatchRoomDto::toJson() const
{
    return toOrderedJson().toObject();
}
