/*
 * Builds model objects by hand or from service JSON, turns them into cache records and checks
 * which columns each record carries, in what order and with which values. A column may be absent,
 * present with null or present with a value, and the tests keep these three apart. The two column
 * helpers flatten a record for these checks, while other checks read the record's fields directly.
 * Neither server nor database is involved, so the test functions share no state and can run in any
 * order.
 */
#include "cache/records/companion_converters.h"
#include "cache/records/match_converter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Keeps the order of the record, so comparing the result with a fixed list checks the order of the
// columns as well as their names.
QStringList columnNames(const ColumnValues &columns)
{
    QStringList names;
    for (const auto &[name, value] : columns)
        names << name;
    return names;
}

// A column that is not in the record yields a text instead of a null QVariant. Without that, an
// isNull() check would pass both for a column set to null and for one left out, which are the
// cases these tests must tell apart.
QVariant columnValue(const ColumnValues &columns, const QString &name)
{
    for (const auto &[column, value] : columns) {
        if (column == name)
            return value;
    }
    return QStringLiteral("<absent>");
}

// Without the tournament the key is left out of the JSON altogether rather than set to null, so
// the match is parsed from an object that does not mention it.
Match serviceMatch(bool withTournament)
{
    QJsonObject json{{QStringLiteral("_id"), QStringLiteral("m1")},
                     {QStringLiteral("game"), QStringLiteral("g1")},
                     {QStringLiteral("platform"), 187},
                     {QStringLiteral("date"), QStringLiteral("2024-05-01T18:30:00.000Z")},
                     {QStringLiteral("user"), QStringLiteral("u1")},
                     {QStringLiteral("inviteds"), QJsonArray{QStringLiteral("u2")}},
                     {QStringLiteral("title"), QStringLiteral("t")},
                     {QStringLiteral("description"), QStringLiteral("d")},
                     {QStringLiteral("duration"), 90},
                     {QStringLiteral("joined"), QJsonArray{QStringLiteral("u1")}},
                     {QStringLiteral("private"), true},
                     {QStringLiteral("status"), 2},
                     {QStringLiteral("createdAt"), QStringLiteral("2024-04-01T08:00:00.000Z")},
                     {QStringLiteral("lanEnabled"), false},
                     {QStringLiteral("blockedUsers"), QJsonArray()},
                     {QStringLiteral("updatedAt"), QStringLiteral("2024-04-02T08:00:00.000Z")}};
    if (withTournament)
        json.insert(QStringLiteral("tournament"), QStringLiteral("cup"));
    return Match::fromJson(json);
}

} // namespace

class TestCompanionConverters : public QObject {
    Q_OBJECT

private slots:
    // A match without a tournament must still carry that column, as null, while the two stamp
    // columns must be left out even though the JSON has an updatedAt.
    void matchRecordLeavesTheStampsToTheDatabase()
    {
        const MatchCompanion record = matchToCompanion(serviceMatch(false));
        const QStringList names = columnNames(record.toColumns());
        QVERIFY(!names.contains(QStringLiteral("last_updated")));
        QVERIFY(!names.contains(QStringLiteral("updated_at")));
        QVERIFY(names.contains(QStringLiteral("tournament")));
        QVERIFY(columnValue(record.toColumns(), QStringLiteral("tournament")).isNull());
        // Fixing the total catches an extra column under any other name, which the name checks
        // above would let through.
        QCOMPARE(names.size(), 16);
        // The JSON date ends in Z, yet the record holds a non-UTC Moment for the same instant:
        // 18:30 UTC on 1 May 2024 is second 1714588200 in both.
        QVERIFY(!record.date.value().isUtc());
        QCOMPARE(record.date.value().secondsSinceEpoch(), serviceMatch(false).date.secondsSinceEpoch());
        // The JSON numbers arrive as enum values: platform 187 as playstation5 and status 2 as
        // finished.
        QCOMPARE(record.platform.value(), PlatformId::playstation5);
        QCOMPARE(record.status.value(), MatchStatus::finished);
        QCOMPARE(matchToCompanion(serviceMatch(true)).tournament.value(),
                 std::optional<QString>(QStringLiteral("cup")));
    }

