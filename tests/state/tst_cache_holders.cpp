#include "cache/repository_manager.h"
#include "core/manual_clock.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/chats/chats_bloc.h"
#include "state/chats/message_bloc.h"
#include "state/debug_capture.h"
#include "state/escaped_errors.h"
#include "state/friendships/friendships_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/service_session.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

RepositoryManager &cache()
{
    return RepositoryManager::instance();
}

QStringList namesOf(const QList<UserData> &users)
{
    QStringList names;
    for (const UserData &user : users) {
        names << user.name;
    }
    return names;
}

// The other user of the chat has the id "friend", so that creator makes the message the friend's,
// and a different one, such as "me", makes it the user's own.
UserChat chat(const QString &creator, ChatMessageStatus status)
{
    UserChat entry;
    entry.user.id = QStringLiteral("friend");
    entry.message.creator = creator;
    entry.message.status = status;
    return entry;
}

} // namespace

class TestCacheHolders : public QObject {
    Q_OBJECT

private slots:
    // The service is started once for the whole run. When this fails, Qt Test runs none of the
    // test functions, and the service's error text tells why.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.errorText())); }

    // The order matters: the reset drops the faults a previous test planned before the sign-in
    // needs a good answer, and the request log is cleared last, so that requestCount() does not
    // see the sign-in.
    void init()
    {
        m_session.reset();
        m_ana = m_session.signIn(QStringLiteral("ana"));
        await(cache().clearAllData());
        m_session.server().clearRequests();
    }

