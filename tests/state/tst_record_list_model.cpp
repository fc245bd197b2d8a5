/*
 * Checks that the list models turn a new full list into row insertions, removals, moves and value
 * changes instead of resetting, so that a view can keep its place. The generic model is tested
 * with short strings such as "a,b=edited,c", which one helper turns into rows and another writes
 * back from what the model shows. Signal spies then count what a change announced, and Qt's model
 * tester checks that the announcements agree with the rows. The models for chats, matches, users
 * and notifications are put through the same sequence of lists, and paging and chat messages have
 * tests of their own.
 */
#include "state/chats/chat_message_list_model.h"
#include "state/chats/user_chat_list_model.h"
#include "state/friendships/user_list_model.h"
#include "state/games/platform_games_list_model.h"
#include "state/matches/chat_user_list_model.h"
#include "state/matches/match_list_model.h"
#include "state/matches/match_with_game_list_model.h"
#include "state/notifications/notification_list_model.h"
#include "state/record_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

namespace {

using Row = RecordListModel::Row;

// Each part is a key with an optional value, and a missing value becomes "v": "a,b=edited" gives
// the rows (a, v) and (b, edited). Empty parts are skipped, so "" gives no rows instead of one
// with an empty key.
QList<Row> rowsOf(const QString &keys)
{
    QList<Row> rows;
    for (const QString &key : keys.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = key.split(u'=');
        rows << Row{parts.at(0), parts.value(1, QStringLiteral("v"))};
    }
    return rows;
}

// The reverse of rowsOf, read through the model's roles. The default "v" is left out again, so a
// test can compare the result directly with the string it started from.
QString shown(const RecordListModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The roles are numbered from Qt::UserRole + 1 in the order of the names given to the
        // model, so the first is the key and the second the value.
        const QString key = model.index(row).data(Qt::UserRole + 1).toString();
        const QString value = model.index(row).data(Qt::UserRole + 2).toString();
        keys << (value == u"v" ? key : key + u'=' + value);
    }
    return keys.join(u',');
}

// Runs one list model's setter with lists of 0, 3, 5 and 2 records under a tester.
template <typename Model, typename Record, typename Setter, typename Keyed>
void exercise(Setter set, Keyed keyed)
{
    // The setter comes as a pointer to a member function and the records are built by the caller's
    // function, so one sequence serves models with different record types. Callers name the model
    // and record types because neither can be deduced from the arguments.
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto records = [&](QList<int> ids) {
        QList<Record> list;
        for (int id : ids) {
            list << keyed(id);
        }
        return list;
    };
    (model.*set)(records({}));
    (model.*set)(records({1, 2, 3}));
    (model.*set)(records({1, 2, 3, 4, 5}));
    (model.*set)(records({5, 2}));
    // The last step turns 1, 2, 3, 4, 5 into 5, 2: three rows go and the two that stay swap their
    // order. It combines removal with a move, where a reset would be the simple way out.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(resets.count(), 0);
}

} // namespace

