/*
 * Checks friendships, connection requests, accepted connections and notifications by reading
 * fixtures with one key changed and comparing the result with a row's expectation. The _data slots
 * fill the tables, and the slots of the same stem pass the registry to the shared checks, which
 * pick the fixture and codec by record name. An accepted connection nests a friendship and a
 * request, so failures inside those parts are tested through it too. The payload slots leave the
 * registry aside and call the functions that turn records into JSON text and back.
 */
#include "models/connection.h"
#include "models/notification.h"
#include "record_table.h"

#include <QTest>

using namespace RecordTable;
using namespace Qt::StringLiterals;

static const Registry &registry()
{
    static const Registry records{
        {u"Friendship"_s, entry<Friendship>("friendship.json")},
        {u"ConnectionRequest"_s, entry<ConnectionRequest>("connection_request.json")},
        {u"AcceptedConnection"_s, entry<AcceptedConnection>("accepted_connection.json")},
        {u"NotificationModel"_s, entry<NotificationModel>("notification.json")},
    };
    return records;
}

class TestConnectionRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        addRoundTripColumns();
        addRoundTripRow("Friendship", "createdAt _id user1 user2 status");
        addRoundTripRow("ConnectionRequest", "sender receiver status createdAt updatedAt _id");
        addRoundTripRow("AcceptedConnection", "friendship request");
        addRoundTripRow("NotificationModel", "_id user type title thumb sender path read date");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // The status key has no rows here because a friendship without it still reads;
        // positions_data covers that case.
        addRequiredKeyRows(
            "Friendship",
            {{"createdAt", Kind::date}, {"_id", Kind::text}, {"user1", Kind::text}, {"user2", Kind::text}});
        addRequiredKeyRows("ConnectionRequest", {{"sender", Kind::text},
                                                 {"receiver", Kind::text},
                                                 {"createdAt", Kind::date},
                                                 {"updatedAt", Kind::date},
                                                 {"_id", Kind::text}});
        addRequiredKeyRows("AcceptedConnection", {{"friendship", Kind::object}, {"request", Kind::object}});
        // For "read", the integer 1 and the text "true" must both fail, so neither stands in for a
        // boolean. The keys thumb and sender are optional and tested in optionalKeys_data.
        addRequiredKeyRows("NotificationModel", {{"_id", Kind::text},
                                                 {"user", Kind::text},
                                                 {"type", Kind::integer},
                                                 {"title", Kind::text},
                                                 {"path", Kind::text},
                                                 {"read", Kind::boolean},
                                                 {"date", Kind::date}});
        // The nested request has the right JSON type but no sender. Its status is missing as well,
        // which is no failure, so the TypeError comes from the sender.
        addRow("AcceptedConnection", "request", u"without sender"_s,
               QJsonObject{{u"receiver"_s, u"u1"_s},
                           {u"createdAt"_s, u"2024-01-01"_s},
                           {u"updatedAt"_s, u"2024-01-01"_s},
                           {u"_id"_s, u"r1"_s}},
               u"TypeError"_s);
        // All four required friendship keys are present, which leaves the unreadable createdAt as
        // the cause of the failure.
        addRow("AcceptedConnection", "friendship", u"with a bad date"_s,
               QJsonObject{{u"createdAt"_s, u"yesterday"_s},
                           {u"_id"_s, u"f1"_s},
                           {u"user1"_s, u"u1"_s},
                           {u"user2"_s, u"u2"_s}},
               u"TypeError"_s);
    }
    void requiredKeys() { checkChangedKey(registry()); }

    void positions_data()
    {
        addColumns();
        // Only the number 0 is alive.
        addReadRow("Friendship", "status", u"0"_s, 0, 0);
        // Everything here is expected to write 1, including the text "0" and false, so a value
        // that merely converts to zero does not count. A missing key also writes 1, not 0.
        for (const auto &[label, value] :
             QList<std::pair<QString, QJsonValue>>{{u"1"_s, 1},
                                                   {u"2"_s, 2},
                                                   {u"-1"_s, -1},
                                                   {u"text 0"_s, u"0"_s},
                                                   {u"false"_s, false},
                                                   {u"null"_s, QJsonValue::Null},
                                                   {u"missing"_s, QJsonValue::Undefined}}) {
            addReadRow("Friendship", "status", label, value, 1);
        }

        // A request's status is read from its decimal text form.
        for (int position = 0; position < 3; ++position) {
            // The number and its text must give the same position: 2 and "2" both write the number
            // 2.
            addReadRow("ConnectionRequest", "status", QString::number(position), position, position);
            addReadRow("ConnectionRequest", "status", u"text "_s + QString::number(position),
                       QString::number(position), position);
        }
        // None of these reads as a whole number, so each falls back to 0. The fraction 1.5 is not
        // cut to 1, and neither true nor a list holding 1 counts as 1.
        for (const auto &[label, value] :
             QList<std::pair<QString, QJsonValue>>{{u"missing"_s, QJsonValue::Undefined},
                                                   {u"null"_s, QJsonValue::Null},
                                                   {u"word"_s, u"accepted"_s},
                                                   {u"empty text"_s, u""_s},
                                                   {u"fraction"_s, 1.5},
                                                   {u"boolean"_s, true},
                                                   {u"list"_s, QJsonArray{1}}}) {
            addReadRow("ConnectionRequest", "status", label, value, 0);
        }
        // The fallback covers only values that are not whole numbers. A whole number outside 0 to
        // 2 is refused, whether it comes as 3 or as the text "3".
        addRow("ConnectionRequest", "status", u"3"_s, 3, u"RangeError"_s);
        addRow("ConnectionRequest", "status", u"text 3"_s, u"3"_s, u"RangeError"_s);
        addRow("ConnectionRequest", "status", u"-1"_s, -1, u"RangeError"_s);

        // A notification's type is required and refused outside the order.
        for (int position = 0; position < 3; ++position)
            addReadRow("NotificationModel", "type", QString::number(position), position, position);
        addRow("NotificationModel", "type", u"3"_s, 3, u"RangeError"_s);
        addRow("NotificationModel", "type", u"-1"_s, -1, u"RangeError"_s);
    }
    void positions() { checkChangedKey(registry()); }

    void optionalKeys_data()
    {
        addColumns();
        // Missing and null are both written as an explicit null, so the key stays in the output. A
        // value of another type is refused and not treated as absent.
        for (const char *key : {"thumb", "sender"}) {
            addReadRow("NotificationModel", key, u"missing"_s, QJsonValue::Undefined, QJsonValue::Null);
            addReadRow("NotificationModel", key, u"null"_s, QJsonValue::Null, QJsonValue::Null);
            addRow("NotificationModel", key, u"as integer"_s, 1, u"TypeError"_s);
        }
    }
    void optionalKeys() { checkChangedKey(registry()); }

    void dates_data()
    {
        addColumns();
        // Each call adds seven rows. AcceptedConnection has none, because its dates lie one level
        // down and withValue changes only top-level keys.
        addDateRows("Friendship", "createdAt");
        addDateRows("ConnectionRequest", "createdAt");
        addDateRows("ConnectionRequest", "updatedAt");
        addDateRows("NotificationModel", "date");
    }
    void dates() { checkChangedKey(registry()); }

    void payloadTextsReadBackEqual_data()
    {
        // The status column is text, so these rows go through the reading of a request's status
        // from a text.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("date");
        QTest::newRow("accepted, utc") << u"1"_s << u"2024-03-01T12:00:00.123456Z"_s;
        QTest::newRow("rejected, local") << u"2"_s << u"2024-03-01T12:00:00.000"_s;
        // "x" is no number and reads as position 0, and a date without a time reads as local
        // midnight.
        QTest::newRow("pending from text") << u"x"_s << u"2024-03-01"_s;
    }
    void payloadTextsReadBackEqual()
    {
        QFETCH(QString, status);
        QFETCH(QString, date);
        QJsonObject reply = fixture(u"accepted_connection.json"_s);
        // Taking a nested object out of a QJsonObject gives a copy. The changed request therefore
        // has to be inserted again, or the reply would keep its old status and updatedAt.
        QJsonObject request = withValue(reply.value(u"request"_s).toObject(), u"status"_s, status);
        reply.insert(u"request"_s, withValue(request, u"updatedAt"_s, date));
        const AcceptedConnection connection = AcceptedConnection::fromJson(reply);

        const QByteArray text = acceptedConnectionToJson(connection);
        // The prefix ties this slot to the fixture's friendship and fixes the order of its first
        // keys. The request, whose values vary by row, is left to the comparisons below.
        QVERIFY(
            text.startsWith("{\"friendship\":{\"createdAt\":\"2024-03-01T12:00:00.000Z\",\"_id\":\"f1\","));
        // Records are compared and not texts, because the written form can differ from the input:
        // "x" becomes 0 and "2024-03-01" gains a time.
        QVERIFY(acceptedConnectionFromJson(text) == connection);
        QVERIFY(connectionRequestFromJson(connectionRequestToJson(connection.request)) == connection.request);
    }

    void payloadTextsMustHoldAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        // An object inside a list is not unwrapped; the object has to be at the top.
        QTest::newRow("list") << QByteArray("[{}]");
        QTest::newRow("text") << QByteArray("\"f1\"");
        QTest::newRow("not JSON") << QByteArray("{friendship}");
        // This one parses to an object, so the failure has to come from the required keys it
        // lacks. Both functions must end the same way, although their required keys differ.
        QTest::newRow("empty object") << QByteArray("{}");
    }
    void payloadTextsMustHoldAnObject()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(failureOf([&] { acceptedConnectionFromJson(text); }), u"TypeError"_s);
        QCOMPARE(failureOf([&] { connectionRequestFromJson(text); }), u"TypeError"_s);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConnectionRecords)
#include "tst_connection_records.moc"
