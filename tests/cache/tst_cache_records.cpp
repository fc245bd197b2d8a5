/*
 * Checks how cached records move between C++ values, SQL columns, JSON and printed text. The list,
 * position and date rules come first; later tests use whole rows, companions, table aliases and
 * the upsert statement built on them. Tests with a _data partner run once per row that the partner
 * adds, and the row name shows up in a failure. They share one piece of process-wide state, the
 * default serializer, which has to be installed before a test asks for it. The debug sink is
 * swapped in a single test and put back there.
 */
#include "cache/app_database.h"
#include "cache/sql/custom_value_serializer.h"
#include "cache/sql/platform_list_converter.h"
#include "cache/sql/position_converter.h"
#include "cache/sql/storage_rules.h"
#include "cache/sql/string_list_converter.h"
#include "cache/sql/table_statements.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "expected_schema.h"
#include "models/platform_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text without a zone suffix gives a local time. The parse result is dereferenced without a check,
// so pass only literals that parse.
Moment local(const char *text)
{
    return *Moment::parse(QString::fromLatin1(text));
}

// A bare scalar such as 5 or "x" is wrapped as [5] or ["x"], parsed as an array and taken out
// again, so scalars and arrays go through the same call. Text that does not parse comes back as an
// undefined value.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// Baseline match for the printing, comparison and JSON tests. It mixes filled fields with null
// optionals and an empty list, so that "null" and "[]" both occur in the output. Changing a value
// here also means changing the expected text of the "match row" case and the values in
// matchJsonFormRoundTrips.
MatchData sampleMatch()
{
    return MatchData{
        .id = QStringLiteral("m1"),
        .game = QStringLiteral("g1"),
        .title = QStringLiteral("Friday night"),
        .platform = PlatformId::xboxSeries,
        .date = local("2024-05-01T20:00:00"),
        .user = QStringLiteral("u1"),
        .description = QStringLiteral("Casual"),
        .duration = 90,
        .private_ = true,
        .tournament = std::nullopt,
        .status = MatchStatus::running,
        .joined = {QStringLiteral("u2"), QStringLiteral("u3")},
        .inviteds = {},
        .blockedUsers = {QStringLiteral("u9")},
        .createdAt = local("2024-04-30T08:00:00"),
        .lastUpdated = local("2024-04-30T09:00:00"),
        .updatedAt = std::nullopt,
        .lanEnabled = false,
    };
}

// Flattens a report to "field: message" lines in the report's own order, so comparing the list
// checks which columns failed, why, and in what sequence.
QStringList failedFields(const IntegrityReport &report)
{
    QStringList fields;
    for (const auto &failure : report.failures())
        fields << failure.field + QStringLiteral(": ") + failure.message;
    return fields;
}

// Returns the text of the Exception thrown by the callable, or an empty string if nothing was
// thrown, so a missing throw shows up as a mismatch in the caller's comparison. Exceptions of
// unrelated types pass through.
template <typename F> QString errorOf(F &&read)
{
    try {
        read();
    } catch (const Exception &error) {
        return error.toString();
    }
    return {};
}

// Taken from the report class, so the tests pin down which fields fail and not the wording. It is
// set during static initialisation, so requiredMessage() must work before main starts.
const QString required = IntegrityReport::requiredMessage();

} // namespace

