/*
 * Checks what is read from match records and what is written for match requests. Changed keys go
 * through the shared registry and checkChangedKey, while one full Match is compared as a whole.
 * Request bodies are compared as exact text, so a changed key order fails even when the JSON means
 * the same. Moment values run through both halves: zone and precision differ by key, and expected
 * local times are computed on the machine that runs the tests.
 */
#include "core/moment.h"
#include "models/match.h"
#include "models/match_requests.h"
#include "models/platform_catalogue.h"
#include "record_table.h"

#include <QTest>
#include <QUrl>

using namespace RecordTable;
using namespace Qt::StringLiterals;

// A Match is only read; the tables look at what it read through this view:
// enumerations as positions, dates as their ISO-8601 text, optional values as
// null when none.
static OrderedJsonObject matchView(const Match &match)
{
    // Read rows compare their expected value with this view, so a Match key needs an entry here
    // before it can have one. Platform appears as a position: id 187 in the JSON shows as 5.
    return OrderedJsonObject()
        .add(u"status"_s, EnumInfo::position(match.status))
        .add(u"platform"_s, EnumInfo::position(match.platform))
        .add(u"date"_s, match.date.toIsoString())
        .add(u"inviteds"_s, QJsonArray::fromStringList(match.inviteds))
        .add(u"createdAt"_s, match.createdAt.toIsoString())
        .add(u"tournament"_s, match.tournament ? QJsonValue(*match.tournament) : QJsonValue())
        .add(u"updatedAt"_s, match.updatedAt ? QJsonValue(match.updatedAt->toIsoString()) : QJsonValue());
}

static const Registry &registry()
{
    static const Registry records{
        {u"Match"_s, {u"match.json"_s, [](const QJsonObject &o) { return matchView(Match::fromJson(o)); }}},
        {u"MatchReady"_s, entry<MatchReady>("match_ready.json")},
        {u"Invitation"_s, entry<Invitation>("invitation.json")},
    };
    return records;
}

// The parse result is dereferenced unchecked, so pass just text that Moment::parse accepts.
static Moment moment(const char *text)
{
    return *Moment::parse(QString::fromLatin1(text));
}
// Local text depends on the time zone of the machine, so it cannot be a literal: 18:30 UTC is
// 20:30 in a zone two hours ahead.
static QString localText(const char *utcText)
{
    return moment(utcText).toLocal().toIsoString();
}

// A failing QCOMPARE returns from this helper alone, not from the test, so keep the call as the
// last step of the caller.
static void compareText(const QByteArray &written, const char *expected)
{
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(expected));
}

class TestMatchRecords : public QObject {
    Q_OBJECT

private slots:
    void readsAFullMatch()
    {
        Match expected;
        expected.id = u"m1"_s;
        expected.game = u"g1"_s;
        expected.platform = PlatformId::playstation5;
        expected.date = moment("2024-05-01T18:30:00.000Z").toLocal();
        expected.user = u"u1"_s;
        expected.inviteds = QStringList{u"u2"_s, u"u3"_s};
        expected.title = u"Friday raid"_s;
        expected.description = u"Bring snacks"_s;
        expected.duration = 90;
        expected.joined = QStringList{u"u2"_s};
        expected.isPrivate = true;
        expected.tournament = u"t1"_s;
        expected.status = MatchStatus::running;
        expected.createdAt = moment("2024-04-20T09:00:00.000Z");
        expected.lanEnabled = true;
        expected.blockedUsers = QStringList{u"u9"_s};
        expected.updatedAt = moment("2024-04-21T10:15:30.250Z");
        QVERIFY(Match::fromJson(fixture(u"match.json"_s)) == expected);
    }

