/*
 * Runs the chat message repository against a real cache database and a local service process whose
 * replies and failures can be planned. Messages enter as pending rows typed here, as copies from
 * the service or as pages fetched on demand; the tests then read the table, the recorded requests
 * or a live room list to see what came of them. They cover confirmation, the catch-up after a
 * stored sync mark, paging back through history, ordering within one moment, and author rows,
 * which must exist before the repository stores a message. The service, the database and the
 * secure store are shared by all slots, so init() resets them before each run.
 */
#include "cache/cache_log.h"
#include "cache/chat_message_repository.h"
#include "cache/match_repository.h"
#include "cache/notification_repository.h"
#include "cache/records/companion_converters.h"
#include "cache/repository_test_support.h"
#include "cache/sql/database_connection.h"
#include "cache/user_repository.h"
#include "models/enumerations.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace RepositoryTestSupport;

// One service process, one cache and one repository serve the whole run. A slot may rely only on
// what init() sets up and on the two seeded users.
class TestChatMessageRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    // Refers to the cache that openCache() hands out; it is not deleted here.
    AppDatabase *m_database = nullptr;
    // The repository reads this same clock, so dates made in a test and dates taken by the
    // repository agree.
    TestClock m_clock;
    // Ids of users the service knows. Storing a message may fetch its author, so most tests need
    // authors that can be found.
    QString m_ana;
    QString m_bruno;
    std::unique_ptr<ChatMessageRepository> m_repository;

    // A message typed on this device and not yet confirmed: written by Ana, dated by the local
    // clock and flagged pending. The status is already sent, so only the pending flag sets it
    // apart from a confirmed one.
    ChatMessageCompanion pendingMessage(const QString &id, const QString &conversation,
                                        const Moment &localDate)
    {
        ChatMessageCompanion record;
        record.id = id;
        record.status = ChatMessageStatus::sent;
        record.content = QStringLiteral("typed here");
        record.conversation = conversation;
        record.creator = m_ana;
        record.date = localDate;
        record.type = ChatMessageType::user;
        record.pending = true;
        return record;
    }

    // A message as the service would give it. The status keeps the default of ChatMessage unless
    // the test sets it, and the content contains the id so that rows can be told apart.
    static ChatMessage serviceMessage(const QString &id, const QString &conversation, const QString &creator,
                                      const Moment &date, ChatMessageType type = ChatMessageType::user)
    {
        ChatMessage message;
        message.id = id;
        message.content = QStringLiteral("from the service ") + id;
        message.type = type;
        message.conversation = conversation;
        message.creator = creator;
        message.date = date;
        return message;
    }

    // Keeps the order of the list, which matters where the service's order is the only thing that
    // separates messages of one date.
    static QJsonArray messagesJson(const QList<ChatMessage> &messages)
    {
        QJsonArray array;
        for (const ChatMessage &message : messages)
            array.append(message.toJson());
        return array;
    }

    // Stores through the repository in a single call, as a page would be. The authors may be
    // fetched from the service on the way, so tests that count requests clear the record
    // afterwards.
    void storeConfirmed(const QList<ChatMessage> &messages)
    {
        QList<ChatMessageCompanion> records;
        for (const ChatMessage &message : messages)
            records << toCompanion(message);
        await(m_repository->createOrUpdateMultiple(records));
    }

    // Reads the table itself instead of asking the repository, so a check does not lean on the
    // code under test. Returns nullopt when no row has the id.
    std::optional<ChatMessageData> row(const QString &id)
    {
        const ChatMessageTable &messages = m_database->chatMessage();
        SelectQuery query(messages);
        query.where(messages.column(QStringLiteral("id")).equals(id));
        const QList<ChatMessageData> rows = messages.mapRows(await(m_database->select(query)));
        return rows.isEmpty() ? std::nullopt : std::optional<ChatMessageData>(rows.first());
    }

    // The mark that a catch-up works from. The substitute text keeps an entry that is absent from
    // being mistaken for one that was stored empty.
    QString lastSyncDate()
    {
        return stored(QStringLiteral("lastSyncDate")).value_or(QStringLiteral("<none>"));
    }

