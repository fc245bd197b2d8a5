/*
 * Checks the user records: reading and writing JSON, required keys, enumerations that fall back to
 * their first value, and the exact text of request bodies. Record checks go through the registry,
 * where a row picks its type and fixture by name and the shared checkers from record_table.h do
 * the comparing. The remaining tests call the conversion functions directly and compare whole
 * texts or whole records.
 */
#include "models/user.h"
#include "record_table.h"

#include <QJsonArray>
#include <QTest>

using namespace RecordTable;
using namespace Qt::StringLiterals;

static const Registry &registry()
{
    // Built on the first call and then shared by the three record checks. A record needs an entry
    // here before rows can refer to it by name.
    static const Registry records{
        {u"User"_s, entry<User>("user.json")},
        {u"SimpleUser"_s, entry<SimpleUser>("simple_user.json")},
        {u"ChatUser"_s, entry<ChatUser>("chat_user.json")},
        {u"UpdateProfilePictureResponse"_s, entry<UpdateProfilePictureResponse>("profile_picture.json")},
    };
    return records;
}

class TestUserRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        addRoundTripColumns();
        // The space that ends the first literal matters: the two literals are joined, and without
        // it the last two keys would run together into one name.
        addRoundTripRow("User", "_id name username email platforms image thumb notifications availability "
                                "subscription_status");
        addRoundTripRow("SimpleUser", "_id name username thumb image connection subscription_status");
        addRoundTripRow("ChatUser", "_id name thumb username");
        addRoundTripRow("UpdateProfilePictureResponse", "thumb image");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // "availability" and "subscription_status" are missing from this list on purpose: they may
        // be absent, and positions_data() covers what they become then.
        addRequiredKeyRows("User", {{"_id", Kind::text},
                                    {"name", Kind::text},
                                    {"username", Kind::text},
                                    {"email", Kind::text},
                                    {"platforms", Kind::intList},
                                    {"image", Kind::text},
                                    {"thumb", Kind::text},
                                    {"notifications", Kind::integer}});
        // "connection" and "subscription_status" are optional as well and are covered in
        // positions_data().
        addRequiredKeyRows("SimpleUser", {{"_id", Kind::text},
                                          {"name", Kind::text},
                                          {"username", Kind::text},
                                          {"thumb", Kind::text},
                                          {"image", Kind::text}});
        addRequiredKeyRows(
            "ChatUser",
            {{"_id", Kind::text}, {"name", Kind::text}, {"thumb", Kind::text}, {"username", Kind::text}});
        addRequiredKeyRows("UpdateProfilePictureResponse", {{"thumb", Kind::text}, {"image", Kind::text}});
        // The key is required, but its list may hold nothing: an empty list must be read as an
        // empty list, not refused.
        addReadRow("User", "platforms", u"empty"_s, QJsonArray{}, QJsonArray{});
    }
    void requiredKeys() { checkChangedKey(registry()); }

    // Every enumeration of these records is optional and falls back to its
    // first value for anything but a known position.
    void positions_data()
    {
        addColumns();
        // The count is the number of known positions, so valid values run from 0 to count - 1. An
        // enumeration that gains a value needs its count raised here, or the "past the end" row
        // will expect 0 for a position that has become valid.
        const struct {
            const char *record, *key;
            int count;
        } enums[] = {
            {"User", "availability", 3},
            {"User", "subscription_status", 4},
            {"SimpleUser", "connection", 5},
            {"SimpleUser", "subscription_status", 4},
        };
        for (const auto &e : enums) {
            for (int position = 0; position < e.count; ++position)
                addReadRow(e.record, e.key, QString::number(position), position, position);
            // The count itself is the first position outside: for availability, 0, 1 and 2 are
            // read as they are and 3 becomes 0.
            addReadRow(e.record, e.key, u"past the end"_s, e.count, 0);
            // 7 lies beyond the largest count in the table, 5, so one value serves for the four
            // enumerations.
            addReadRow(e.record, e.key, u"far out"_s, 7, 0);
            addReadRow(e.record, e.key, u"negative"_s, -1, 0);
            // This text, the fraction 1.5 and the boolean below would each become 1 if they were
            // converted or rounded down. Expecting 0 shows that just a whole number counts as a
            // position.
            addReadRow(e.record, e.key, u"numeric text"_s, u"1"_s, 0);
            addReadRow(e.record, e.key, u"fraction"_s, 1.5, 0);
            addReadRow(e.record, e.key, u"boolean"_s, true, 0);
            addReadRow(e.record, e.key, u"null"_s, QJsonValue::Null, 0);
            addReadRow(e.record, e.key, u"missing"_s, QJsonValue::Undefined, 0);
        }
    }
    void positions() { checkChangedKey(registry()); }

    void userTextRoundTrip()
    {
        User user = User::fromJson(fixture(u"user.json"_s));
        // Emptied so that the text below has to contain "[]" for the list, which shows that an
        // empty list is written and not left out.
        user.platforms.clear();
        const QByteArray text = userToJson(user);
        // The beginning and the end of the text are compared as bytes, which fixes the order of
        // the keys: "_id" comes first and "subscription_status" last. A plain QJsonObject would
        // sort the keys by name instead.
        QVERIFY(text.startsWith("{\"_id\":\"u1\",\"name\":\"Ana Ruiz\",\"username\":\"ana\","));
        QVERIFY(text.contains("\"platforms\":[],"));
        QVERIFY(text.endsWith("\"availability\":2,\"subscription_status\":3}"));
        const User back = userFromJson(text);
        // The positions 2 and 3 seen at the end of the text must come back as these two values.
        // The comparison of whole records below then covers the other fields.
        QCOMPARE(back.availability, UserAvailability::no);
        QCOMPARE(back.subscriptionStatus, SubscriptionStatus::expired);
        QVERIFY(back == user);
    }

    void userTextMustHoldAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("list") << QByteArray("[{\"_id\": \"u1\"}]");
        QTest::newRow("text") << QByteArray("\"u1\"");
        QTest::newRow("number") << QByteArray("3");
        QTest::newRow("not JSON") << QByteArray("{_id: u1}");
        QTest::newRow("empty") << QByteArray();
        // This one is an object, yet it must fail in the same way as the rows that hold a list, a
        // bare value or no JSON at all.
        QTest::newRow("object missing keys") << QByteArray("{\"_id\": \"u1\"}");
    }
    void userTextMustHoldAnObject()
    {
        QFETCH(QByteArray, text);
        // The lambda drops the record it reads, since only the kind of failure is of interest. A
        // text that was read without failing would not give this name and so would fail the row.
        QCOMPARE(failureOf([&] { userFromJson(text); }), u"TypeError"_s);
    }

    void chatUserFromSimpleUserTakesItsCard()
    {
        const SimpleUser user = SimpleUser::fromJson(fixture(u"simple_user.json"_s));
        const ChatUser card = ChatUser::fromSimpleUser(user);
        // Comparing the whole object also shows that image, connection and subscription status are
        // not carried over. The outer parentheses are needed because the preprocessor would
        // otherwise take the commas between the braces as separators of macro arguments.
        QCOMPARE(card.toJson(), (QJsonObject{{u"_id"_s, u"u2"_s},
                                             {u"name"_s, u"Bo Lind"_s},
                                             {u"thumb"_s, user.thumb},
                                             {u"username"_s, u"bo"_s}}));
    }

    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The last value must be written as its position, 1, and not as a name.
        const UpdateUser update{u"Ana"_s, u"ana"_s, u"ana@example.org"_s, UserAvailability::partners};
        QTest::newRow("UpdateUser")
            << update.toOrderedJson().toJsonText()
            << QByteArray("{\"name\":\"Ana\",\"username\":\"ana\",\"email\":\"ana@example.org\","
                          "\"availability\":1}");
        // The password contains a double quote, so the expected text shows it escaped with a
        // backslash. Written as it is, the quote would end the JSON string early.
        const RegisterModel registration{u"Ana"_s, u"ana"_s, u"ana@example.org"_s, u"s3cr\"t"_s, {4, 187}};
        QTest::newRow("RegisterModel") << registration.toOrderedJson().toJsonText()
                                       << QByteArray("{\"name\":\"Ana\",\"username\":\"ana\",\"email\":\"ana@"
                                                     "example.org\",\"password\":\"s3cr\\\"t\","
                                                     "\"platforms\":[4,187]}");
        // With no platforms the key must still be sent, holding an empty list.
        const RegisterModel noPlatforms{u"Bo"_s, u"bo"_s, u"bo@example.org"_s, u"pw"_s, {}};
        QTest::newRow("RegisterModel without platforms")
            << noPlatforms.toOrderedJson().toJsonText()
            << QByteArray("{\"name\":\"Bo\",\"username\":\"bo\",\"email\":\"bo@example.org\",\"password\":"
                          "\"pw\",\"platforms\":[]}");
    }
    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // The bytes are compared, so the order of the keys and the absence of spaces count, not
        // just the values.
        QCOMPARE(written, expected);
        QCOMPARE(QJsonDocument::fromJson(written).object(), QJsonDocument::fromJson(expected).object());
    }
};

QTEST_GUILESS_MAIN(TestUserRecords)
#include "tst_user_records.moc"