    // The full list is compared, so any column added to the record fails here. A pending column is
    // not among the eight, whereas updated_at is present and null because the message was given no
    // such time.
    void chatMessageRecordKeepsThePendingFlagOfARow()
    {
        ChatMessage message;
        message.id = QStringLiteral("m1");
        message.conversation = QStringLiteral("c1");
        message.creator = QStringLiteral("u1");
        message.content = QStringLiteral("hi");
        message.date = Moment::fromSecondsSinceEpoch(1700000000, true);
        const ColumnValues columns = toCompanion(message).toColumns();
        QCOMPARE(columnNames(columns),
                 (QStringList{QStringLiteral("id"), QStringLiteral("status"), QStringLiteral("content"),
                              QStringLiteral("conversation"), QStringLiteral("creator"),
                              QStringLiteral("date"), QStringLiteral("updated_at"), QStringLiteral("type")}));
        QVERIFY(columnValue(columns, QStringLiteral("updated_at")).isNull());
    }

    void notificationRecordLeavesTheCreationTimeToTheDatabase()
    {
        // Thumb and sender are left unset on purpose: they must come out as columns holding null,
        // not drop out of the list. The list has date but no column for the creation time.
        NotificationModel notification;
        notification.id = QStringLiteral("n1");
        notification.user = QStringLiteral("recipient");
        notification.title = QStringLiteral("t");
        notification.path = QStringLiteral("/p");
        notification.date = Moment::fromSecondsSinceEpoch(1700000000, true);
        const ColumnValues columns = toCompanion(notification).toColumns();
        QCOMPARE(columnNames(columns),
                 (QStringList{QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("title"),
                              QStringLiteral("thumb"), QStringLiteral("sender"), QStringLiteral("path"),
                              QStringLiteral("read"), QStringLiteral("date")}));
        QVERIFY(columnValue(columns, QStringLiteral("thumb")).isNull());
        QVERIFY(columnValue(columns, QStringLiteral("sender")).isNull());
    }

    void gameRecordIsStampedAndClearsAMissingBackground()
    {
        Game game;
        game.id = QStringLiteral("g1");
        game.name = QStringLiteral("n");
        game.slug = QStringLiteral("s");
        game.gameId = 42;
        game.description = QStringLiteral("d");
        // The time is passed in rather than read inside the converter, so the stamp can be
        // compared exactly.
        const Moment now = Moment::fromSecondsSinceEpoch(1700000000);
        const GameCompanion record = toCompanion(game, now);
        // Two levels are checked here: present() says that the column is part of the record,
        // has_value() whether it holds something. Present without a value is a null to be written;
        // the rowid below is not part of the record at all.
        QVERIFY(record.background.present());
        QVERIFY(!record.background.value().has_value());
        QCOMPARE(record.lastUpdated.value(), now);
        QCOMPARE(record.apiId.value(), 42);
        QVERIFY(!record.rowid.present());
    }

    // The same user and time go through both conversions: toUserData gives a complete row whose
    // fields can be read directly, toCompanion a record whose column count is fixed at seven.
    void userRowOfAServiceUser()
    {
        SimpleUser user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("Ana");
        user.username = QStringLiteral("ana");
        user.subscriptionStatus = SubscriptionStatus::expired;
        const Moment time = Moment::fromSecondsSinceEpoch(1700000000);
        const UserData row = toUserData(user, time);
        QCOMPARE(row.lastUpdated, time);
        QCOMPARE(row.subscriptionStatus, SubscriptionStatus::expired);
        QCOMPARE(toCompanion(user, time).toColumns().size(), 7);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCompanionConverters)
#include "tst_companion_converters.moc"
