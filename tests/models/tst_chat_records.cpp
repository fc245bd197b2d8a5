/*
 * Checks the four chat records by reading a JSON fixture, changing one key at a time and comparing
 * the failure or the written object with what a row expects. Slots ending in _data declare columns
 * and rows, and the slot with the same stem then runs once per row. The table slots pass the
 * registry to the shared checks, which find a record's fixture and codec by name, so the name in a
 * row must match a registry key. The later slots call the enum conversion, the message text
 * functions and a writer directly.
 */
#include "models/chat.h"
#include "record_table.h"

#include <QTest>

using namespace RecordTable;
using namespace Qt::StringLiterals;

static const Registry &registry()
{
    // Built on the first call and reused by later ones. The const lookup in the shared checks
    // gives a default Entry, with no codec, for a name that is not listed here.
    static const Registry records{
        {u"ChatMessage"_s, entry<ChatMessage>("chat_message.json")},
        {u"CreateMessage"_s, entry<CreateMessage>("create_message.json")},
        {u"UpdateRecipientModel"_s, entry<UpdateRecipientModel>("recipient_update.json")},
        {u"UserChatModel"_s, entry<UserChatModel>("user_chat.json")},
    };
    return records;
}

class TestChatRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        addRoundTripColumns();
        // The keys are split at single blanks and compared in order, so a doubled blank would add
        // an empty key. The fixture must hold just these keys, since the written object is also
        // compared with the whole reply.
        addRoundTripRow("ChatMessage", "id status content type conversation creator date updatedAt");
        addRoundTripRow("CreateMessage", "id conversation content type");
        addRoundTripRow("UpdateRecipientModel", "id status");
        addRoundTripRow("UserChatModel", "_id unreadCount message");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // Each key gives a missing row, a null row and one row per wrong value of its kind, so
        // "id" gives 2 + 3 = 5. The keys status, type and updatedAt are left out because a read
        // without them is expected to succeed.
        addRequiredKeyRows("ChatMessage", {{"id", Kind::text},
                                           {"content", Kind::text},
                                           {"conversation", Kind::text},
                                           {"creator", Kind::text},
                                           {"date", Kind::date}});
        addRequiredKeyRows("CreateMessage", {{"id", Kind::text},
                                             {"conversation", Kind::text},
                                             {"content", Kind::text},
                                             {"type", Kind::integer}});
        addRequiredKeyRows("UpdateRecipientModel", {{"id", Kind::text}, {"status", Kind::integer}});
        addRequiredKeyRows("UserChatModel",
                           {{"_id", Kind::text}, {"unreadCount", Kind::integer}, {"message", Kind::object}});
        // The value is an object, so its JSON type is right, and content is the one required
        // message key absent from it. The missing status and type have fallbacks and cannot cause
        // the failure.
        addRow("UserChatModel", "message", u"without content"_s,
               QJsonObject{{u"id"_s, u"c1"_s},
                           {u"conversation"_s, u"f1"_s},
                           {u"creator"_s, u"u2"_s},
                           {u"date"_s, u"2024-05-01T00:00:00Z"_s}},
               u"TypeError"_s);
    }
    void requiredKeys() { checkChangedKey(registry()); }

    void positions_data()
    {
        addColumns();
        // Messages fall back to the first value.
        for (int position = 0; position < 4; ++position)
            addReadRow("ChatMessage", "status", QString::number(position), position, position);
        for (int position = 0; position < 3; ++position)
            addReadRow("ChatMessage", "type", QString::number(position), position, position);
        // Both keys write 0 for a number outside their order and for the text "1", which is not
        // converted. A missing key also comes back as 0, so the output must contain it.
        for (const char *key : {"status", "type"}) {
            addReadRow("ChatMessage", key, u"9"_s, 9, 0);
            addReadRow("ChatMessage", key, u"-1"_s, -1, 0);
            addReadRow("ChatMessage", key, u"numeric text"_s, u"1"_s, 0);
            addReadRow("ChatMessage", key, u"null"_s, QJsonValue::Null, 0);
            addReadRow("ChatMessage", key, u"missing"_s, QJsonValue::Undefined, 0);
        }
        addReadRow("ChatMessage", "type", u"5"_s, 5, 0);
        // The first number past the last status position, 3, so this row pins the upper bound.
        addReadRow("ChatMessage", "status", u"4"_s, 4, 0);

        // A message made here and a receipt refuse positions outside the order.
        for (int position = 0; position < 3; ++position)
            addReadRow("CreateMessage", "type", QString::number(position), position, position);
        addRow("CreateMessage", "type", u"5"_s, 5, u"ArgumentError"_s);
        addRow("CreateMessage", "type", u"-1"_s, -1, u"ArgumentError"_s);
        for (int position = 0; position < 4; ++position)
            addReadRow("UpdateRecipientModel", "status", QString::number(position), position, position);
        // The failure type matters: failureOf returns the name of the type it caught, so an
        // ArgumentError, as expected for CreateMessage, would fail this row.
        addRow("UpdateRecipientModel", "status", u"4"_s, 4, u"RangeError"_s);
        addRow("UpdateRecipientModel", "status", u"-1"_s, -1, u"RangeError"_s);
    }
    void positions() { checkChangedKey(registry()); }

    void optionalKeys_data()
    {
        addColumns();
        // The written value is Null and not Undefined, because checkChangedKey takes Undefined to
        // mean that the key is left out of the output.
        addReadRow("ChatMessage", "updatedAt", u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
        addReadRow("ChatMessage", "updatedAt", u"null"_s, QJsonValue::Null, QJsonValue::Null);
        addRow("ChatMessage", "updatedAt", u"not a date"_s, u"soon"_s, u"TypeError"_s);
        // The cast selects the qint64 constructor of QJsonValue; the number does not fit in 32
        // bits.
        addRow("ChatMessage", "updatedAt", u"as integer"_s, qint64(1714588200000), u"TypeError"_s);
    }
    void optionalKeys() { checkChangedKey(registry()); }

    void dates_data()
    {
        addColumns();
        addDateRows("ChatMessage", "date");
        addDateRows("ChatMessage", "updatedAt");
    }
    void dates() { checkChangedKey(registry()); }

    void invalidMessageTypeNamesTheInteger_data()
    {
        // These rows have their own columns because failureOf drops the message of an
        // ArgumentError, and here the message is what is compared.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("5") << qint64(5) << u"Invalid ChatMessageType integer value: 5"_s;
        QTest::newRow("-1") << qint64(-1) << u"Invalid ChatMessageType integer value: -1"_s;
        QTest::newRow("3") << qint64(3) << u"Invalid ChatMessageType integer value: 3"_s;
    }
    void invalidMessageTypeNamesTheInteger()
    {
        QFETCH(qint64, value);
        QFETCH(QString, message);
        try {
            ChatMessageTypeExtension::fromInt(value);
            // Reached only when fromInt returns normally. Without it, a value that is accepted
            // would let the row pass.
            QFAIL("no failure");
        } catch (const ArgumentError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void messageTextRoundTrip_data()
    {
        QTest::addColumn<QString>("date");
        // Both dates already have the form the writer gives, with three or six fraction digits,
        // because the slot looks for the same text in the output.
        QTest::newRow("utc") << u"2024-05-01T18:31:02.123456Z"_s;
        QTest::newRow("local") << u"2024-05-01T18:31:02.123"_s;
    }
    void messageTextRoundTrip()
    {
        QFETCH(QString, date);
        const ChatMessage message =
            ChatMessage::fromJson(withValue(fixture(u"chat_message.json"_s), u"date"_s, date));
        const QByteArray text = chatMessageToJson(message);
        QVERIFY(text.startsWith("{\"id\":\"c1\",\"status\":2,\"content\":\"gg\",\"type\":2,"));
        QVERIFY(text.contains("\"date\":\"" + date.toLatin1() + "\""));
        QVERIFY(chatMessageFromJson(text) == message);
    }

    void messageTextMustHoldAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("list") << QByteArray("[]");
        QTest::newRow("null") << QByteArray("null");
        // Cutting the last byte leaves text that no longer parses, while the two rows above are
        // complete JSON with something other than an object at the top.
        QTest::newRow("truncated")
            << chatMessageToJson(ChatMessage::fromJson(fixture(u"chat_message.json"_s))).chopped(1);
    }
    void messageTextMustHoldAnObject()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(failureOf([&] { chatMessageFromJson(text); }), u"TypeError"_s);
    }

    void createMessageOfMatchType()
    {
        // Built from its fields and not read from JSON, so only the writer is under test. The enum
        // value is expected as its position, 2.
        const CreateMessage message{u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, u"m1"_s, u"hi"_s,
                                    ChatMessageType::match};
        QCOMPARE(message.toOrderedJson().toJsonText(),
                 QByteArray("{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"conversation\":\"m1\","
                            "\"content\":\"hi\",\"type\":2}"));
    }
};

QTEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chat_records.moc"