    void friendsArePagedAndSortedByName()
    {
        FriendshipsBloc bloc;
        QAbstractItemModelTester tester(bloc.friendshipsUsers(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // QSignalSpy::wait() is satisfied only by a signal that comes during the wait, so load()
        // has to publish from the event loop and not before it returns.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(false);
        QVERIFY(changes.wait(10000));

        // The service lists the newest friendship (Carla) first; the page is sorted by name.
        QCOMPARE(namesOf(bloc.state().friendshipsUsers), (QStringList{"Bruno Silva", "Carla Méndez"}));
        QCOMPARE(bloc.status(), BlocStatus::success);
        QVERIFY(bloc.hasReachedMax());
        // page() is the page the next load asks for, so it is 2 after one page has been read.
        QCOMPARE(bloc.page(), 2);
        QCOMPARE(bloc.friendshipsUsers()->rowCount(), 2);
        QCOMPARE(bloc.friendshipsUsers()->index(0).data(UserListModel::NameRole).toString(),
                 QStringLiteral("Bruno Silva"));

        m_session.server().clearRequests();
        // The end is already reached, so a load without reload has nothing to ask for. The event
        // loop runs once before the count, to let a request that was merely queued go out.
        bloc.load(false);
        QCoreApplication::processEvents();
        QCOMPARE(m_session.requestCount("GET", "/friendship/all"), 0);
    }

    // The 43 cached friends and the service's two make 45, so pages of twenty give lists of 20, 40
    // and 45. The last page holds only 5, which is what marks the end.
    void cachedFriendshipsPageByTwenty()
    {
        addCachedFriends(43);
        FriendshipsBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        QList<qsizetype> sizes;
        QList<qint64> pages;
        QList<bool> ends;
        for (int load = 0; load < 3; ++load) {
            // A new spy for each load keeps the signals of one page apart from those of the next.
            QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
            bloc.load(false);
            QVERIFY(changes.wait(10000));
            sizes << bloc.state().friendshipsUsers.size();
            pages << bloc.page();
            ends << bloc.hasReachedMax();
            clock->advance(200);
        }
        QCOMPARE(sizes, (QList<qsizetype>{20, 40, 45}));
        QCOMPARE(pages, (QList<qint64>{2, 3, 4}));
        QCOMPARE(ends, (QList<bool>{false, false, true}));
    }

    void aRefreshKeepsTheFirstPageOnly()
    {
        addCachedFriends(43);
        FriendshipsBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(false);
        QVERIFY(changes.wait(10000));
        clock->advance(200);
        bloc.load(false);
        // The refresh comes while the second page loads: its reload is dropped, and the
        // running load starts again from page 1.
        bloc.restore();
        clock->advance(200);
        bloc.load(true);
        // The status is polled instead of counting signals, because the restore and the restarted
        // load may both publish on the way to success.
        QVERIFY(waitUntil([&] { return bloc.status() == BlocStatus::success; }));
        // Had the second page been appended to the first, the list would hold 40 and page() would
        // be 3. Twenty friends and page 2 are the state after a single first page.
        QCOMPARE(bloc.state().friendshipsUsers.size(), 20);
        QCOMPARE(bloc.page(), 2);
    }

    void aFailedFriendsPageEscapesAndKeepsThePage()
    {
        FriendshipsBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        EscapedErrors escaped;
        m_session.failRequests("GET", "/friendship/all");
        bloc.load(false);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.status(), BlocStatus::failure);
        // The failed page does not count as read: page() stays at 1, so the next load asks for the
        // same page again.
        QCOMPARE(bloc.page(), 1);
        // The error may reach the observer after the failure state is published, so it gets a wait
        // of its own. The observer's lines read "Holder Event: text"; checking the beginning fixes
        // the holder and the event and leaves the wording of the error free.
        QVERIFY(waitUntil([&] { return !escaped.lines().isEmpty(); }));
        QVERIFY(escaped.lines().first().startsWith("FriendshipsBloc LoadFriendships"));
    }

    void notificationsPageByTwentyUntilTheEnd()
    {
        addCachedNotifications(42);
        NotificationsBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        QAbstractItemModelTester tester(bloc.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<qsizetype> sizes;
        // The first round reloads, as a page does when it opens, and the two others continue from
        // there: 42 cached notifications and the service's three come as 20, 40 and 45.
        for (bool reload : {true, false, false}) {
            QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
            bloc.load(reload);
            QVERIFY(changes.wait(10000));
            sizes << bloc.state().data.size();
            clock->advance(200);
        }
        QCOMPARE(sizes, (QList<qsizetype>{20, 40, 45}));
        QVERIFY(bloc.hasReachedMax());
        // All 42 cached notifications are unread, and so are two of the service's three: 42 + 2 =
        // 44.
        QCOMPARE(bloc.unreadCount(), 44);
        QCOMPARE(bloc.data()->rowCount(), 45);

        // At the end of the list a further load publishes nothing at all, not even a loading
        // state.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(false);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);

        clock->advance(200);
        bloc.load(true);
        QVERIFY(changes.wait(10000));
        // A reload starts the list over with its first twenty instead of adding to the 45, and
        // with 25 more to come the end mark has to go as well.
        QCOMPARE(bloc.state().data.size(), 20);
        QVERIFY(!bloc.hasReachedMax());
    }

    void theFollowShowsReadMarksWithoutALoad()
    {
        NotificationsBloc bloc;
        bloc.watch();
        bloc.load(true);
        QVERIFY(waitUntil([&] { return bloc.state().data.size() == 3; }));
        QCOMPARE(bloc.unreadCount(), 2);
        QCOMPARE(bloc.status(), BlocStatus::success);

        // The marks are written to the cache directly and no load follows, so only the follow
        // opened by watch() can bring the count from 2 to 0. The three notifications stay in the
        // list, since reading one does not remove it.
        await(cache().notification.readAllNotifications());
        QVERIFY(waitUntil([&] { return bloc.unreadCount() == 0; }));
        QCOMPARE(bloc.state().data.size(), 3);
    }

    void restoreKeepsTheBellCount()
    {
        NotificationsBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.load(true);
        QVERIFY(changes.wait(10000));
        bloc.restore();
        QVERIFY(changes.wait(10000));
        // Comparing whole states shows that the unread count is the one value that survives: the
        // list and everything else in the state are back at their defaults.
        QCOMPARE(bloc.state(), NotificationsState{}.copyWith(BlocStatus::initial, {.unreadCount = 2}));
    }

    void aFailedNotificationsLoadEscapes()
    {
        NotificationsBloc bloc;
        EscapedErrors escaped;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        m_session.failRequests("GET", "/notifications");
        bloc.load(true);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.status(), BlocStatus::failure);
        QVERIFY(waitUntil([&] { return !escaped.lines().isEmpty(); }));
        QVERIFY(escaped.lines().first().startsWith("NotificationsBloc LoadNotifications"));
    }

    // The first column says whether watch() runs before the first load, the second is the argument
    // of that load. The follow matters because it reads the cache, which is empty here, and must
    // not turn the failure into an empty success.
    void aRefusedListStaysFailedAtTheNextLoad_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("firstReload");
        QTest::newRow("first load of the home") << false << true;
        QTest::newRow("first load of the page") << false << false;
        QTest::newRow("with the follow running") << true << true;
    }