    void roundTrip_data()
    {
        addRoundTripColumns();
        // Match has no row here, since its view shows positions and converted dates instead of
        // what the JSON held.
        addRoundTripRow("MatchReady", "title match");
        addRoundTripRow("Invitation", "name url match img user");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // status, tournament and updatedAt are left out: a bad status falls back to position 0,
        // and the other two may be missing.
        addRequiredKeyRows("Match", {{"_id", Kind::text},
                                     {"game", Kind::text},
                                     {"platform", Kind::integer},
                                     {"date", Kind::date},
                                     {"user", Kind::text},
                                     {"inviteds", Kind::textList},
                                     {"title", Kind::text},
                                     {"description", Kind::text},
                                     {"duration", Kind::integer},
                                     {"joined", Kind::textList},
                                     {"private", Kind::boolean},
                                     {"createdAt", Kind::date},
                                     {"lanEnabled", Kind::boolean},
                                     {"blockedUsers", Kind::textList}});
        addRequiredKeyRows("MatchReady", {{"title", Kind::text}, {"match", Kind::text}});
        addRequiredKeyRows(
            "Invitation",
            {{"name", Kind::text}, {"url", Kind::text}, {"match", Kind::text}, {"user", Kind::text}});
        addReadRow("Match", "inviteds", u"empty"_s, QJsonArray{}, QJsonArray{});
    }
    void requiredKeys() { checkChangedKey(registry()); }