// Qt Test finds the tests through the meta-object: each private slot is a test, except
// initTestCase and the slots ending in _data. A _data slot must keep the exact name of its test
// plus that suffix, or the test runs without its rows.
class TestCacheRecords : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The serializer tests fetch this instance back through
    // defaultSerializer(), so their expectations on dates and lists hold for CustomValueSerializer
    // and not for the plain one.
    void initTestCase() { ValueSerializer::setDefault(CustomValueSerializer::instance()); }

    // Compares statement by statement, so the order of the statements counts as well as their
    // text.
    void creationStatementsFollowTheColumnDeclarations()
    {
        const QStringList actual = AppDatabase::creationStatements();
        const QStringList expected = expectedCreationStatements();
        // QCOMPARE leaves the function on a mismatch, so a missing statement stops the test here
        // before the loop can index past the end of actual. A table more or less changes this
        // count along with the expected list.
        QCOMPARE(actual.size(), 9);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
    }

    // The third column tells a legitimately empty list from one that is empty because the text
    // could not be read; the returned list alone looks the same in both cases.
    void stringListReadsLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("reportsError");
        QTest::newRow("empty text") << QString() << QStringList() << false;
        QTest::newRow("empty array") << QStringLiteral("[]") << QStringList() << false;
        QTest::newRow("strings") << QStringLiteral(R"(["a","b"])") << QStringList{"a", "b"} << false;
        // Elements that are not strings are kept as their text instead of being dropped, so 2.5
        // becomes "2.5" and null becomes the word "null".
        QTest::newRow("other elements as text") << QStringLiteral(R"(["a",1,true,null,2.5])")
                                                << QStringList{"a", "1", "true", "null", "2.5"} << false;
        // Malformed text and valid JSON of the wrong shape end alike: an empty list and one
        // reported line, with no exception.
        QTest::newRow("not JSON") << QStringLiteral("x") << QStringList() << true;
        QTest::newRow("not an array") << QStringLiteral(R"({"a":1})") << QStringList() << true;
    }

    void stringListReadsLeniently()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QFETCH(bool, reportsError);
        QStringList lines;
        // setSink hands back the sink it replaces. The lambda refers to the local list, so the old
        // sink has to return before that list goes out of scope, and before the comparisons below,
        // which leave the function early when they fail.
        const auto previous = DebugOutput::setSink([&](const QString &line) { lines << line; });
        const QStringList list = StringListConverter::fromSql(stored);
        DebugOutput::setSink(previous);
        QCOMPARE(list, expected);
        // Checks both directions: a readable value must stay silent, and an unreadable one must be
        // reported exactly once.
        QCOMPARE(lines.size(), reportsError ? 1 : 0);
        if (reportsError)
            QVERIFY(lines.first().startsWith(QLatin1String("Error parsing string list: ")));
    }

    // The stored text has no spaces, an empty list is "[]" and not an empty string, and quotes
    // inside an element are escaped.
    void listsAreStoredAsCompactJson()
    {
        QCOMPARE(StringListConverter::toSql({}), QStringLiteral("[]"));
        QCOMPARE(StringListConverter::toSql({"a", "b \"c\""}), QStringLiteral("[\"a\",\"b \\\"c\\\"\"]"));
        QCOMPARE(PlatformListConverter::toSql({}), QStringLiteral("[]"));
        // Lists hold catalogue ids, here 4 for pc and 187 for playstation5, not positions in the
        // enumeration. The single platform of a match is stored by position instead, so the two
        // kinds of number must not be mixed.
        QCOMPARE(PlatformListConverter::toSql({PlatformId::pc, PlatformId::playstation5}),
                 QStringLiteral("[4,187]"));
    }

    // Unlike string lists, platform lists fail the read on any bad content. Empty text is still
    // accepted and means no platforms.
    void platformListReadsStrictly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<PlatformId>>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty text") << QString() << QList<PlatformId>() << false;
        QTest::newRow("ids") << QStringLiteral("[4,187]")
                             << QList<PlatformId>{PlatformId::pc, PlatformId::playstation5} << false;
        // One unknown id rejects the whole list, although 4 is a known id by itself; the known
        // part is not returned.
        QTest::newRow("unknown id") << QStringLiteral("[4,999]") << QList<PlatformId>() << true;
        // The number has to be a JSON number. The same id written as text is refused and not
        // converted.
        QTest::newRow("id as text") << QStringLiteral(R"(["4"])") << QList<PlatformId>() << true;
        QTest::newRow("object") << QStringLiteral("{}") << QList<PlatformId>() << true;
        QTest::newRow("not JSON") << QStringLiteral("x") << QList<PlatformId>() << true;
    }

    void platformListReadsStrictly()
    {
        QFETCH(QString, stored);
        QFETCH(QList<PlatformId>, expected);
        QFETCH(bool, fails);
        if (fails) {
            // Passes for Exception and the types derived from it, so the rows do not fix which
            // kind of failure each input gives.
            QVERIFY_THROWS_EXCEPTION(Exception, PlatformListConverter::fromSql(stored));
            // Without this return the failing input would reach the unguarded read below.
            return;
        }
        QCOMPARE(PlatformListConverter::fromSql(stored), expected);
    }

    // Enumerations are stored as zero-based positions, so reordering their values or inserting one
    // in the middle would change the meaning of rows already written.
    void positionsOutsideTheOrderFailTheRead()
    {
        // These are the highest accepted positions: 3 reads as cancelled, while 4 is refused
        // below; for platforms 16 reads and 17 does not.
        QCOMPARE(PositionConverter<MatchStatus>::fromSql(3), MatchStatus::cancelled);
        QCOMPARE(PositionConverter<PlatformId>::fromSql(16), PlatformId::xboxSeries);
        QCOMPARE(PositionConverter<SubscriptionStatus>::fromSql(3), SubscriptionStatus::expired);
        QVERIFY_THROWS_EXCEPTION(RangeError, PositionConverter<MatchStatus>::fromSql(4));
        QVERIFY_THROWS_EXCEPTION(RangeError, PositionConverter<PlatformId>::fromSql(17));
        // Negative positions are refused too, so the lower bound is checked as well as the upper
        // one.
        QVERIFY_THROWS_EXCEPTION(RangeError, PositionConverter<FriendshipStatus>::fromSql(-1));
        QCOMPARE(PositionConverter<ChatMessageType>::toSql(ChatMessageType::match), 2);
    }

    void storageRulesRoundTrip()
    {
        // Dates are stored as whole seconds since the epoch. The 750 milliseconds are cut off, so
        // 12:00:00.750 comes back as 12:00:00 and does not equal the value written.
        const Moment fractional = local("2024-03-05T12:00:00.750");
        SqlRow row{{QStringLiteral("date"), StorageRules::stored(fractional)}};
        QCOMPARE(row.value(QStringLiteral("date")).toLongLong(), fractional.secondsSinceEpoch());
        QCOMPARE(StorageRules::readDateTime(row, QStringLiteral("date")), local("2024-03-05T12:00:00"));

        // A UTC time comes back as a local one. The instant survives but the zone mark does not,
        // hence the check with isAtSameMomentAs instead of plain equality.
        const Moment utc = *Moment::parse(QStringLiteral("2024-03-05T06:15:00Z"));
        row.insert(QStringLiteral("date"), StorageRules::stored(utc));
        const Moment readBack = StorageRules::readDateTime(row, QStringLiteral("date"));
        QVERIFY(!readBack.isUtc());
        QVERIFY(readBack.isAtSameMomentAs(utc));

        // Reading treats any non-zero integer tried here, even 2, as true, while writing true
        // gives exactly 1.
        row.insert(QStringLiteral("flag"), qint64(2));
        QVERIFY(StorageRules::readBoolean(row, QStringLiteral("flag")));
        row.insert(QStringLiteral("flag"), qint64(0));
        QVERIFY(!StorageRules::readBoolean(row, QStringLiteral("flag")));
        QCOMPARE(StorageRules::stored(true), QVariant(qint64(1)));

        // A column missing from the row is an error for required text but simply no value for
        // optional text.
        QVERIFY_THROWS_EXCEPTION(TypeError, StorageRules::readText(row, QStringLiteral("missing")));
        QCOMPARE(StorageRules::readOptionalText(row, QStringLiteral("missing")), std::optional<QString>());
    }

    // A result row is read by each table's column names under its prefix,
    // in any order, and only the exact key of a column counts.
    void resultRowsReadEachTableUnderItsPrefix()
    {
        // The header is full of near misses: "user_friend.id", "users.id" and "user.idle" all
        // begin like "user" or "user.id". A lookup that matched by the start of a name would pick
        // the wrong cell.
        const QueryResult result({"user.id", "user.name", "user_friend.id", "name", "users.id", "user.idle"},
                                 {{"u1", "Ann", "u2", "plain", "other", qint64(1)},
                                  {"u3", QVariant(), QVariant(), "none", "x", qint64(0)}});
        const ResultRow owner(result, 0, QStringLiteral("user"));
        QCOMPARE(owner.value("name").toString(), QStringLiteral("Ann"));
        QCOMPARE(owner.value("id").toString(), QStringLiteral("u1"));
        QCOMPARE(owner.value("idle").toLongLong(), 1);
        // The id is read again after later columns, which shows that a lookup does not depend on
        // moving forward through the header or on being asked once.
        QCOMPARE(owner.value("id").toString(), QStringLiteral("u1"));
        // The header has no "user.thumb", so the value is null and no exception is thrown at this
        // level.
        QVERIFY(owner.value("thumb").isNull());
        QCOMPARE(ResultRow(result, 0, QStringLiteral("user_friend")).value("id").toString(),
                 QStringLiteral("u2"));
        // The bare "name" column must not fill in for the missing "user_friend.name".
        QVERIFY(ResultRow(result, 0, QStringLiteral("user_friend")).value("name").isNull());
        // With an empty prefix the bare names count and nothing else: "name" is found, but "id" is
        // not, as each id column here carries a prefix.
        QCOMPARE(ResultRow(result, 0, QString()).value("name").toString(), QStringLiteral("plain"));
        QVERIFY(ResultRow(result, 0, QString()).value("id").isNull());

        // The second row holds a NULL name, which optional text reads as no value and required
        // text must refuse.
        const ResultRow second(result, 1, QStringLiteral("user"));
        QCOMPARE(StorageRules::readText(second, "id"), QStringLiteral("u3"));
        QCOMPARE(StorageRules::readOptionalText(second, "name"), std::nullopt);
        QVERIFY(!StorageRules::readBoolean(second, "idle"));
        // Caught by hand and not with the macro because the message is checked too: it must name
        // the column with its prefix, or a failure in a joined query could not be traced to its
        // table.
        try {
            StorageRules::readText(second, "name");
            QFAIL("a NULL in a NOT NULL column was read");
        } catch (const TypeError &error) {
            QVERIFY(error.toString().contains(QStringLiteral("the column \"user.name\" is NOT NULL")));
        }
    }

    // The keyed row and the result row are two ways to one reading.
    void keyedAndResultRowsReadTheSameRecord()
    {
        // The header carries the "message." prefix, and the cells hold raw SQL values: status 2 is
        // a position, the date is in seconds, and pending is 1 for true.
        const QueryResult result({"message.id", "message.status", "message.content", "message.conversation",
                                  "message.creator", "message.date", "message.updated_at",
                                  "message.parent_message", "message.type", "message.pending"},
                                 {{"m1", qint64(2), "Hi", "c1", "u1", qint64(1700000000), QVariant(), "m0",
                                   qint64(1), qint64(1)}});
        // The alias has to equal the prefix used in the header, as mapRows is given no prefix of
        // its own.
        const ChatMessageTable messages = ChatMessageTable().createAlias(QStringLiteral("message"));
        const ChatMessageData read = messages.mapRows(result).first();
        QCOMPARE(read.id, QStringLiteral("m1"));
        QCOMPARE(read.parentMessage, QStringLiteral("m0"));
        QCOMPARE(read.updatedAt, std::nullopt);
        QVERIFY(read.pending);
        // The keyed row needs the prefix as an argument, whereas a ResultRow already carries it.
        // Both must agree with the record from mapRows.
        QCOMPARE(messages.map(result.row(0), QStringLiteral("message")), read);
        QCOMPARE(messages.map(ResultRow(result, 0, QStringLiteral("message"))), read);
    }

    // A list may arrive as an array or as a string that itself contains a JSON array. Other text
    // and numbers give an empty list instead of an error.
    void serializerReadsTextLists_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("mixed array") << R"(["a", 1, true])" << QStringList{"a", "1", "true"};
        // After the C++ escapes the input is one JSON string whose content is ["x","y"], so it
        // takes a second parse to get at the two elements.
        QTest::newRow("array text") << "\"[\\\"x\\\",\\\"y\\\"]\"" << QStringList{"x", "y"};
        QTest::newRow("plain text") << R"("x")" << QStringList();
        QTest::newRow("number") << "5" << QStringList();
        // The string holds valid JSON, but an object and not an array, so it counts as no list.
        QTest::newRow("object text") << R"("{}")" << QStringList();
    }

    void serializerReadsTextLists()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, expected);
        // The temporary byte array lives until the end of this statement, which is long enough for
        // json() to copy what it needs from the pointer.
        const QJsonValue value = json(input.toUtf8().constData());
        QCOMPARE(ValueSerializer::defaultSerializer().fromJson<QStringList>(value), expected);
    }

    // A required field rejects null and the wrong JSON type: 1 is not a boolean, and 1.5 is not an
    // integer.
    void serializerRefusesWhatARequiredFieldCannotHold()
    {
        const ValueSerializer &serializer = ValueSerializer::defaultSerializer();
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<QStringList>(QJsonValue(QJsonValue::Null)));
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<QString>(QJsonValue(5)));
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<bool>(QJsonValue(1)));
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<qint64>(QJsonValue(1.5)));
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<Moment>(QJsonValue(QStringLiteral("x"))));
        // Optional text is lenient: the number 5 reads as no value, just as null does, although
        // the same number throws for a required string above.
        QCOMPARE(serializer.fromJson<std::optional<QString>>(QJsonValue(5)), std::optional<QString>());
        QCOMPARE(serializer.fromJson<std::optional<QString>>(QJsonValue()), std::optional<QString>());
        QCOMPARE(serializer.fromJson<double>(QJsonValue(3)), 3.0);
        // Each number is cut to its low eight bits, so 257 becomes 257 - 256 = 1 and both bytes
        // are 1.
        QCOMPARE(serializer.fromJson<QByteArray>(json("[1, 257]")), QByteArray("\x01\x01", 2));
        QVERIFY_THROWS_EXCEPTION(TypeError, serializer.fromJson<QByteArray>(json(R"("ab")")));
    }

    // A JSON number is read as milliseconds since the epoch, and text keeps the zone it was
    // written with.
    void serializerReadsAndWritesDates()
    {
        const ValueSerializer &serializer = ValueSerializer::defaultSerializer();
        QCOMPARE(serializer.fromJson<Moment>(QJsonValue(0)), Moment::fromMillisecondsSinceEpoch(0, false));
        const Moment utc = serializer.fromJson<Moment>(QJsonValue(QStringLiteral("2024-01-02T03:04:05Z")));
        QVERIFY(utc.isUtc());
        // A UTC time ends in Z and a local one has no suffix. Milliseconds are written even when
        // zero, and six digits appear when there are microseconds to keep, as with .000007 below.
        QCOMPARE(serializer.toJson(utc), QJsonValue(QStringLiteral("2024-01-02T03:04:05.000Z")));
        QCOMPARE(serializer.toJson(local("2024-01-02T03:04:05")),
                 QJsonValue(QStringLiteral("2024-01-02T03:04:05.000")));
        QCOMPARE(serializer.toJson(local("2024-01-02T03:04:05.000007")),
                 QJsonValue(QStringLiteral("2024-01-02T03:04:05.000007")));
        // The plain serializer writes the same type as a number of milliseconds, so the two JSON
        // forms of a date differ in type and not just in format.
        QCOMPARE(ValueSerializer::plain().toJson(Moment::fromMillisecondsSinceEpoch(1500)), QJsonValue(1500));
        // Bytes are written unsigned: 0xff gives 255 even where char is signed and would hold -1.
        QCOMPARE(serializer.toJson(QByteArray("\x01\xff", 2)), QJsonValue(QJsonArray{1, 255}));
    }

    // The reports are computed while the rows are built, so the test itself compares finished
    // lists. The flag passed to validateIntegrity is true for an insert, where an absent required
    // column is a failure, and false for an update.
    void integrityCheckCoversRequiredColumnsButNotEnumerationsOrLists_data()
    {
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QStringList>("expected");
        const Moment when = local("2024-01-01T00:00:00");
        QTest::newRow("user without name")
            << failedFields(UserTable().validateIntegrity(
                   UserCompanion{.id = "u",
                                 .username = "n",
                                 .thumb = "t",
                                 .image = "i",
                                 .subscriptionStatus = SubscriptionStatus::free},
                   true))
            << QStringList{"name: " + required};
        // An absent enumeration is not reported, although the row above shows that an absent name
        // is.
        QTest::newRow("user without subscription status")
            << failedFields(UserTable().validateIntegrity(
                   UserCompanion{.id = "u", .name = "a", .username = "n", .thumb = "t", .image = "i"}, true))
            << QStringList();
        // Two values are left out but one is reported: createdAt is a checked column, while status
        // is an enumeration.
        QTest::newRow("friendship without createdAt or status")
            << failedFields(
                   FriendshipTable().validateIntegrity(FriendshipCompanion{.id = "f", .user = "u"}, true))
            << QStringList{"createdAt: " + required};
        QTest::newRow("notification without read")
            << failedFields(NotificationTable().validateIntegrity(
                   NotificationCompanion{
                       .id = "n", .type = NotificationType::system, .title = "t", .path = "p", .date = when},
                   true))
            << QStringList{"read: " + required};
        QTest::newRow("attachment without createdAt")
            << failedFields(AttachmentTable().validateIntegrity(
                   AttachmentCompanion{.id = "a", .message = "m", .file = "f", .type = AttachmentType::image},
                   true))
            << QStringList{"createdAt: " + required};
        // Shows the full set for a message, in column order. Status and type are enumerations and
        // do not appear, and neither do updatedAt, parentMessage and pending.
        QTest::newRow("message with every slot absent")
            << failedFields(ChatMessageTable().validateIntegrity(ChatMessageCompanion{}, true))
            << QStringList{"id: " + required, "content: " + required, "conversation: " + required,
                           "creator: " + required, "date: " + required};
        // Platform, status and the lists are all absent, as is lanEnabled, and the report stays
        // empty.
        QTest::newRow("match without lists and enumerations")
            << failedFields(MatchTable().validateIntegrity(MatchCompanion{.id = "m",
                                                                          .game = "g",
                                                                          .title = "t",
                                                                          .date = when,
                                                                          .user = "u",
                                                                          .description = "d",
                                                                          .duration = 30,
                                                                          .private_ = false,
                                                                          .createdAt = when},
                                                           true))
            << QStringList();
        // With the flag false, absent columns are skipped, so a companion holding just a status
        // passes. As an insert it would give the five failures listed for the empty message.
        QTest::newRow("update covers present columns only")
            << failedFields(ChatMessageTable().validateIntegrity(
                   ChatMessageCompanion{.status = ChatMessageStatus::read}, false))
            << QStringList();
        QTest::newRow("conversation with id only")
            << failedFields(ConversationTable().validateIntegrity(ConversationCompanion{.id = "c"}, true))
            << QStringList();
    }

    void integrityCheckCoversRequiredColumnsButNotEnumerationsOrLists()
    {
        QFETCH(QStringList, failures);
        QFETCH(QStringList, expected);
        QCOMPARE(failures, expected);
    }

    void refusedRecordNamesItselfAndEveryFailure()
    {
        // Name, username and image are left out on purpose; lastUpdated and subscriptionStatus are
        // absent too but must not be listed as failures.
        const UserCompanion record{.id = "u1", .thumb = "t"};
        // validateIntegrity only collects the failures. The throw happens in throwIfInvalid, which
        // gets the printed record so that the message can say what was refused.
        const QString message =
            errorOf([&] { UserTable().validateIntegrity(record, true).throwIfInvalid(record.toString()); });
        // A single arg() call fills all three %1 markers, as QString replaces each occurrence of
        // the lowest-numbered one.
        QCOMPARE(message,
                 QStringLiteral(
                     "InvalidDataException: Sorry, UserCompanion(id: Value(u1), name: Value.absent(), "
                     "username: Value.absent(), thumb: Value(t), image: Value.absent(), lastUpdated: "
                     "Value.absent(), subscriptionStatus: Value.absent(), rowid: Value.absent()) cannot be "
                     "used for that because: \n• name: %1\n• username: %1\n• image: %1\n")
                     .arg(required));
    }

    void printedFormsNameEveryField()
    {
        const UserData user{.id = "u1",
                            .name = "Ann",
                            .username = "ann",
                            .thumb = "t",
                            .image = "i",
                            .lastUpdated = local("2024-05-01T10:20:30"),
                            .subscriptionStatus = SubscriptionStatus::expired};
        QCOMPARE(user.toString(),
                 QStringLiteral("UserData(id: u1, name: Ann, username: ann, thumb: t, image: i, "
                                "lastUpdated: 2024-05-01 10:20:30.000, subscriptionStatus: "
                                "SubscriptionStatus.expired)"));
        // A companion field has three states: absent, present with null, and present with a value.
        // Here tournament is set to null and must print as Value(null), while fields not named
        // print as Value.absent().
        const MatchCompanion match{
            .tournament = std::nullopt, .status = MatchStatus::waiting, .joined = QStringList{"a", "b"}};
        QVERIFY(match.toString().contains(QLatin1String("tournament: Value(null)")));
        QVERIFY(match.toString().contains(QLatin1String("status: Value(MatchStatus.waiting)")));
        QVERIFY(match.toString().contains(QLatin1String("joined: Value([a, b])")));
        QVERIFY(
            match.toString().endsWith(QLatin1String("lanEnabled: Value.absent(), rowid: Value.absent())")));
    }

    // Rows print bare values and companions wrap theirs in Value(...) or Value.absent(). Fields
    // follow column order, so moving a column changes these texts.
    void printedFormsListEveryFieldInColumnOrder_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("expected");
        const Moment date = local("2024-05-01T10:20:30");
        QTest::newRow("game row")
            << GameData{.id = "g",
                        .name = "N",
                        .slug = "n",
                        .apiId = 7,
                        .platforms = {PlatformId::pc, PlatformId::mobile},
                        .background = std::nullopt,
                        .screenshots = {"s1"},
                        .description = "d",
                        .lastUpdated = date}
                   .toString()
            << "GameData(id: g, name: N, slug: n, apiId: 7, platforms: [PlatformId.pc, PlatformId.mobile], "
               "background: null, screenshots: [s1], description: d, lastUpdated: 2024-05-01 10:20:30.000)";
        // The last argument lands in updatedAt and prints as Value(null), because passing nullopt
        // sets the field. The optional arguments left off stay absent.
        QTest::newRow("chat message insert")
            << ChatMessageCompanion::insert("m", ChatMessageStatus::sent, "hi", "c", "u", date,
                                            ChatMessageType::user, std::nullopt)
                   .toString()
            << "ChatMessageCompanion(id: Value(m), status: Value(ChatMessageStatus.sent), content: "
               "Value(hi), "
               "conversation: Value(c), creator: Value(u), date: Value(2024-05-01 10:20:30.000), updatedAt: "
               "Value(null), parentMessage: Value.absent(), type: Value(ChatMessageType.user), pending: "
               "Value.absent(), rowid: Value.absent())";
        QTest::newRow("attachment row")
            << AttachmentData{.id = "a",
                              .message = "m",
                              .thumb = "t",
                              .file = "f",
                              .type = AttachmentType::audio,
                              .createdAt = date}
                   .toString()
            << "AttachmentData(id: a, message: m, thumb: t, file: f, type: AttachmentType.audio, createdAt: "
               "2024-05-01 10:20:30.000, updatedAt: null)";
        // The empty braces skip lastUpdated, leaving it absent, so that the following 4 reaches
        // rowid.
        QTest::newRow("friendship insert")
            << FriendshipCompanion::insert("f", "u", FriendshipStatus::broke, date, {}, 4).toString()
            << "FriendshipCompanion(id: Value(f), user: Value(u), status: Value(FriendshipStatus.broke), "
               "createdAt: Value(2024-05-01 10:20:30.000), lastUpdated: Value.absent(), rowid: Value(4))";
        // Argument order differs from column order: "s" is passed last but is printed as sender,
        // ahead of the path. The braces before it leave createdAt absent.
        QTest::newRow("notification insert")
            << NotificationCompanion::insert("n", NotificationType::request, "T", "/p", true, date, {}, "s")
                   .toString()
            << "NotificationCompanion(id: Value(n), type: Value(NotificationType.request), title: Value(T), "
               "thumb: Value.absent(), sender: Value(s), path: Value(/p), read: Value(true), date: "
               "Value(2024-05-01 10:20:30.000), createdAt: Value.absent(), rowid: Value.absent())";
        QTest::newRow("conversation update")
            << ConversationCompanion{.unreadCount = 3}.toString()
            << "ConversationCompanion(id: Value.absent(), unreadCount: Value(3), hasReachedEnd: "
               "Value.absent(), rowid: Value.absent())";
        QTest::newRow("notification setting row")
            << NotificationsConfigData{.origin = "o",
                                       .type = NotificationConfigurationType::userInvitations,
                                       .status = NotificationConfigurationStatus::mentions,
                                       .changeAt = date}
                   .toString()
            << "NotificationsConfigData(origin: o, type: NotificationConfigurationType.userInvitations, "
               "status: NotificationConfigurationStatus.mentions, changeAt: 2024-05-01 10:20:30.000)";
        // The member is spelled private_ because private is a C++ keyword; the printed and JSON
        // forms use the plain word.
        QTest::newRow("match row") << sampleMatch().toString()
                                   << "MatchData(id: m1, game: g1, title: Friday night, platform: "
                                      "PlatformId.xboxSeries, date: 2024-05-01 20:00:00.000, user: u1, "
                                      "description: Casual, duration: 90, private: true, tournament: null, "
                                      "status: MatchStatus.running, joined: [u2, u3], inviteds: [], "
                                      "blockedUsers: [u9], createdAt: 2024-04-30 08:00:00.000, lastUpdated: "
                                      "2024-04-30 09:00:00.000, updatedAt: null, lanEnabled: false)";
    }

    void printedFormsListEveryFieldInColumnOrder()
    {
        QFETCH(QString, printed);
        QFETCH(QString, expected);
        QCOMPARE(printed, expected);
    }

    void gameJsonFormHoldsThePlatformsAsTheirDatabaseIds()
    {
        // Fields left out take their defaults, and the checks below rely on that: apiId is 0 and
        // background is null.
        const GameData game{
            .id = "g", .platforms = {PlatformId::pc}, .lastUpdated = local("2024-05-01T10:20:30")};
        const QJsonObject form = game.toJson();
        // All nine keys are written, null ones included, so a reader can count on each key being
        // there.
        QCOMPARE(form.size(), 9);
        QCOMPARE(form.value("platforms"), QJsonValue(QJsonArray{PlatformCatalogue::rawgId(PlatformId::pc)}));
        QCOMPARE(form.value("apiId"), QJsonValue(0));
        QCOMPARE(form.value("background"), QJsonValue(QJsonValue::Null));
    }

    // A companion writes just the fields that are present, with enumerations already turned into
    // positions: delivered is 1 and cancelled is 3.
    void partialUpdatesCompareByTheColumnsTheyWrite()
    {
        const ChatMessageCompanion statusOnly{.status = ChatMessageStatus::delivered};
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // between macro arguments.
        QCOMPARE(statusOnly.toColumns(), (ColumnValues{{"status", qint64(1)}}));
        QCOMPARE(MatchCompanion{.status = MatchStatus::cancelled}.toColumns(),
                 (ColumnValues{{"status", qint64(3)}}));

        const ChatMessageCompanion withId{.id = "a", .content = "x"};
        QCOMPARE(withId, (ChatMessageCompanion{.id = "a", .content = "x"}));
        // An explicit null is a change to write, not a missing one. This companion therefore
        // differs from withId and adds updated_at as its last column with a null value.
        const ChatMessageCompanion withNullUpdate{.id = "a", .content = "x", .updatedAt = std::nullopt};
        QVERIFY(withId != withNullUpdate);
        QCOMPARE(withNullUpdate.toColumns().last(), (std::pair<QString, QVariant>("updated_at", QVariant())));
        // Equal companions must hash alike, or sets and hash maps could hold the same update
        // twice.
        QCOMPARE(qHash(withId), qHash(ChatMessageCompanion{.id = "a", .content = "x"}));

        // The insert helper asks for the required values and leaves lastUpdated and rowid absent
        // instead of setting them to null.
        const UserCompanion inserted =
            UserCompanion::insert("u", "n", "un", "t", "i", SubscriptionStatus::trial);
        QVERIFY(!inserted.lastUpdated.present());
        QVERIFY(!inserted.rowid.present());
        QCOMPARE(inserted.subscriptionStatus.value(), SubscriptionStatus::trial);
    }

    void rowsCompareFieldByField()
    {
        const ChatMessageData message{.id = "m",
                                      .status = ChatMessageStatus::sent,
                                      .content = "hi",
                                      .conversation = "c",
                                      .creator = "u",
                                      .date = local("2024-01-01T10:00:00"),
                                      .type = ChatMessageType::user,
                                      .pending = true};
        ChatMessageData confirmed = message;
        confirmed.pending = false;
        QVERIFY(message != confirmed);
        // Of the ten fields, updatedAt and parentMessage are null and are left out of the columns,
        // which makes eight.
        QCOMPARE(message.toColumns().size(), 8);

        const MatchData match = sampleMatch();
        QCOMPARE(match, sampleMatch());
        QCOMPARE(qHash(match), qHash(sampleMatch()));
        // A single differing field is enough to make two matches unequal, whereas copyWith without
        // arguments gives an equal copy.
        QVERIFY(match != match.copyWith(MatchStatus::cancelled));
        QCOMPARE(match.copyWith(), match);
        // The first argument of copyWith is the status and the second the joined list. A nullopt
        // means "keep the present value", so the status must still match afterwards.
        const MatchData joined = match.copyWith(std::nullopt, match.joined + QStringList{"me"});
        QCOMPARE(joined.joined.last(), QStringLiteral("me"));
        QCOMPARE(joined.status, match.status);

        const NotificationData notification{.id = "n",
                                            .type = NotificationType::request,
                                            .title = "t",
                                            .path = "p",
                                            .read = false,
                                            .date = local("2024-01-01T10:00:00"),
                                            .createdAt = local("2024-01-01T10:00:00")};
        // Nine columns less the unset thumb and sender leaves seven.
        QCOMPARE(notification.toColumns().size(), 7);
    }

    void matchJsonFormRoundTrips()
    {
        const MatchData match = sampleMatch();
        const QJsonObject form = match.toJson();
        // All 18 fields have a key, so the null tournament and updatedAt are still counted.
        QCOMPARE(form.size(), 18);
        // Platform and status are written as positions here, 16 for xboxSeries and 1 for running,
        // unlike the platform list of a game, which uses catalogue ids.
        QCOMPARE(form.value("platform"), QJsonValue(16));
        QCOMPARE(form.value("status"), QJsonValue(1));
        QCOMPARE(form.value("private"), QJsonValue(true));
        QCOMPARE(form.value("tournament"), QJsonValue(QJsonValue::Null));
        QCOMPARE(form.value("updatedAt"), QJsonValue(QJsonValue::Null));
        QCOMPARE(form.value("date"), QJsonValue(QStringLiteral("2024-05-01T20:00:00.000")));
        QCOMPARE(form.value("joined"), QJsonValue(QJsonArray{"u2", "u3"}));
        // The form goes through real JSON text before it is read back, so the comparison covers
        // what survives writing and parsing and not just the object in memory.
        const QByteArray text = QJsonDocument(form).toJson(QJsonDocument::Compact);
        QCOMPARE(MatchData::fromJson(QJsonDocument::fromJson(text).object()), match);
    }

    // An undefined value means "remove this key", which lets one column describe both wrong and
    // missing entries. The positions 17 and 4 are each one past the highest accepted.
    void matchJsonReaderRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("lanEnabled missing") << "lanEnabled" << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("private as 1") << "private" << QJsonValue(1) << true;
        QTest::newRow("platform 17") << "platform" << QJsonValue(17) << true;
        QTest::newRow("status 4") << "status" << QJsonValue(4) << true;
        QTest::newRow("joined null") << "joined" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("date as text that is no date") << "date" << QJsonValue("x") << true;
        // An optional date accepts null, as the round trip shows, but text that is no date is
        // still refused.
        QTest::newRow("updatedAt not a date") << "updatedAt" << QJsonValue("x") << true;
        QTest::newRow("date as milliseconds") << "date" << QJsonValue(0) << false;
        // Optional text is more lenient than an optional date: a value of the wrong type reads as
        // null.
        QTest::newRow("tournament not text") << "tournament" << QJsonValue(5) << false;
        QTest::newRow("tournament missing") << "tournament" << QJsonValue(QJsonValue::Undefined) << false;
    }

    void matchJsonReaderRefusesWhatItCannotTrust()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, refused);
        // Each row starts from a complete, readable form and changes one key, so a refusal can be
        // blamed on that key.
        QJsonObject form = sampleMatch().toJson();
        if (value.isUndefined())
            form.remove(key);
        else
            form.insert(key, value);
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(Exception, MatchData::fromJson(form));
            return;
        }
        const MatchData read = MatchData::fromJson(form);
        // One check serves all the accepted rows: the sample has no tournament, and both a number
        // and a missing key must also read as none.
        QCOMPARE(read.tournament, std::optional<QString>());
    }

    // JSON and SQL forms treat null differently: toJson keeps the key with a null, while toColumns
    // leaves the column out.
    void rowJsonFormsKeepEveryKey()
    {
        const ConversationData conversation{.id = "c", .unreadCount = 0, .hasReachedEnd = true};
        QCOMPARE(conversation.toJson(),
                 (QJsonObject{{"id", "c"}, {"unreadCount", 0}, {"hasReachedEnd", true}}));

        const NotificationsConfigData setting{.origin = "o",
                                              .type = NotificationConfigurationType::userChat,
                                              .status = NotificationConfigurationStatus::mute};
        QCOMPARE(setting.toJson().value("changeAt"), QJsonValue(QJsonValue::Null));
        QCOMPARE(setting.toJson().value("type"), QJsonValue(1));
        // The unset changeAt is missing here, leaving origin, type and status, although its key
        // was present in the JSON form above.
        QCOMPARE(setting.toColumns().size(), 3);

        const ChatMessageData message{.id = "m",
                                      .status = ChatMessageStatus::read,
                                      .content = "hi",
                                      .conversation = "c",
                                      .creator = "u",
                                      .date = local("2024-01-01T10:00:00"),
                                      .type = ChatMessageType::match};
        const QJsonObject form = message.toJson();
        // Ten keys, against the eight columns the same kind of row gave with updatedAt and
        // parentMessage unset.
        QCOMPARE(form.size(), 10);
        QCOMPARE(form.value("parentMessage"), QJsonValue(QJsonValue::Null));
        QCOMPARE(form.value("pending"), QJsonValue(false));
        QCOMPARE(form.value("status"), QJsonValue(2));
        // A serializer passed to toJson takes effect for that call: with the plain one the date is
        // a number of milliseconds.
        QCOMPARE(message.toJson(ValueSerializer::plain()).value("date"),
                 QJsonValue(local("2024-01-01T10:00:00").millisecondsSinceEpoch()));
    }

    // Equality and hash take the alias into account, so two aliases of one table can stand side by
    // side in a join, while two objects with the same alias count as one.
    void aliasesAreOtherTableObjects()
    {
        const UserTable user;
        const UserTable sender = user.createAlias("notification__sender__user__id");
        QVERIFY(!(user == sender));
        QVERIFY(sender == user.createAlias("notification__sender__user__id"));
        // The alias changes how columns are qualified but not which table is read.
        QCOMPARE(sender.actualTableName(), QStringLiteral("user"));
        QCOMPARE(sender.column("id").qualifiedName(),
                 QStringLiteral(R"("notification__sender__user__id"."id")"));
        QCOMPARE(qHash(sender), qHash(user.createAlias("notification__sender__user__id")));
        // A name that is not a declared column is refused instead of being quoted into the
        // statement.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, user.column("id; DROP TABLE user"));
    }

    void upsertOverwritesOnlyThePresentColumns()
    {
        // unreadCount is left absent, so it must appear neither among the inserted columns nor in
        // the update part; a count already stored then survives the conflict.
        const ConversationCompanion record{.id = "c1", .hasReachedEnd = true};
        const SqlStatement statement = TableStatements::upsert(ConversationTable(), record.toColumns());
        QCOMPARE(statement.sql,
                 QStringLiteral(R"(INSERT INTO "conversation" ("id", "has_reached_end") VALUES (?, ?) )"
                                R"(ON CONFLICT("id") DO UPDATE SET "id" = ?, "has_reached_end" = ?)"));
        // The values are bound twice in the same order, first for VALUES and then for SET, because
        // each placeholder takes its own argument. The boolean is bound as the integer 1.
        QCOMPARE(statement.arguments, (QVariantList{"c1", qint64(1), "c1", qint64(1)}));
    }
};

// Runs the tests with a core application and no GUI, so no display is needed. The generated moc
// file has to be included in this source because the Q_OBJECT class is defined here and not in a
// header.
QTEST_GUILESS_MAIN(TestCacheRecords)
#include "tst_cache_records.moc"