private slots:
    void initTestCase()
    {
        // Skipping here, in initTestCase(), skips every test of the class.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // The order counts: the service has to be up and signed in before the seeded users can be
        // looked up, and the repository needs the opened cache.
        QVERIFY2(startSignedIn(m_server, "tst_chat_message_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        m_ana = seededUserId(m_server, QStringLiteral("ana"));
        m_bruno = seededUserId(m_server, QStringLiteral("bruno"));
        m_repository = std::make_unique<ChatMessageRepository>(*m_database, m_clock.clock());
    }

    void init()
    {
        // Runs before every data row as well as every slot. The user table is emptied too, so the
        // first message of an author makes the repository look that author up again.
        emptyEveryTable(*m_database);
        // A known mark, so that a test can tell a mark that was kept from one that a finished
        // catch-up cleared.
        await(
            SecureStore().write(QStringLiteral("lastSyncDate"), QStringLiteral("2024-05-01T10:00:00.000Z")));
        // Cleared last, so that nothing done during the reset is counted and no failure planned by
        // an earlier slot answers this one.
        m_server.clearRequests();
        m_server.clearFaults();
    }

    void pagedReadsWalkTheirIndexInOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("index");

        // Takes the statement and its arguments from the query the repository really builds, so
        // the plan checked is the plan used.
        const auto row = [](const char *name, const SelectQuery &query, const char *index) {
            const SqlStatement statement = query.statement();
            QTest::newRow(name) << statement.sql << statement.arguments << QString::fromLatin1(index);
        };
        const Moment cursorDate = Moment::fromSecondsSinceEpoch(1700000000);
        row("newest room page", m_repository->roomPageQuery(QStringLiteral("c1"), std::nullopt),
            "chat_message_by_conversation_order");
        // The cursor need not match a stored row, because only the plan is examined and no page is
        // read.
        row("room page before a cursor",
            m_repository->roomPageQuery(
                QStringLiteral("c1"),
                ChatMessageRepository::PageKey{cursorDate.microsecondsSinceEpoch(), 3, 7}),
            "chat_message_by_conversation_order");
        // This form is given only the id of the cursor message, so the statement itself has to
        // find its position, and must still walk the index.
        row("room page before a cached cursor",
            m_repository->roomPageBeforeQuery(QStringLiteral("c1"), QStringLiteral("m1")),
            "chat_message_by_conversation_order");
        row("newest confirmed message", m_repository->newestConfirmedQuery(), "chat_message_by_pending_date");
        const NotificationRepository notifications(*m_database);
        row("newest notification page", notifications.pageQuery(std::nullopt), "notification_by_date");
        NotificationData cursor;
        cursor.id = QStringLiteral("n1");
        cursor.date = cursorDate;
        row("notification page after a cursor", notifications.pageQuery(cursor), "notification_by_date");
        const MatchRepository matches(*m_database);
        // Each filter changes the condition, and any of them could push SQLite to another index,
        // so all three are checked.
        for (const MatchesFilterType type :
             {MatchesFilterType::all, MatchesFilterType::created, MatchesFilterType::joined})
            row(qPrintable(QStringLiteral("user's matches, ") + EnumInfo::text(type)),
                matches.userMatchesQuery(m_ana, type, 20), "match_by_date");
    }

    void pagedReadsWalkTheirIndexInOrder()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, index);
        // SQLite describes how it would run the statement without running it, so empty tables are
        // enough.
        const QueryResult plan =
            await(m_database->connection()->select({QStringLiteral("EXPLAIN QUERY PLAN ") + sql, arguments}));
        QStringList steps;
        for (const SqlRow &step : plan.rows())
            steps << step.value(QStringLiteral("detail")).toString();
        const QString described = steps.join(QStringLiteral(" | "));
        // SQLite writes either USING INDEX or USING COVERING INDEX before the name; this text
        // matches both.
        QVERIFY2(described.contains(QStringLiteral("INDEX ") + index), qPrintable(described));
        // A temporary B-tree means SQLite sorts the rows itself instead of taking them in index
        // order, so a page would cost more as the room grows.
        QVERIFY2(!described.contains(QStringLiteral("TEMP B-TREE")), qPrintable(described));
    }

    void pageReadsFormatNoDebugLinesWhileTheLevelIsOff_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("debug level off") << false;
        QTest::newRow("debug level on") << true;
    }

    void pageReadsFormatNoDebugLinesWhileTheLevelIsOff()
    {
        QFETCH(bool, enabled);
        ChatMessageCompanion record =
            pendingMessage(QStringLiteral("m1"), QStringLiteral("c1"), m_clock.now());
        // Turned into a confirmed message, as a message used as a page cursor normally is.
        record.pending = false;
        await(m_repository->createOrUpdate(record));
        // The conversation is marked complete, so the short page read below has no reason to ask
        // the service.
        ConversationCompanion complete;
        complete.id = QStringLiteral("c1");
        complete.hasReachedEnd = true;
        await(ConversationRepository(*m_database).createOrUpdate(complete));

        QStringList lines;
        const auto previousSink = DebugOutput::setSink([&](const QString &line) { lines << line; });
        QLoggingCategory::setFilterRules(enabled ? QStringLiteral("quorvane.cache.debug=true")
                                                 : QStringLiteral("quorvane.cache.debug=false"));
        // Asks for what comes before the only message, so the page is empty whether or not
        // anything is logged.
        const QList<ChatMessageData> page = await(m_repository->getMessagesInRoom(
            QStringLiteral("c1"), QStringLiteral("m1"), ChatMessageType::user));
        // The filter rules and the sink apply to the whole process, and the sink writes to a local
        // list. Both are put back before the checks, because a failed check returns from the slot
        // at once.
        QLoggingCategory::setFilterRules(QString());
        DebugOutput::setSink(previousSink);

        QVERIFY(page.isEmpty());
        // With the level off there must be no line at all, and with it on at least one.
        QCOMPARE(lines.isEmpty(), !enabled);
        if (enabled)
            QVERIFY2(lines.first().contains(QStringLiteral("Getting messages in room c1")),
                     qPrintable(lines.first()));
    }

    void pendingMessageIsConfirmedWithTheServerIdAndDate()
    {
        // The temporary id is made on this device and stands in until the service gives its own.
        const QString temporary = QUuid::createUuid().toString(QUuid::WithoutBraces);
        await(m_repository->createOrUpdate(pendingMessage(temporary, QStringLiteral("c1"), m_clock.now())));
        QCOMPARE(await(m_repository->getAllSentMessages()).size(), 1);

        // Far from the local clock's date, so the check below can tell that the date was replaced.
        const Moment serverDate = Moment::fromSecondsSinceEpoch(1900000000, true);
        // The result is the number of messages confirmed.
        QCOMPARE(await(m_repository->messageSended(temporary, QStringLiteral("srv1"), serverDate)), 1);

        // The same message moves to the new id: nothing may stay under the old one, or the chat
        // would show it twice.
        QVERIFY(!row(temporary));
        const std::optional<ChatMessageData> confirmed = row(QStringLiteral("srv1"));
        QVERIFY(confirmed);
        QVERIFY(!confirmed->pending);
        QCOMPARE(confirmed->status, ChatMessageStatus::sent);
        QCOMPARE(confirmed->date.secondsSinceEpoch(), serverDate.secondsSinceEpoch());
        // The confirmation carries only an id and a date, so the text has to come from the pending
        // row.
        QCOMPARE(confirmed->content, QStringLiteral("typed here"));
        QVERIFY(await(m_repository->getAllSentMessages()).isEmpty());
    }

    // The live channel sends what waits in this order, and the service dates
    // each message as it arrives: the order the conversations show, oldest
    // first, across conversations; two typed in one clock tick keep the
    // order they were typed in.
    void pendingMessagesComeOldestFirstInTheOrderTyped()
    {
        const Moment start = m_clock.now();
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("first"), QStringLiteral("c1"), start)));
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("other chat"), QStringLiteral("c2"), start.addSeconds(1))));
        // A confirmed message dated between the pending ones. It must not appear in the list,
        // since it would be sent again.
        await(m_repository->createOrUpdate(toCompanion(
            serviceMessage(QStringLiteral("srv1"), QStringLiteral("c1"), m_ana, start.addSeconds(2)))));
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("second"), QStringLiteral("c1"), start.addSeconds(3))));
        // Has exactly the date of "second", so only the order of arrival can put it last.
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("same tick"), QStringLiteral("c1"), start.addSeconds(3))));
        QStringList ids;
        for (const ChatMessageData &message : await(m_repository->getAllSentMessages()))
            ids << message.id;
        QCOMPARE(ids, (QStringList{QStringLiteral("first"), QStringLiteral("other chat"),
                                   QStringLiteral("second"), QStringLiteral("same tick")}));
    }

    void confirmationAfterTheServiceCopyLeavesOneRow()
    {
        const QString temporary = QUuid::createUuid().toString(QUuid::WithoutBraces);
        await(m_repository->createOrUpdate(pendingMessage(temporary, QStringLiteral("c1"), m_clock.now())));
        // The service's copy arrives before the confirmation, so for a moment the same message is
        // stored under two ids.
        await(m_repository->createOrUpdate(
            toCompanion(serviceMessage(QStringLiteral("srv1"), QStringLiteral("c1"), m_ana, m_clock.now()))));

        // The new id is already taken by the copy. The confirmation must still succeed and report
        // 1, leaving a single row that is no longer pending.
        QCOMPARE(await(m_repository->messageSended(temporary, QStringLiteral("srv1"), m_clock.now())), 1);

        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 1);
        QVERIFY(row(QStringLiteral("srv1")));
        QVERIFY(!row(QStringLiteral("srv1"))->pending);
    }

    void confirmationOfAnUnknownMessageChangesNothing()
    {
        // There is no pending row to confirm, so the result is 0 and no row is made up for the
        // server id.
        QCOMPARE(
            await(m_repository->messageSended(QStringLiteral("nope"), QStringLiteral("srv9"), m_clock.now())),
            0);
        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 0);
    }

    void serviceCopyKeepsThePendingFlagOfARow()
    {
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("same"), QStringLiteral("c1"), m_clock.now())));
        await(m_repository->createOrUpdate(
            toCompanion(serviceMessage(QStringLiteral("same"), QStringLiteral("c1"), m_ana, m_clock.now()))));
        // Storing a copy under the same id does not count as a confirmation, so the message stays
        // in the list of those still to be sent.
        QVERIFY(row(QStringLiteral("same"))->pending);
    }

    // A stored status only moves forward: a page the service answered before it
    // heard the reader's receipt, or a receipt that overtook an earlier one, keeps
    // the status the stored copy already has.
    void aStoredStatusIsNeverTakenBack_data()
    {
        // The statuses travel as plain integers, which test data columns can hold without
        // registering a type.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("incoming");
        QTest::addColumn<bool>("asReceipt");
        QTest::addColumn<int>("kept");
        const auto status = [](ChatMessageStatus value) { return int(value); };
        using enum ChatMessageStatus;
        // For example, a stored read followed by a page that says sent stays read, while the next
        // row moves sent forward to read.
        QTest::newRow("older page over read") << status(read) << status(sent) << false << status(read);
        QTest::newRow("newer page over sent") << status(sent) << status(read) << false << status(read);
        // Deleted ranks above read, so a page cannot bring a deleted message back.
        QTest::newRow("page over deleted") << status(deleted) << status(read) << false << status(deleted);
        QTest::newRow("late delivered over read")
            << status(read) << status(delivered) << true << status(read);
        QTest::newRow("read over delivered") << status(delivered) << status(read) << true << status(read);
    }

    void aStoredStatusIsNeverTakenBack()
    {
        QFETCH(int, stored);
        QFETCH(int, incoming);
        QFETCH(bool, asReceipt);
        QFETCH(int, kept);
        ChatMessage message =
            serviceMessage(QStringLiteral("m1"), QStringLiteral("c1"), m_bruno, m_clock.now());
        message.status = ChatMessageStatus(stored);
        storeConfirmed({message});
        // Receipts and pages reach the table through different methods, and both have to keep the
        // rule.
        if (asReceipt) {
            await(m_repository->updateMessageStatus(message.id, ChatMessageStatus(incoming)));
        } else {
            message.status = ChatMessageStatus(incoming);
            storeConfirmed({message});
        }
        QCOMPARE(int(row(message.id)->status), kept);
    }

    void messageOfAnUnreachableAuthorIsNotStored()
    {
        // init() emptied the user table, so Bruno has to be fetched, and that request is made to
        // fail.
        planFailure(m_server, QStringLiteral("GET"), QStringLiteral("/user/info/") + m_bruno, 503,
                    QJsonObject());
        QVERIFY(failureOf(m_repository->createOrUpdate(toCompanion(
            serviceMessage(QStringLiteral("m1"), QStringLiteral("c1"), m_bruno, m_clock.now())))));
        // The message is refused as a whole; no row without an author is left behind.
        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 0);
    }

    // A message written without the service is stored under its author's row
    // however old that row is, as on the day after the row was last refreshed.
    void aMessageOfAnAuthorWithAnOldRowIsStoredWhileTheServiceFails()
    {
        UserRepository users(*m_database, m_clock.clock());
        SimpleUser ana;
        ana.id = m_ana;
        ana.name = QStringLiteral("Ana yesterday");
        ana.username = QStringLiteral("ana");
        // Ana's row is dated 86400 seconds, one day, before the present.
        await(users.createOrUpdateUser(toCompanion(ana, m_clock.now().addSeconds(-86400))));
        planFailure(m_server, QStringLiteral("GET"), QStringLiteral("/user/info/") + m_ana, 503,
                    QJsonObject());
        // The author's row exists, so a failed refresh must not stop the message from being
        // stored. Compare the test above, where there is no row to fall back on.
        QVERIFY(!failureOf(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("p1"), QStringLiteral("c1"), m_clock.now()))));
        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 1);
        QCOMPARE(await(m_repository->getAllSentMessages()).size(), 1);
    }

    void catchUpWithAnEmptyTableAsksNothing()
    {
        await(m_repository->syncFromDate());
        // Without a stored message there is no date to start from, so no request is made and the
        // mark is left for a later attempt.
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(lastSyncDate(), QStringLiteral("2024-05-01T10:00:00.000Z"));
    }

    // A pending row carries the local clock's date; the catch-up asks from
    // the newest message the service confirmed.
    void catchUpStartsFromTheNewestConfirmedMessage()
    {
        const Moment confirmed = Moment::fromSecondsSinceEpoch(1800000000);
        storeConfirmed({serviceMessage(QStringLiteral("m1"), QStringLiteral("c1"), m_bruno, confirmed)});
        // The pending row is a day newer than the confirmed one. Starting from its date would skip
        // whatever the service received in between.
        await(m_repository->createOrUpdate(
            pendingMessage(QStringLiteral("p1"), QStringLiteral("c1"), confirmed.addSeconds(86400))));
        // Storing the two messages may have fetched their authors; only the requests of the
        // catch-up are of interest.
        m_server.clearRequests();

        await(m_repository->syncFromDate());

        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"));
        QCOMPARE(asked.size(), 1);
        // The date is sent in UTC, so the expected text is converted the same way.
        QCOMPARE(queryValue(asked.first().toObject(), QStringLiteral("date")),
                 confirmed.toUtc().toIsoString());
        // A catch-up that reached its end clears the mark.
        QCOMPARE(lastSyncDate(), QString());
    }

    void catchUpRepeatsAfterAFullAnswer_data()
    {
        QTest::addColumn<int>("secondAnswer");
        QTest::newRow("49 then end") << 49;
        QTest::newRow("0 then end") << 0;
    }

    void catchUpRepeatsAfterAFullAnswer()
    {
        QFETCH(int, secondAnswer);
        const Moment start = Moment::fromSecondsSinceEpoch(1800000000);
        storeConfirmed({serviceMessage(QStringLiteral("m0"), QStringLiteral("c1"), m_bruno, start)});
        QList<ChatMessage> full;
        // Fifty messages make a full answer, one second apart, so the newest is dated start + 50
        // seconds.
        for (int i = 1; i <= 50; ++i)
            full << serviceMessage(QStringLiteral("a%1").arg(i), QStringLiteral("c1"), m_bruno,
                                   start.addSeconds(i).toUtc());
        QList<ChatMessage> rest;
        for (int i = 1; i <= secondAnswer; ++i)
            rest << serviceMessage(QStringLiteral("b%1").arg(i), QStringLiteral("c1"), m_bruno,
                                   start.addSeconds(50 + i).toUtc());
        // The replies are used in the order they are planned: the full one first, then the shorter
        // one.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"), messagesJson(full));
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"), messagesJson(rest));
        m_server.clearRequests();

        await(m_repository->syncFromDate());

        // Waits for the cleared mark, which shows that the repeated round has ended too and not
        // just the first.
        QVERIFY(waitUntil([&] { return lastSyncDate().isEmpty(); }));
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(queryValue(asked.at(0).toObject(), QStringLiteral("date")), start.toUtc().toIsoString());
        // The second request starts from the newest message of the first answer, start + 50
        // seconds, not from the original date.
        QCOMPARE(queryValue(asked.at(1).toObject(), QStringLiteral("date")),
                 start.addSeconds(50).toUtc().toIsoString());
        // The first message, the fifty of the full answer and the rest: 1 + 50 + 49 = 100, or 51
        // when the second answer is empty.
        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 51 + secondAnswer);
    }

    // A full answer that does not move the newest stored date forward would
    // be asked for again and again: the catch-up ends instead.
    void catchUpEndsWhenAFullAnswerBringsNothingNewer()
    {
        const Moment start = Moment::fromSecondsSinceEpoch(1800000000);
        storeConfirmed({serviceMessage(QStringLiteral("m0"), QStringLiteral("c1"), m_bruno, start)});
        QList<ChatMessage> sameSecond;
        // Fifty new ids, all with the date already stored, so the newest date stays where it was.
        for (int i = 1; i <= 50; ++i)
            sameSecond << serviceMessage(QStringLiteral("s%1").arg(i), QStringLiteral("c1"), m_bruno, start);
        // The same reply is planned five times, so a catch-up that kept asking would be served and
        // would show in the request count.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"),
                  messagesJson(sameSecond), 5);
        m_server.clearRequests();

        await(m_repository->syncFromDate());

        QCOMPARE(lastSyncDate(), QString());
        // Gives an unwanted further request time to arrive before the requests are counted.
        QTest::qWait(200);
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from")).size(),
                 1);
    }

    void failedCatchUpKeepsTheMarkAndNamesTheFailure_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QString>("expectedText");
        // A body with a message field is reported by its code. The second row has no such field,
        // and its detail must still reach the text.
        QTest::newRow("service code")
            << QJsonValue(QJsonObject{{QStringLiteral("message"), QStringLiteral("MISSING_TOKEN")}})
            << QStringLiteral("Exception: MISSING_TOKEN");
        QTest::newRow("reply without a code")
            << QJsonValue(QJsonObject{{QStringLiteral("detail"), QStringLiteral("boom")}})
            << QStringLiteral("boom");
    }

    void failedCatchUpKeepsTheMarkAndNamesTheFailure()
    {
        QFETCH(QJsonValue, body);
        QFETCH(QString, expectedText);
        storeConfirmed({serviceMessage(QStringLiteral("m0"), QStringLiteral("c1"), m_bruno, m_clock.now())});
        planFailure(m_server, QStringLiteral("GET"), QStringLiteral("/messages/sync-from"), 401, body);

        const std::exception_ptr failure = failureOf(m_repository->syncFromDate());
        QVERIFY(failure);
        const QString text = describeError(failure);
        QVERIFY2(text.contains(expectedText), qPrintable(text));
        // A missing field must not turn up in the text as the word null.
        QVERIFY(!text.contains(QStringLiteral("null")));
        // The mark still has the value init() wrote, so the failed catch-up is not taken for a
        // finished one.
        QCOMPARE(lastSyncDate(), QStringLiteral("2024-05-01T10:00:00.000Z"));
    }

    void historyPagesOf50ThenTheServiceThenTheEnd()
    {
        const Moment start = Moment::fromSecondsSinceEpoch(1800000000);
        QList<ChatMessage> cached;
        // The numbers are padded to two digits, h00 to h59, one second apart, so ids and dates run
        // in the same order.
        for (int i = 0; i < 60; ++i)
            cached << serviceMessage(QStringLiteral("h%1").arg(i, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("x1"), m_bruno, start.addSeconds(i),
                                     ChatMessageType::match);
        storeConfirmed(cached);
        m_server.clearRequests();

        const QList<ChatMessageData> first = await(
            m_repository->getMessagesInRoom(QStringLiteral("x1"), std::nullopt, ChatMessageType::match));
        // The newest fifty, h59 down to h10. The cache fills the page by itself, so the service is
        // not asked.
        QCOMPARE(first.size(), 50);
        QCOMPARE(first.first().id, QStringLiteral("h59"));
        QCOMPARE(first.last().id, QStringLiteral("h10"));
        QCOMPARE(m_server.requests().size(), 0);

        // An empty answer is how the service says that there is nothing older.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"), QJsonArray());
        const QList<ChatMessageData> second = await(
            m_repository->getMessagesInRoom(QStringLiteral("x1"), first.last().id, ChatMessageType::match));
        // Only h09 to h00 are left in the cache. Ten is short of a page, so the service is asked
        // as well, and its empty answer marks the conversation complete.
        QCOMPARE(second.size(), 10);
        QCOMPARE(second.first().id, QStringLiteral("h09"));
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"));
        QCOMPARE(asked.size(), 1);
        // The cursor sent is the one the caller gave, not the oldest message found in the cache.
        QCOMPARE(queryValue(asked.first().toObject(), QStringLiteral("cursor")), QStringLiteral("h10"));
        QVERIFY(await(ConversationRepository(*m_database).get(QStringLiteral("x1")))->hasReachedEnd);

        m_server.clearRequests();
        // Nothing is older than h00. The page is short again, but the conversation is known to be
        // complete, so no request is made.
        QVERIFY(await(m_repository->getMessagesInRoom(QStringLiteral("x1"), second.last().id,
                                                      ChatMessageType::match))
                    .isEmpty());
        QCOMPARE(m_server.requests().size(), 0);
    }

    void shortPageIsCompletedFromTheService()
    {
        const Moment start = Moment::fromSecondsSinceEpoch(1800000000);
        storeConfirmed({serviceMessage(QStringLiteral("new"), QStringLiteral("x1"), m_bruno, start,
                                       ChatMessageType::match)});
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"),
                  messagesJson({serviceMessage(QStringLiteral("old"), QStringLiteral("x1"), m_bruno,
                                               start.addSeconds(-60), ChatMessageType::match)}));
        const QList<ChatMessageData> page = await(
            m_repository->getMessagesInRoom(QStringLiteral("x1"), std::nullopt, ChatMessageType::match));
        // The page holds the cached message and the older one just fetched, newest first.
        QCOMPARE(page.size(), 2);
        QCOMPARE(page.last().id, QStringLiteral("old"));
        // The service answered with a message, so the end is not yet known and no conversation row
        // is written.
        QVERIFY(!await(ConversationRepository(*m_database).get(QStringLiteral("x1"))));
    }

    void shortGroupPageMarksTheConversationCompleteWithoutAsking()
    {
        // A group room is not completed from the service: even an empty page marks the
        // conversation as complete at once.
        QVERIFY(
            await(m_repository->getMessagesInRoom(QStringLiteral("g1"), std::nullopt, ChatMessageType::group))
                .isEmpty());
        QCOMPARE(m_server.requests().size(), 0);
        QVERIFY(await(ConversationRepository(*m_database).get(QStringLiteral("g1")))->hasReachedEnd);
    }

    void aServicePageOfOneSecondIsListedInSendingOrder()
    {
        // The service answers newest first; its dates keep the milliseconds the cache drops.
        const Moment second = Moment::fromSecondsSinceEpoch(1800000000);
        QList<ChatMessage> newestFirst;
        QStringList sent;
        // Thirty messages one millisecond apart all fall within the same second. Their ids are
        // random, so an order by id could not pass by chance.
        for (int i = 0; i < 30; ++i) {
            ChatMessage message =
                serviceMessage(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("x1"),
                               m_bruno, second.addMicroseconds(i * 1000), ChatMessageType::match);
            message.content = QStringLiteral("Burst %1").arg(i, 2, 10, QLatin1Char('0'));
            // Builds the reply newest first, while sent keeps the order in which the messages were
            // written.
            newestFirst.prepend(message);
            sent << message.content;
        }
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"),
                  messagesJson(newestFirst));
        // Reading the page is what fetches and stores the messages that the room list then shows.
        QCOMPARE(
            await(m_repository->getMessagesInRoom(QStringLiteral("x1"), std::nullopt, ChatMessageType::match))
                .size(),
            30);

        std::unique_ptr<LiveList<ChatMessageWithUser>> room(
            m_repository->watchMessagesInRoom(QStringLiteral("x1"), 50));
        QVERIFY(waitUntil([&] { return room->items().size() == 30; }));
        QStringList shown;
        // The room list runs from newest to oldest; putting each item in front turns it round for
        // the comparison with sent.
        for (const ChatMessageWithUser &item : room->items())
            shown.prepend(item.message.content);
        QCOMPARE(shown, sent);
    }

    void messagesOfOneFullDateKeepTheServiceOrderOverTwoPages()
    {
        // Four messages of the very same moment, which only the service's order
        // tells apart, in two pages of two; the chat's newest is stored first.
        const Moment moment = Moment::fromSecondsSinceEpoch(1800000000).addMicroseconds(7000);
        QList<ChatMessage> newestFirst;
        for (const char *id : {"t4", "t3", "t2", "t1"})
            newestFirst << serviceMessage(QString::fromLatin1(id), QStringLiteral("x1"), m_bruno, moment,
                                          ChatMessageType::match);
        // Stored on its own first, as if it had come over the live channel before any page was
        // read.
        storeConfirmed({newestFirst.at(0)});
        // The first page repeats t4 along with t3. The copy already stored must keep its place
        // above the others.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"),
                  messagesJson(newestFirst.mid(0, 2)));
        QVERIFY(!await(m_repository->getMessagesInRoom(QStringLiteral("x1"), std::nullopt,
                                                       ChatMessageType::match))
                     .isEmpty());
        // The next page, older than t3. Its two messages have to go below those stored earlier,
        // although they arrive later.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"),
                  messagesJson(newestFirst.mid(2, 2)));
        QVERIFY(!await(m_repository->getMessagesInRoom(QStringLiteral("x1"), QStringLiteral("t3"),
                                                       ChatMessageType::match))
                     .isEmpty());
        // A message of the same moment from the live channel is the newest.
        await(m_repository->createOrUpdate(toCompanion(serviceMessage(
            QStringLiteral("t5"), QStringLiteral("x1"), m_bruno, moment, ChatMessageType::match))));

        std::unique_ptr<LiveList<ChatMessageWithUser>> room(
            m_repository->watchMessagesInRoom(QStringLiteral("x1"), 50));
        QVERIFY(waitUntil([&] { return room->items().size() == 5; }));
        QStringList shown;
        for (const ChatMessageWithUser &item : room->items())
            shown << item.message.id;
        QCOMPARE(shown, (QStringList{"t5", "t4", "t3", "t2", "t1"}));
        // The page before t2 holds only t1 and is short, so the service is asked too; it has
        // nothing to add.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/messages/match"), QJsonArray());
        const QList<ChatMessageData> beforeT2 = await(m_repository->getMessagesInRoom(
            QStringLiteral("x1"), QStringLiteral("t2"), ChatMessageType::match));
        // Paging follows the same order as the list: t1 is what comes right after t2, even though
        // both have one date.
        QCOMPARE(beforeT2.first().id, QStringLiteral("t1"));
    }

    // The room's live list holds the start of a message, a little more than a
    // bubble shows (counted in characters, so a character of two code units
    // is never split); the whole text is read by the message's id.
    void theRoomListReadsTheStartOfALongMessage_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("listed");

        // The limit is taken from the repository, so the cases around it move along when it
        // changes.
        const qint64 listed = ChatMessageRepository::listedContentLength;
        // Nine characters repeated 600000 times give 5400000, which are then cut to five million.
        const QString words = QStringLiteral("www.a.bc ").repeated(600000).left(5000000);
        QTest::newRow("short") << QStringLiteral("hi") << QStringLiteral("hi");
        QTest::newRow("exactly the listed length") << QString(listed, u'x') << QString(listed, u'x');
        QTest::newRow("one past it") << QString(listed + 1, u'x') << QString(listed, u'x');
        QTest::newRow("five million characters") << words << words.left(listed);
        // This character takes two UTF-16 code units in a QString, so the first listed characters
        // are 2 * listed units long. A cut by code units would keep only half of them.
        const QString emoji = QStringLiteral("\U0001F600").repeated(listed + 5);
        QTest::newRow("characters of two code units") << emoji << emoji.left(2 * listed);
    }

    void theRoomListReadsTheStartOfALongMessage()
    {
        QFETCH(QString, content);
        QFETCH(QString, listed);
        ChatMessage message =
            serviceMessage(QStringLiteral("long"), QStringLiteral("c1"), m_bruno, m_clock.now());
        message.content = content;
        await(m_repository->createOrUpdate(toCompanion(message)));
        std::unique_ptr<LiveList<ChatMessageWithUser>> room(
            m_repository->watchMessagesInRoom(QStringLiteral("c1"), 50));
        QVERIFY(waitUntil([&] { return room->items().size() == 1; }));
        // The list holds the shortened text, while the row itself still has all of it, as the next
        // check shows.
        QCOMPARE(room->items().first().message.content, listed);
        QCOMPARE(await(m_repository->wholeContent(QStringLiteral("long"))), std::optional(content));
        // An unknown id gives no value, which differs from a message without text.
        QCOMPARE(await(m_repository->wholeContent(QStringLiteral("absent"))), std::nullopt);
    }

    // A burst of the live channel: the author's row is made sure of once, and
    // every message goes in with one table-change notice.
    void aBurstIsOneWriteWithOneNotice()
    {
        QList<ChatMessageCompanion> burst;
        // Five hundred messages of one author who is not in the cache yet.
        for (int i = 0; i < 500; ++i)
            burst << toCompanion(serviceMessage(QStringLiteral("b%1").arg(i), QStringLiteral("c1"), m_bruno,
                                                m_clock.now().addSeconds(i)));
        int messageNotices = 0;
        const QMetaObject::Connection counting =
            connect(m_database->connection(), &DatabaseConnection::tablesUpdated, this,
                    [&](const TableUpdates &updates) {
                        // Adds one per notice, even if several of its entries name the table. A
                        // notice about the user table alone, as the author's row may cause, is not
                        // counted.
                        messageNotices +=
                            std::any_of(updates.cbegin(), updates.cend(), [](const TableUpdate &update) {
                                return update.table == QLatin1String("chat_message");
                            });
                    });
        await(m_repository->createOrUpdateBurst(burst));
        // The lambda refers to a local counter, so it is cut off before the slot ends.
        disconnect(counting);
        QCOMPARE(countRows(*m_database, QStringLiteral("chat_message")), 500);
        QCOMPARE(messageNotices, 1);
        // One lookup for the whole burst, not one per message.
        QCOMPARE(requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/user/info/") + m_bruno).size(),
                 1);
    }

    void roomListFollowsAuthorsAndOrdersByDateThenArrival()
    {
        std::unique_ptr<LiveList<ChatMessageWithUser>> room(
            m_repository->watchMessagesInRoom(QStringLiteral("c1"), 50));
        // The first delivery comes before any write, so the deliveries counted below start from 1.
        QVERIFY(waitForDelivery(room.get(), 1));
        QVERIFY(room->items().isEmpty());

        const Moment date = Moment::fromSecondsSinceEpoch(1800000000);
        // Written straight to the table, past the repository, which would first have asked the
        // service for the author. This leaves a message whose author has no row.
        await(m_database->upsert(m_database->chatMessage(),
                                 toCompanion(serviceMessage(QStringLiteral("b"), QStringLiteral("c1"),
                                                            QStringLiteral("u9"), date))));
        await(m_database->upsert(m_database->chatMessage(),
                                 toCompanion(serviceMessage(QStringLiteral("a"), QStringLiteral("c1"),
                                                            QStringLiteral("u9"), date))));
        // The first delivery plus one for each of the two writes. The messages stay out of the
        // list as long as their author is unknown.
        QVERIFY(waitForDelivery(room.get(), 3));
        QVERIFY(room->items().isEmpty());

        UserRepository users(*m_database, m_clock.clock());
        // Only the user table changes here, so the list has to follow that table too for the
        // messages to appear.
        await(users.createOrUpdateUser(UserCompanion::insert(QStringLiteral("u9"), QStringLiteral("Nine"),
                                                             QStringLiteral("nine"), QString(), QString(),
                                                             SubscriptionStatus::free)));
        QVERIFY(waitUntil([&] { return room->items().size() == 2; }));
        // Both messages have the same date, so the one stored later, a, comes first.
        QCOMPARE(room->items().at(0).message.id, QStringLiteral("a"));
        QCOMPARE(room->items().at(1).message.id, QStringLiteral("b"));
        QCOMPARE(room->items().at(0).user.name, QStringLiteral("Nine"));
    }
};

QTEST_GUILESS_MAIN(TestChatMessageRepository)
#include "tst_chat_message_repository.moc"