    void optionalKeys_data()
    {
        addColumns();
        for (const char *key : {"tournament", "updatedAt"}) {
            addReadRow("Match", key, u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
            addReadRow("Match", key, u"null"_s, QJsonValue::Null, QJsonValue::Null);
        }
        addRow("Match", "tournament", u"as integer"_s, 3, u"TypeError"_s);
        // Text that does not parse as a date gives the same TypeError as a value of the wrong JSON
        // type.
        addRow("Match", "updatedAt", u"not a date"_s, u"soon"_s, u"TypeError"_s);
        addReadRow("Invitation", "img", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
        addReadRow("Invitation", "img", u"null"_s, QJsonValue::Null, QJsonValue::Null);
        addRow("Invitation", "img", u"as integer"_s, 3, u"TypeError"_s);
    }
    void optionalKeys() { checkChangedKey(registry()); }

    void positions_data()
    {
        addColumns();
        for (int position = 0; position < 4; ++position)
            addReadRow("Match", "status", QString::number(position), position, position);
        // Whatever is not a valid position reads as 0, which is waiting, instead of failing the
        // match. 4 is the first number past the end, and the text "1" is not converted to a
        // number.
        for (const auto &[label, value] :
             QList<std::pair<QString, QJsonValue>>{{u"4"_s, 4},
                                                   {u"7"_s, 7},
                                                   {u"-1"_s, -1},
                                                   {u"text"_s, u"1"_s},
                                                   {u"null"_s, QJsonValue::Null},
                                                   {u"missing"_s, QJsonValue::Undefined}}) {
            addReadRow("Match", "status", label, value, 0);
        }
        // platform travels as a games-database id and becomes an enumeration value, so the two
        // numbers differ: xboxSeries arrives as 186 and is viewed as position 16. Unlike status,
        // an unknown platform has no fallback.
        for (const PlatformId platform : PlatformCatalogue::allPlatforms()) {
            addReadRow("Match", "platform", EnumInfo::name(platform), PlatformCatalogue::rawgId(platform),
                       EnumInfo::position(platform));
        }
        addRow("Match", "platform", u"999"_s, 999, u"RangeError"_s);
        addRow("Match", "platform", u"a position, not an id"_s, 5, u"RangeError"_s);
    }
    void positions() { checkChangedKey(registry()); }

    // "date" is turned into local time; "createdAt" and "updatedAt" keep their zone.
    void dates_data()
    {
        addColumns();
        addReadRow("Match", "date", u"utc"_s, u"2024-05-01T18:30:00.000Z"_s,
                   localText("2024-05-01T18:30:00.000Z"));
        // 18:30 at an offset of 5 hours 45 minutes is 12:45 UTC, which is then shown in local
        // time.
        addReadRow("Match", "date", u"offset"_s, u"2024-05-01T18:30:00+05:45"_s,
                   localText("2024-05-01T12:45:00.000Z"));
        // Text without a zone is taken as local already, so nothing shifts and the microseconds
        // survive.
        addReadRow("Match", "date", u"no zone"_s, u"2024-05-01T18:30:00.123456"_s,
                   u"2024-05-01T18:30:00.123456"_s);
        addReadRow("Match", "createdAt", u"utc"_s, u"2024-05-01T18:30:00.000Z"_s,
                   u"2024-05-01T18:30:00.000Z"_s);
        // The offset itself is not kept: 18:30 at three hours behind UTC is stored as 21:30 UTC.
        addReadRow("Match", "createdAt", u"offset"_s, u"2024-05-01T18:30:00-03:00"_s,
                   u"2024-05-01T21:30:00.000Z"_s);
        // A space is accepted in place of the T, and the written form has three fraction digits
        // even when the input has none. No Z is added, as the text states no zone.
        addReadRow("Match", "createdAt", u"no zone"_s, u"2024-05-01 18:30:00"_s,
                   u"2024-05-01T18:30:00.000"_s);
        addReadRow("Match", "updatedAt", u"utc"_s, u"2024-05-01T18:30:00.5Z"_s,
                   u"2024-05-01T18:30:00.500Z"_s);
        addReadRow("Match", "updatedAt", u"no zone"_s, u"2024-05-01T18:30:00"_s,
                   u"2024-05-01T18:30:00.000"_s);
    }
    void dates() { checkChangedKey(registry()); }

    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");

        // The values follow the field order of CreateMatch: 4200 is the game, 187 the platform as
        // a games-database id and 90 the duration. The date keeps its microseconds.
        CreateMatch create{
            u"Raid"_s, u"Bring snacks"_s, moment("2024-05-01T18:30:00.123456Z"), {u"u2"_s}, 4200, 187, 90,
            true};
        QTest::newRow("CreateMatch")
            << create.toOrderedJson().toJsonText()
            << QByteArray("{\"title\":\"Raid\",\"description\":\"Bring snacks\","
                          "\"date\":\"2024-05-01T18:30:00.123456Z\",\"inviteds\":[\"u2\"],"
                          "\"game\":4200,\"platform\":187,\"duration\":90,\"lanEnabled\":true}");
        // The written date is UTC even when the moment is local, so the expected text holds in any
        // time zone.
        create.date = moment("2024-05-01T18:30:00.000Z").toLocal();
        create.inviteds.clear();
        QTest::newRow("CreateMatch with a local moment")
            << create.toOrderedJson().toJsonText()
            << QByteArray(
                   "{\"title\":\"Raid\",\"description\":\"Bring "
                   "snacks\",\"date\":\"2024-05-01T18:30:00.000Z\","
                   "\"inviteds\":[],\"game\":4200,\"platform\":187,\"duration\":90,\"lanEnabled\":true}");

        // EditMatchModel sends its date as whole milliseconds since the epoch, not as ISO text
        // like CreateMatch, so the microseconds must be cut off.
        const auto edit = [](qint64 micros) {
            return EditMatchModel{u"T"_s, u"D"_s, Moment::fromMicrosecondsSinceEpoch(micros)}
                .toOrderedJson()
                .toJsonText();
        };
        // 1714588200123999 microseconds are 1714588200123.999 milliseconds; the rest is dropped,
        // not rounded up.
        QTest::newRow("EditMatchModel")
            << edit(1714588200123999)
            << QByteArray("{\"title\":\"T\",\"description\":\"D\",\"date\":1714588200123}");
        QTest::newRow("EditMatchModel half a millisecond after the epoch")
            << edit(500) << QByteArray("{\"title\":\"T\",\"description\":\"D\",\"date\":0}");
        // Division rounds down, not towards zero: -500 microseconds are -0.5 milliseconds, which
        // becomes -1. Plain integer division would give 0 here.
        QTest::newRow("EditMatchModel half a millisecond before the epoch")
            << edit(-500) << QByteArray("{\"title\":\"T\",\"description\":\"D\",\"date\":-1}");

        // type is written by name here, while Match reads its status as a position. sort, limit
        // and sortBy come from the defaults, and an unset cursor leaves its key out.
        MatchesFilter filter;
        filter.type = MatchesFilterType::created;
        QTest::newRow("MatchesFilter without cursor")
            << filter.toOrderedJson().toJsonText()
            << QByteArray("{\"type\":\"created\",\"sort\":\"desc\",\"limit\":10,\"sortBy\":\"date\"}");
        filter.type = MatchesFilterType::joined;
        filter.cursor = u"m9"_s;
        QTest::newRow("MatchesFilter with cursor")
            << filter.toOrderedJson().toJsonText()
            << QByteArray("{\"type\":\"joined\",\"sort\":\"desc\",\"limit\":10,\"sortBy\":\"date\","
                          "\"cursor\":\"m9\"}");

        QTest::newRow("BlockMatchUserDto") << BlockMatchUserDto{u"m1"_s, u"u2"_s}.toOrderedJson().toJsonText()
                                           << QByteArray("{\"matchId\":\"m1\",\"userId\":\"u2\"}");
        QTest::newRow("JoinLiveMatchRoomDto")
            << JoinLiveMatchRoomDto{u"m1"_s, true, false}.toOrderedJson().toJsonText()
            << QByteArray("{\"match\":\"m1\",\"audio\":true,\"video\":false}");
        // An unset image is written as null, whereas an unset filter cursor has no key at all.
        QTest::newRow("Invitation without image")
            << Invitation{u"Raid"_s, u"https://x/m1"_s, u"m1"_s, u"u1"_s, std::nullopt}
                   .toOrderedJson()
                   .toJsonText()
            << QByteArray("{\"name\":\"Raid\",\"url\":\"https://x/"
                          "m1\",\"match\":\"m1\",\"img\":null,\"user\":\"u1\"}");
    }
    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        compareText(written, expected.constData());
    }