    // The page and the bell's popup load without reload after a refused first load:
    // that load asks the service again instead of reading the empty cache as the list.
    void aRefusedListStaysFailedAtTheNextLoad()
    {
        QFETCH(bool, follow);
        QFETCH(bool, firstReload);
        NotificationsBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        EscapedErrors escaped;
        m_session.failRequests("GET", "/notifications");
        if (follow)
            bloc.watch();
        bloc.load(firstReload);
        QVERIFY(waitUntil([&] { return escaped.lines().size() == 1; }));
        QCOMPARE(bloc.status(), BlocStatus::failure);

        clock->advance(200);
        bloc.load(false);
        // A second escaped error can only come from a second attempt, and the two logged requests
        // confirm that it went to the service.
        QVERIFY(waitUntil([&] { return escaped.lines().size() == 2; }));
        QCOMPARE(m_session.requestCount("GET", "/notifications"), 2);
        QCOMPARE(bloc.status(), BlocStatus::failure);
        QCOMPARE(bloc.state().data.size(), 0);
        // An end mark here would stop later loads without reload, and the list would stay empty
        // even after the service recovers.
        QVERIFY(!bloc.hasReachedMax());
    }

    void chatsAreFetchedOnceAndFollowed()
    {
        ChatsBloc bloc;
        QAbstractItemModelTester tester(bloc.usersChats(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        bloc.watch();
        bloc.fetch();
        QVERIFY(waitUntil(
            [&] { return bloc.status() == BlocStatus::success && bloc.state().usersChats.size() == 1; }));
        // Bruno's newest message is still only sent: the chat waits for Ana's reply.
        QVERIFY(bloc.hasReachedMax());
        QCOMPARE(bloc.unreadCount(), 1);
        QCOMPARE(bloc.usersChats()->index(0).data(UserChatListModel::WaitsForReplyRole).toBool(), true);

        m_session.server().clearRequests();
        // The chats are complete after the first fetch, so a second one sends no request; later
        // changes reach the list through the follow.
        bloc.fetch();
        QCoreApplication::processEvents();
        QCOMPARE(m_session.requestCount("GET", "/messages/users"), 0);

        // The reset empties the list but leaves the unread count at 1, as the notifications holder
        // does with its own count.
        bloc.restore();
        QVERIFY(waitUntil([&] { return bloc.status() == BlocStatus::initial; }));
        QVERIFY(bloc.state().usersChats.isEmpty());
        QCOMPARE(bloc.unreadCount(), 1);
    }

    void aSecondWatchReplacesTheFirst()
    {
        ChatsBloc bloc;
        bloc.watch();
        bloc.fetch();
        QVERIFY(waitUntil([&] { return bloc.state().usersChats.size() == 1; }));
        bloc.watch();
        // Ana's first message also caches her user row; once that settled, a message
        // of hers is one delivery, which one follower publishes once.
        addMessage(anaBruno(), ownId(), QStringLiteral("A reply"));
        QVERIFY(waitUntil([&] { return newestContent(bloc) == QStringLiteral("A reply"); }));
        QSignalSpy settled(&bloc, &StateHolderBase::stateChanged);
        // Drains the changes still on their way: the loop ends after the first 300 ms without a
        // signal, so the recording below starts from a quiet holder.
        while (settled.wait(300)) {
        }
        QStringList published;
        // Each state change adds the newest content at that moment, so a message that is published
        // twice appears twice in the list.
        connect(&bloc, &StateHolderBase::stateChanged, &bloc, [&] { published << newestContent(bloc); });
        const QString content = QStringLiteral("The next reply");
        addMessage(anaBruno(), ownId(), content);
        QVERIFY(waitUntil([&] { return published.contains(content); }));
        QSignalSpy later(&bloc, &StateHolderBase::stateChanged);
        // A leftover follower could publish a little later than the current one, so the count is
        // taken only after another 300 ms of silence.
        QVERIFY(!later.wait(300));
        QCOMPARE(published.count(content), 1);
    }

    // Only a friend's message that is sent or delivered waits for a reply. One that was read or
    // deleted does not, and neither does the user's own message.
    void waitingForAReply_data()
    {
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<ChatMessageStatus>("status");
        QTest::addColumn<bool>("waits");

        QTest::newRow("own message") << true << ChatMessageStatus::sent << false;
        QTest::newRow("friend's message read") << false << ChatMessageStatus::read << false;
        QTest::newRow("friend's message delivered") << false << ChatMessageStatus::delivered << true;
        QTest::newRow("friend's message sent") << false << ChatMessageStatus::sent << true;
        QTest::newRow("friend's message deleted") << false << ChatMessageStatus::deleted << false;
    }

    void waitingForAReply()
    {
        QFETCH(bool, ownMessage);
        QFETCH(ChatMessageStatus, status);
        QFETCH(bool, waits);
        QCOMPARE(ChatsState::waitsForReply(
                     chat(ownMessage ? QStringLiteral("me") : QStringLiteral("friend"), status)),
                 waits);
    }

    // Unlike the friendship and notification holders, this one keeps the error to itself: the
    // failure status is all that shows. The event loop runs once more before the check, so that an
    // error report still in the queue would be seen.
    void aFailedChatsFetchOnlyPublishesFailure()
    {
        ChatsBloc bloc;
        EscapedErrors escaped;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        m_session.failRequests("GET", "/messages/users");
        bloc.fetch();
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.status(), BlocStatus::failure);
        QCoreApplication::processEvents();
        QVERIFY(escaped.lines().isEmpty());
    }

    void roomMessagesPageUntilTheConversationIsFullyLoaded()
    {
        MessageBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        QAbstractItemModelTester tester(bloc.roomMessages(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        bloc.fetch(anaBruno(), ChatMessageType::user);
        bloc.watch(anaBruno());
        // Three messages are far fewer than a page, yet the first fetch does not set the end mark;
        // it takes the second fetch to find that nothing older is left.
        QVERIFY(waitUntil([&] { return bloc.status() == BlocStatus::success && bloc.limit() == 100; }));
        QVERIFY(waitUntil([&] { return bloc.state().roomMessages.size() == 3; }));
        QVERIFY(!bloc.hasReachedMax());
        QCOMPARE(bloc.roomMessages()->index(0).data(ChatMessageListModel::ContentRole).toString(),
                 QStringLiteral("Joined. See you there."));

        clock->advance(200);
        bloc.fetch(anaBruno(), ChatMessageType::user);
        QVERIFY(waitUntil([&] { return bloc.hasReachedMax(); }));
        QCOMPARE(bloc.status(), BlocStatus::success);
        QCOMPARE(bloc.state().roomMessages.size(), 3);
        QCOMPARE(
            bloc.state().toString(),
            QStringLiteral("MessagesState { status: BlocStatus.success, hasReachedMax: true, messages: 3 }"));
    }

    // fetch() alone fills the list here, so it follows the room without a call to watch(). The
    // later watch() of another room has to end that follow too, or the message added to the first
    // room would show up in the wrong list.
    void aNewFollowEndsThePreviousRoom()
    {
        MessageBloc bloc;
        bloc.fetch(anaBruno(), ChatMessageType::user);
        QVERIFY(waitUntil([&] { return bloc.state().roomMessages.size() == 3; }));
        bloc.watch(QStringLiteral("another-room"));
        QVERIFY(waitUntil([&] { return bloc.state().roomMessages.isEmpty(); }));
        addMessage(anaBruno(), ownId(), QStringLiteral("Late"));
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        QVERIFY(!changes.wait(300));
        QVERIFY(bloc.state().roomMessages.isEmpty());
    }

    // The reset must also end the follow that fetch() opened. If it stayed alive, the next message
    // written to the room would fill the list again behind the reset holder's back.
    void aFollowOpenedBeforeAResetNoLongerFillsTheList()
    {
        MessageBloc bloc;
        bloc.fetch(anaBruno(), ChatMessageType::user);
        QVERIFY(waitUntil([&] { return bloc.state().roomMessages.size() == 3; }));
        bloc.updateUnreadUserChatCount(3);
        bloc.restore();
        QVERIFY(waitUntil([&] { return bloc.status() == BlocStatus::initial; }));
        QCOMPARE(bloc.limit(), 100);
        QCOMPARE(bloc.unreadUserChats(), 0);

        addMessage(anaBruno(), ownId(), QStringLiteral("After the reset"));
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        QVERIFY(!changes.wait(300));
        QVERIFY(bloc.state().roomMessages.isEmpty());
    }

    // A burst of the live channel, written in one transaction, reaches the
    // open room's list as one insertion of its rows at the newest end.
    void aBurstReachesTheOpenRoomAsOneInsertion()
    {
        MessageBloc bloc;
        QAbstractItemModelTester tester(bloc.roomMessages(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        bloc.fetch(anaBruno(), ChatMessageType::user);
        bloc.watch(anaBruno());
        QVERIFY(waitUntil([&] { return bloc.roomMessages()->rowCount() == 3; }));
        QSignalSpy inserted(bloc.roomMessages(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(bloc.roomMessages(), &QAbstractItemModel::modelReset);
        QList<ChatMessageCompanion> burst;
        // The burst starts now and runs one second per message into the future, so its rows are
        // newer than the three already shown and "burst 29" is the newest of all.
        const Moment start = Moment::now();
        for (int i = 0; i < 30; ++i)
            burst << ChatMessageCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                  ChatMessageStatus::sent, QStringLiteral("burst %1").arg(i),
                                                  anaBruno(), ownId(), start.addSeconds(i),
                                                  ChatMessageType::user);
        await(cache().chatMessage.createOrUpdateBurst(burst));
        QVERIFY(waitUntil([&] { return bloc.roomMessages()->rowCount() == 33; }));
        // The arguments of rowsInserted are the parent, the first row and the last row. Row 0 is
        // the newest message, so 30 new ones take rows 0 to 29 and move the three old ones to 30
        // to 32, without a model reset.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 29);
        QCOMPARE(reset.size(), 0);
        const QModelIndex newest = bloc.roomMessages()->index(0);
        QCOMPARE(newest.data(ChatMessageListModel::ContentRole).toString(), QStringLiteral("burst 29"));
    }

    void theUnreadCounterMovesByTheGivenAmount()
    {
        MessageBloc bloc;
        bloc.updateUnreadUserChatCount(3);
        bloc.updateUnreadUserChatCount(-3);
        // The spy is made after both calls and still sees two changes, so the updates are applied
        // from the event loop. The argument is a difference and not a new value: 0 + 3 - 3 = 0.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        QVERIFY(waitUntil([&] { return changes.count() == 2; }));
        QCOMPARE(bloc.unreadUserChats(), 0);
    }

    // The failed page leaves the end mark unset, so the room can still be fetched again, and the
    // error does not escape the holder.
    void aFailedPageOnlyPublishesFailure()
    {
        MessageBloc bloc;
        EscapedErrors escaped;
        m_session.failRequests("POST", "/messages/chat");
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.fetch(anaBruno(), ChatMessageType::user);
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.status(), BlocStatus::failure);
        QVERIFY(!bloc.hasReachedMax());
        QCoreApplication::processEvents();
        QVERIFY(escaped.lines().isEmpty());
    }

    void messagesOfOneSecondComeOutInSendingOrderOverAPageBoundary_data()
    {
        QTest::addColumn<bool>("matchChat");
        QTest::newRow("direct chat") << false;
        QTest::newRow("match chat") << true;
    }

    void messagesOfOneSecondComeOutInSendingOrderOverAPageBoundary()
    {
        QFETCH(bool, matchChat);
        const ChatMessageType type = matchChat ? ChatMessageType::match : ChatMessageType::user;
        const QString room = matchChat ? firstMatchId() : anaBruno();
        // The conversation is cached as complete before any message is added. The list is compared
        // with exactly the 115 messages written below, so messages the service has for the room
        // would break the test if they were paged in.
        ConversationCompanion loaded;
        loaded.id = room;
        loaded.hasReachedEnd = true;
        await(cache().conversation.createOrUpdate(loaded));
        // A burst of 30 in one second, the oldest of the chat, then 85 later ones:
        // the second page of 50 ends inside the burst.
        const Moment burst = Moment::fromSecondsSinceEpoch(1700000000);
        QStringList sent;
        for (int i = 0; i < 30; ++i) {
            sent << QStringLiteral("Burst %1").arg(i, 2, 10, QLatin1Char('0'));
            // All thirty carry the same date and a random id, so neither can put them in order:
            // only the order in which they were written tells which was sent first.
            addMessage(room, ownId(), sent.last(), burst, type);
        }
        // Counted from the newest, the first 100 messages are Later 85 to Later 01 and then Burst
        // 29 to Burst 15. The next page has to go on with Burst 14, without repeating or losing
        // one of the burst.
        for (int i = 1; i <= 85; ++i) {
            sent << QStringLiteral("Later %1").arg(i, 2, 10, QLatin1Char('0'));
            addMessage(room, ownId(), sent.last(), burst.addSeconds(i), type);
        }

        MessageBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        bloc.watch(room);
        // Every fetch either raises the limit or sets the end mark, and the loop waits for one of
        // the two. The bound of ten pages makes the test fail instead of running forever if the
        // end mark never comes.
        for (int pages = 0; !bloc.hasReachedMax(); ++pages) {
            QVERIFY(pages < 10);
            const qint64 limit = bloc.limit();
            clock->advance(200);
            bloc.fetch(room, type);
            QVERIFY(waitUntil([&] { return bloc.hasReachedMax() || bloc.limit() > limit; }));
            // The list is filled separately from the limit, so the rows get their own wait: as
            // many as the limit allows, but no more than the 115 there are.
            QVERIFY(waitUntil([&] {
                return bloc.roomMessages()->rowCount() == std::min<qsizetype>(bloc.limit(), sent.size());
            }));
        }
        QStringList shown;
        // Row 0 is the newest message, so reading from the last row up gives the sending order of
        // the expected list.
        for (int row = bloc.roomMessages()->rowCount() - 1; row >= 0; --row)
            shown << bloc.roomMessages()->index(row).data(ChatMessageListModel::ContentRole).toString();
        QCOMPARE(shown, sent);
    }

    void aSecondOfManyMessagesPagesBackOnceEachInTheServiceOrder_data()
    {
        QTest::addColumn<int>("inTheSecond");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // 130 messages 7 ms apart within one second, and nothing else.
        QTest::newRow("130 in one second") << 130 << 0 << 0;
        // 20 older, 40 in one second, 30 later: the service's first page of 50
        // ends inside the second, its next page starts there.
        QTest::newRow("a second split across two service pages") << 40 << 20 << 30;
    }

    // The chat list stores the chat's newest message first, then its history
    // is paged in from a fresh cache up to its first message.
    void aSecondOfManyMessagesPagesBackOnceEachInTheServiceOrder()
    {
        QFETCH(int, inTheSecond);
        QFETCH(int, before);
        QFETCH(int, after);
        const QJsonObject data = m_session.server().data();
        const QString carla = StandInData::userId(data, QStringLiteral("carla"));
        const QString room = StandInData::friendshipId(data, ownId(), carla);
        const int total = before + inTheSecond + after;
        // The base is a whole second, two days back, so the millisecond offsets added to it stay
        // inside that second.
        const QDateTime second =
            QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 2 * 24 * 3600, Qt::UTC);
        QJsonArray messages;
        QStringList sent;
        for (int i = 0; i < total; ++i) {
            // Within the second the messages are 7 ms apart: the last of 130 is at 129 * 7 = 903
            // ms, still under 1000. With 20 before, the older ones run from 80 to 61 seconds
            // earlier; with 30 after, the later ones run from 1 to 30 seconds after the base.
            QDateTime date = second.addMSecs(7 * (i - before));
            if (i < before)
                date = second.addSecs(i - before - 60);
            else if (i >= before + inTheSecond)
                date = second.addSecs(1 + i - before - inTheSecond);
            // The padded number makes each content unique and shows its place, as in "007 of 130",
            // so a failed comparison tells which message is missing or misplaced.
            sent << QStringLiteral("%1 of %2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(total);
            messages << QJsonObject{{"conversation", room},
                                    {"creator", carla},
                                    {"content", sent.last()},
                                    {"date", date.toString(Qt::ISODateWithMs)}};
        }
        m_session.server().call("POST", QStringLiteral("/__test/messages"),
                                QJsonObject{{"messages", messages}});
        m_session.server().clearRequests();

        ChatsBloc chats;
        chats.watch();
        chats.fetch();
        // Reads the chat list anew at each call and gives an empty text while there is no chat
        // with carla, so the waits can poll it before the list has arrived.
        const auto preview = [&] {
            const std::optional<UserChat> entry = chatWith(chats, carla);
            return entry ? entry->message.content : QString();
        };
        QVERIFY(waitUntil([&] { return chats.status() == BlocStatus::success && !preview().isEmpty(); }));
        QCOMPARE(preview(), sent.last());

        MessageBloc bloc;
        const auto clock = std::make_shared<ManualClock>();
        bloc.setClock(clock);
        QAbstractItemModelTester tester(bloc.roomMessages(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        bloc.watch(room);
        // Every page brings 50 messages the list did not hold, until the last.
        for (int pages = 1; !bloc.hasReachedMax(); ++pages) {
            QVERIFY(pages < 10);
            const qint64 limit = bloc.limit();
            clock->advance(200);
            bloc.fetch(room, ChatMessageType::user);
            QVERIFY(waitUntil([&] { return bloc.hasReachedMax() || bloc.limit() > limit; }));
            if (bloc.hasReachedMax())
                break;
            // With 130 messages the rows go 50, 100, 130; with 90 they go 50, 90. A page that
            // repeated messages of the shared second would add fewer rows, and this wait would
            // fail.
            QVERIFY(waitUntil(
                [&] { return bloc.roomMessages()->rowCount() == std::min<qsizetype>(50 * pages, total); }));
        }
        QCOMPARE(bloc.roomMessages()->rowCount(), total);
        QStringList shown;
        for (int row = bloc.roomMessages()->rowCount() - 1; row >= 0; --row)
            shown << bloc.roomMessages()->index(row).data(ChatMessageListModel::ContentRole).toString();
        QCOMPARE(shown, sent);
        // Paging in the history writes older messages to the same cache, and the chat's preview
        // must still be the newest one afterwards.
        QVERIFY(waitUntil([&] { return preview() == sent.last(); }));

        // Collects the cursor of every page request, with a placeholder for a request that has
        // none.
        QStringList cursors;
        for (const QJsonValue &request : m_session.server().requests()) {
            const QJsonObject asked = request.toObject();
            if (asked.value("path").toString() == QStringLiteral("/messages/chat"))
                cursors << QJsonDocument::fromJson(asked.value("body").toString().toUtf8())
                               .object()
                               .value("cursor")
                               .toString(QStringLiteral("<none>"));
        }
        // removeDuplicates() returns how many entries it removed, so 0 means that no cursor was
        // sent twice and at most one request went without one. A repeated cursor would ask the
        // service for the same page again.
        QCOMPARE(QStringList(cursors).removeDuplicates(), 0);
    }

private:
    QString firstMatchId()
    {
        return m_session.server()
            .data()
            .value("matches")
            .toArray()
            .first()
            .toObject()
            .value("_id")
            .toString();
    }

    // Returns a copy of the entry, which stays valid when the holder publishes a new list, or
    // nothing while there is no chat with that user.
    static std::optional<UserChat> chatWith(const ChatsBloc &bloc, const QString &userId)
    {
        for (const UserChat &entry : bloc.state().usersChats.items())
            if (entry.user.id == userId)
                return entry;
        return std::nullopt;
    }

    // Takes the message of the first chat in the list, and an empty text for an empty list, so it
    // can be polled before the first delivery.
    static QString newestContent(const ChatsBloc &bloc)
    {
        const QList<UserChat> &chats = bloc.state().usersChats.items();
        return chats.isEmpty() ? QString() : chats.first().message.content;
    }

    QString ownId() const { return m_ana.value("_id").toString(); }

    // The room of a direct chat is the id of the friendship between the two users. Either of them
    // can be user1, so the pair is searched without regard to order; an empty text comes back when
    // there is no such friendship.
    QString anaBruno()
    {
        const QJsonObject data = m_session.server().data();
        const QString bruno = userId(data, QStringLiteral("bruno"));
        for (const QJsonValue &value : data.value("friendships").toArray()) {
            const QJsonObject friendship = value.toObject();
            const QStringList pair{friendship.value("user1").toString(),
                                   friendship.value("user2").toString()};
            if (pair.contains(ownId()) && pair.contains(bruno)) {
                return friendship.value("_id").toString();
            }
        }
        return {};
    }

    static QString userId(const QJsonObject &data, const QString &username)
    {
        for (const QJsonValue &value : data.value("users").toArray()) {
            if (value.toObject().value("username").toString() == username) {
                return value.toObject().value("_id").toString();
            }
        }
        return {};
    }

    // Cached friends beyond the service's two, all older than the service's friendships.
    void addCachedFriends(int count)
    {
        // Each friendship is 100 days and i seconds old, so friend-00 is the newest of the cached
        // ones and no two share a date, which keeps the paging order fixed.
        const Moment now = Moment::now();
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("friend-%1").arg(i, 2, 10, QLatin1Char('0'));
            // The user is stored before the friendship that refers to it by id, so a friendship
            // never stands in the cache without its user.
            await(cache().user.createOrUpdateUser(UserCompanion::insert(
                id, QStringLiteral("Friend %1").arg(i), id, {}, {}, SubscriptionStatus::free, now)));
            await(cache().friendship.createOrUpdateFriendship(
                FriendshipCompanion::insert(QStringLiteral("friendship-") + id, id, FriendshipStatus::alive,
                                            now.addSeconds(-100 * 24 * 3600 - i), now)));
        }
    }

    // Unread cached notifications older than the service's three, without a sender.
    void addCachedNotifications(int count)
    {
        // The notices are 100 hours and i seconds old: n-00 is the newest of them, and every later
        // index is one second older.
        const Moment now = Moment::now();
        for (int i = 0; i < count; ++i) {
            await(cache().notification.insertNotification(NotificationCompanion::insert(
                QStringLiteral("n-%1").arg(i, 2, 10, QLatin1Char('0')), NotificationType::system,
                QStringLiteral("Notice %1").arg(i), QStringLiteral("/home-user"), false,
                now.addSeconds(-100 * 3600 - i))));
        }
    }

    // Every call adds a new row, because the id is random. The default date is evaluated at each
    // call, so messages added without one carry the time they were written.
    void addMessage(const QString &room, const QString &creator, const QString &content,
                    const Moment &date = Moment::now(), ChatMessageType type = ChatMessageType::user)
    {
        await(cache().chatMessage.createOrUpdate(
            ChatMessageCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                         ChatMessageStatus::sent, content, room, creator, date, type)));
    }

    // One service serves all test functions, while the user record is fetched again by init() for
    // each of them; ownId() reads the id from it.
    ServiceSession m_session;
    QJsonObject m_ana;
};

// Gives the tests a QCoreApplication, whose event loop the waits and spies need; the models are
// read directly, without a window.
QTEST_GUILESS_MAIN(TestCacheHolders)
#include "tst_cache_holders.moc"