class TestRecordListModel : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the list before and after in the notation of rowsOf, and both ends must be
    // written without "=v" for the comparison with shown() to hold.
    void changesByRows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("first page") << ""
                                    << "a,b,c";
        QTest::newRow("next page") << "a,b,c"
                                   << "a,b,c,d,e";
        QTest::newRow("newest on top") << "a,b,c"
                                       << "z,a,b,c";
        QTest::newRow("removed in the middle") << "a,b,c,d"
                                               << "a,d";
        QTest::newRow("moved to the top") << "a,b,c"
                                          << "c,a,b";
        QTest::newRow("reversed") << "a,b,c,d"
                                  << "d,c,b,a";
        QTest::newRow("changed value") << "a,b,c"
                                       << "a,b=edited,c";
        QTest::newRow("emptied") << "a,b"
                                 << "";
        QTest::newRow("replaced") << "a,b"
                                  << "x,y,z";
        // Keys may repeat, so rows cannot be matched by key alone: two rows of a become three,
        // with b now between them.
        QTest::newRow("repeated keys") << "a,a,b"
                                       << "a,b,a,a";
        // All kinds of change at once: a and c go, e moves to the top, x and y are new, b gets
        // another value and d stays.
        QTest::newRow("mixed") << "a,b,c,d,e"
                               << "e,x,b=2,d,y";
    }

    void changesByRows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        RecordListModel model({"key", "value"}, nullptr);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        // The spy starts after the first list is in place, so it counts only the step from before
        // to after. The tester watches both steps.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setRows(rowsOf(after));
        QCOMPARE(shown(model), after);
        QCOMPARE(resets.count(), 0);
    }

    void aPageKeepsTheFirstRows()
    {
        RecordListModel model({"key", "value"}, nullptr);
        model.setRows(rowsOf(QStringLiteral("a,b,c")));
        // A persistent index follows its row through insertions and moves and turns invalid when
        // the row is removed or the model is reset, so it shows whether a row really survived.
        const QPersistentModelIndex first = model.index(0);
        const QPersistentModelIndex last = model.index(2);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &RecordListModel::countChanged);

        model.setRows(rowsOf(QStringLiteral("a,b,c,d,e")));

        QCOMPARE(resets.count(), 0);
        // The three rows already shown are equal in the new list, so they must not be announced as
        // changed.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(count.count(), 1);
        // The page's rows arrive in one insertion.
        QCOMPARE(inserted.count(), 1);
        // rowsInserted carries the parent, the first row and the last row. After a, b, c the new d
        // and e take rows 3 to 4.
        QCOMPARE(inserted.first().at(1).toInt(), 3);
        QCOMPARE(inserted.first().at(2).toInt(), 4);
        QVERIFY(first.isValid());
        QCOMPARE(first.row(), 0);
        QCOMPARE(last.row(), 2);
    }

    void aMovedRowKeepsItsIdentity()
    {
        RecordListModel model({"key", "value"}, nullptr);
        model.setRows(rowsOf(QStringLiteral("a,b,c")));
        const QPersistentModelIndex c = model.index(2);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        model.setRows(rowsOf(QStringLiteral("c,a,b")));
        // Removing c and inserting it again would show the same list, but it would break the index
        // held on it. A single move from row 2 to row 0 keeps it, and a and b shift down without
        // moves of their own.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(c.row(), 0);
    }

    void anEqualListChangesNothing()
    {
        RecordListModel model({"key", "value"}, nullptr);
        model.setRows(rowsOf(QStringLiteral("a,b")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &RecordListModel::countChanged);
        // The list is built anew, so it is the equal content that keeps the model silent and not a
        // shared object.
        model.setRows(rowsOf(QStringLiteral("a,b")));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(count.count(), 0);
    }

    // A view asks for the next page through fetchMore; the model passes the ask on
    // only while its holder says more may follow.
    void aViewAsksForPagesWhileMoreMayFollow_data()
    {
        QTest::addColumn<bool>("paged");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("childIndex");
        QTest::addColumn<bool>("asks");
        QTest::newRow("more may follow") << true << true << false << true;
        QTest::newRow("all loaded") << true << false << false << false;
        QTest::newRow("a child index") << true << true << true << false;
        QTest::newRow("no paging") << false << true << false << false;
    }

    void aViewAsksForPagesWhileMoreMayFollow()
    {
        QFETCH(bool, paged);
        QFETCH(bool, hasMore);
        QFETCH(bool, childIndex);
        QFETCH(bool, asks);
        RecordListModel model({"id", "value"}, nullptr);
        model.setRows(rowsOf(QStringLiteral("a,b")));
        int loads = 0;
        // Without this call the model has no one to ask, which is the "no paging" case; its
        // hasMore value then plays no part.
        if (paged)
            model.setPaging([hasMore] { return hasMore; }, [&loads] { ++loads; });
        // The rows of a list have no children, so an ask below one of them is refused even while
        // more may follow at the top.
        const QModelIndex parent = childIndex ? model.index(0) : QModelIndex();
        QCOMPARE(model.canFetchMore(parent), asks);
        // Called even where canFetchMore said no, so fetchMore has to make the same check itself
        // and not rely on the view.
        model.fetchMore(parent);
        QCOMPARE(loads, asks ? 1 : 0);
    }

    void everyListModelPassesTheTester()
    {
        // Turns the numbers of exercise() into text ids, so 3 becomes "id-3". The records below
        // set the field that tells them apart and otherwise keep their defaults.
        const auto id = [](int n) { return QStringLiteral("id-%1").arg(n); };
        exercise<ChatMessageListModel, ChatMessageWithUser>(&ChatMessageListModel::setMessages, [&](int n) {
            ChatMessageWithUser item;
            item.message.id = id(n);
            // Even numbers are pending, so the lists mix both values of the flag.
            item.message.pending = n % 2 == 0;
            return item;
        });
        exercise<ChatUserListModel, ChatUser>(&ChatUserListModel::setUsers, [&](int n) {
            ChatUser user;
            user.id = id(n);
            return user;
        });
        exercise<MatchListModel, Match>(&MatchListModel::setMatches, [&](int n) {
            Match match;
            match.id = id(n);
            return match;
        });
        exercise<MatchWithGameListModel, MatchWithGame>(&MatchWithGameListModel::setMatches, [&](int n) {
            MatchWithGame item;
            item.match.id = id(n);
            return item;
        });
        exercise<NotificationListModel, NotificationDetails>(&NotificationListModel::setNotifications,
                                                             [&](int n) {
                                                                 NotificationDetails item;
                                                                 item.notification.id = id(n);
                                                                 return item;
                                                             });
        // Platforms are told apart by their number, so no text id is needed here.
        exercise<PlatformGamesListModel, PlatformGamesModel>(&PlatformGamesListModel::setModels, [](int n) {
            PlatformGamesModel model;
            model.platform = n;
            return model;
        });
        exercise<UserChatListModel, UserChat>(&UserChatListModel::setChats, [&](int n) {
            UserChat chat;
            // A chat is given its id through the conversation of its message, as the record is
            // identified by the conversation and not by a single message.
            chat.message.conversation = id(n);
            return chat;
        });
        exercise<UserListModel, UserData>(&UserListModel::setUsers, [&](int n) {
            UserData user;
            user.id = id(n);
            return user;
        });
    }

    // A message shown before keeps its row only while its record stays the same:
    // every change of the message or its author reaches the row.
    void aShownMessageFollowsItsRecord_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("field");
        QTest::newRow("content") << int(ChatMessageListModel::ContentRole) << "content";
        QTest::newRow("status") << int(ChatMessageListModel::StatusRole) << "status";
        QTest::newRow("author's name") << int(ChatMessageListModel::AuthorRole) << "name";
        QTest::newRow("nothing") << -1 << "";
    }

    // Shows two messages, changes at most one field of the first and sets the list again. The role
    // names where the change should appear, and -1 stands for no change at all.
    void aShownMessageFollowsItsRecord()
    {
        QFETCH(int, role);
        QFETCH(QString, field);
        ChatMessageListModel model;
        ChatMessageWithUser item;
        item.message.id = QStringLiteral("m1");
        item.message.content = QStringLiteral("hello");
        item.user.id = QStringLiteral("bruno");
        item.user.name = QStringLiteral("Bruno");
        // Copied before the change below, so the second message keeps the old content, status and
        // author name. That is why even a new name for the shared author must change one row only.
        ChatMessageWithUser older = item;
        older.message.id = QStringLiteral("m0");
        model.setMessages({item, older});
        // Read before the second list is set, to compare with the same role afterwards. For role
        // -1 the value is not used.
        const QVariant before = model.index(0).data(role);
        if (field == u"content")
            item.message.content = QStringLiteral("hello again");
        else if (field == u"status")
            item.message.status = ChatMessageStatus::read;
        else if (field == u"name")
            item.user.name = QStringLiteral("Bruno B.");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setMessages({item, older});

        // One signal for the changed row, and none when the list is set again with equal records.
        QCOMPARE(changed.count(), role < 0 ? 0 : 1);
        if (role >= 0) {
            // The first argument of dataChanged is the top left index, which has to be the row of
            // the changed message.
            QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
            QVERIFY(model.index(0).data(role) != before);
        }
    }

    void chatMessagesCarryThePendingMark()
    {
        ChatMessageListModel model;
        ChatMessageWithUser waiting;
        waiting.message.id = QStringLiteral("local-1");
        waiting.message.pending = true;
        model.setMessages({waiting});
        // Delegates read the flag by this role name, so renaming it would break them without a
        // compile error.
        QCOMPARE(model.roleNames().value(ChatMessageListModel::PendingRole), QByteArray("pending"));
        QCOMPARE(model.index(0).data(ChatMessageListModel::PendingRole).toBool(), true);

        // The id stays the same while the flag clears, so the row must be updated in place and
        // announced once.
        waiting.message.pending = false;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setMessages({waiting});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(0).data(ChatMessageListModel::PendingRole).toBool(), false);
    }
};

// Runs the tests with a QCoreApplication only, which is enough because models and signals need no
// window.
QTEST_GUILESS_MAIN(TestRecordListModel)
#include "tst_record_list_model.moc"