    void matchesFilterQueryKeepsItsOrder_data()
    {
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("no cursor") << QString() << QByteArray("type=all&sort=desc&limit=10&sortBy=date");
        QTest::newRow("cursor") << u"m9"_s << QByteArray("type=all&sort=desc&limit=10&sortBy=date&cursor=m9");
        // The characters &, =, + and # have a meaning in a URL, so each must be escaped or the
        // cursor would be split, altered or cut short.
        QTest::newRow("cursor with delimiters")
            << u"a&b=c+d #e"_s
            << QByteArray("type=all&sort=desc&limit=10&sortBy=date&cursor=a%26b%3Dc%2Bd%20%23e");
        // The percent sign itself becomes %25; left as it is, %41 would be decoded to the letter A
        // and the cursor would read 100A.
        QTest::newRow("cursor with a percent sign")
            << u"100%41"_s << QByteArray("type=all&sort=desc&limit=10&sortBy=date&cursor=100%2541");
    }
    void matchesFilterQueryKeepsItsOrder()
    {
        QFETCH(QString, cursor);
        QFETCH(QByteArray, query);
        MatchesFilter filter;
        if (!cursor.isNull())
            filter.cursor = cursor;
        QUrl url(u"http://127.0.0.1/match/player-matches"_s);
        url.setQuery(filter.toQuery());
        QCOMPARE(url.query(QUrl::FullyEncoded).toLatin1(), query);
        // Decoding must give the cursor back. Without one, the lookup returns an empty string,
        // which compares equal to the null one.
        QCOMPARE(QUrlQuery(url).queryItemValue(u"cursor"_s, QUrl::FullyDecoded), cursor);
    }

    void createMatchDateField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("offset") << u"2024-05-01T10:00:00+02:00"_s << u"2024-05-01T08:00:00.000Z"_s;
        QTest::newRow("utc") << u"2024-05-01T10:00:00.123456Z"_s << u"2024-05-01T10:00:00.123456Z"_s;
        // Field text without a zone means local time, so the expected UTC text is worked out at
        // run time.
        QTest::newRow("local") << u"2024-05-01 10:00:00"_s
                               << moment("2024-05-01T10:00:00").toUtc().toIsoString();
    }
    void createMatchDateField()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        const Moment date = CreateMatch::dateFromField(field);
        QVERIFY(date.isUtc());
        QCOMPARE(date.toIsoString(), written);
    }

    void createMatchDateFieldEmptyIsNowInUtc()
    {
        // The current time cannot be compared with a fixed text, so just the UTC flag and the
        // trailing Z are checked.
        const Moment date = CreateMatch::dateFromField(QString());
        QVERIFY(date.isUtc());
        const CreateMatch create{{}, {}, date, {}, 0, 0, 0, false};
        QVERIFY(create.toJson().value(u"date"_s).toString().endsWith(u'Z'));
    }

    void createMatchDateFieldRefusesOtherText()
    {
        // Unreadable text is an ArgumentError here, while a bad date in a Match is a TypeError;
        // failureOf gives the name of the error thrown.
        QCOMPARE(failureOf([] { CreateMatch::dateFromField(u"tomorrow"_s); }), u"ArgumentError"_s);
    }
};

QTEST_GUILESS_MAIN(TestMatchRecords)
#include "tst_match_records.moc"
