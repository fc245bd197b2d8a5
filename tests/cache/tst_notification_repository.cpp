/*
 * Tests paging, live senders, deletion and read marks of the notification cache against a
 * devserver process and a shared database. Setup empties the tables, requests and faults before
 * each test, and the tests insert their own rows. Pages come from the table first, and a short
 * page behind a cursor is completed by the service, so paging tests plan its reply beforehand.
 * Rows written directly to the table bypass the repository, which lets one test show a
 * notification before its sender is cached.
 */
#include "cache/notification_repository.h"
#include "cache/repository_test_support.h"

#include <QTest>

using namespace RepositoryTestSupport;

class TestNotificationRepository : public QObject {
    Q_OBJECT

    DevserverProcess m_server;
    AppDatabase *m_database = nullptr;
    TestClock m_clock;
    QString m_ana;
    std::unique_ptr<NotificationRepository> m_repository;

    // Leaving out the sender gives a notification without one. Every record starts unread, which
    // the read-mark test relies on for its counts.
    static NotificationCompanion notification(const QString &id, NotificationType type, const Moment &date,
                                              std::optional<QString> sender = std::nullopt)
    {
        NotificationCompanion record;
        record.id = id;
        record.type = type;
        record.title = QStringLiteral("Title ") + id;
        record.thumb = std::optional<QString>();
        record.sender = sender;
        record.path = QStringLiteral("/path");
        record.read = false;
        record.date = date;
        return record;
    }

    // Keeps the order of the page, so comparing the result also checks the sorting.
    static QStringList ids(const QList<NotificationDetails> &details)
    {
        QStringList listed;
        for (const NotificationDetails &entry : details)
            listed << entry.notification.id;
        return listed;
    }

    // n00 is the newest, n44 the oldest.
    void cacheNotifications(int count)
    {
        QList<NotificationCompanion> records;
        const Moment newest = Moment::fromSecondsSinceEpoch(1800000000);
        // The dates are one second apart, so no two rows tie and the id plays no part in their
        // order. Padding to two digits gives n07, not n7.
        for (int i = 0; i < count; ++i)
            records << notification(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')),
                                    NotificationType::system, newest.addSeconds(-i));
        await(m_repository->insertOrUpdateMany(records));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(startSignedIn(m_server, "tst_notification_repository"), qPrintable(m_server.errorText()));
        m_database = &openCache();
        m_ana = seededUserId(m_server, QStringLiteral("ana"));
        m_repository = std::make_unique<NotificationRepository>(*m_database, m_clock.clock());
    }

    void init()
    {
        emptyEveryTable(*m_database);
        m_server.clearRequests();
        m_server.clearFaults();
    }

    void pagesOf20ByKeysetThenTheService()
    {
        // 45 rows make two full pages, n00 to n19 and n20 to n39, and leave n40 to n44 for a third
        // that the cache cannot fill.
        cacheNotifications(45);

        const QList<NotificationDetails> first =
            await(m_repository->getUserNotifications(std::nullopt, false));
        QCOMPARE(first.size(), 20);
        QCOMPARE(first.first().notification.id, QStringLiteral("n00"));
        QCOMPARE(m_server.requests().size(), 0);

        // The cursor is the id of the last entry already shown and is itself excluded, so the page
        // after n19 begins with n20.
        const QList<NotificationDetails> second =
            await(m_repository->getUserNotifications(QStringLiteral("n19"), false));
        QCOMPARE(second.size(), 20);
        QCOMPARE(second.first().notification.id, QStringLiteral("n20"));
        QCOMPARE(m_server.requests().size(), 0);

        // The reply runs from the oldest to the newest, the reverse of the page order, so the
        // repository has to sort these rows as well.
        QJsonArray older;
        for (int i = 0; i < 3; ++i)
            older.append(
                QJsonObject{{QStringLiteral("_id"), QStringLiteral("o%1").arg(i)},
                            {QStringLiteral("user"), m_ana},
                            {QStringLiteral("type"), 0},
                            {QStringLiteral("title"), QStringLiteral("older")},
                            {QStringLiteral("path"), QStringLiteral("/p")},
                            {QStringLiteral("read"), true},
                            {QStringLiteral("date"), QStringLiteral("2020-01-01T00:00:0%1.000Z").arg(i)}});
        // Has to be planned before the third read, which is the first one here to reach the
        // service.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/notifications"), older);
        const QList<NotificationDetails> third =
            await(m_repository->getUserNotifications(QStringLiteral("n39"), false));
        const QJsonArray asked =
            requestsTo(m_server, QStringLiteral("GET"), QStringLiteral("/notifications"));
        QCOMPARE(asked.size(), 1);
        // The service gets the caller's cursor n39, not n44, the last cached row.
        QCOMPARE(queryValue(asked.first().toObject(), QStringLiteral("from")), QStringLiteral("n39"));
        // Five cached rows plus three from the service give 8. Skipping the first five leaves the
        // older ones, now from newest to oldest.
        QCOMPARE(third.size(), 8);
        QCOMPARE(ids(third).mid(5),
                 (QStringList{QStringLiteral("o2"), QStringLiteral("o1"), QStringLiteral("o0")}));
    }

    void sameDateIsOrderedByIdAndTheCursorContinues()
    {
        const Moment date = Moment::fromSecondsSinceEpoch(1800000000);
        // a and b share a date and c is one second older. The date decides first and the higher id
        // breaks the tie, so the order is b, a, c although c has the highest id.
        await(m_repository->insertOrUpdateMany(
            {notification(QStringLiteral("a"), NotificationType::system, date),
             notification(QStringLiteral("b"), NotificationType::system, date),
             notification(QStringLiteral("c"), NotificationType::system, date.addSeconds(-1))}));
        QCOMPARE(ids(await(m_repository->getUserNotifications(std::nullopt, false))),
                 (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        // Fewer than 20 rows follow the cursor, so the service may be asked; an empty reply keeps
        // it from adding any.
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/notifications"), QJsonArray());
        // A cursor that compared dates alone would skip a, which has the same date as b. Comparing
        // date and id together keeps it.
        QCOMPARE(ids(await(m_repository->getUserNotifications(QStringLiteral("b"), false))),
                 (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    }

    void unknownCursorGivesTheNewestPage()
    {
        cacheNotifications(25);
        planReply(m_server, QStringLiteral("GET"), QStringLiteral("/notifications"), QJsonArray());
        const QList<NotificationDetails> page =
            await(m_repository->getUserNotifications(QStringLiteral("zz"), false));
        // A cursor id that is not cached neither fails nor yields an empty page; reading starts
        // again at n00.
        QCOMPARE(page.size(), 20);
        QCOMPARE(page.first().notification.id, QStringLiteral("n00"));
    }

    void senderArrivesInTheLiveListOnceCached()
    {
        std::unique_ptr<LiveList<NotificationDetails>> list(m_repository->watchAllNotifications());
        QVERIFY(waitForDelivery(list.get(), 1));
        // Writing to the table directly keeps the repository from looking up the sender, so u9 is
        // still unknown when the list delivers. The notification is listed anyway, with an empty
        // sender.
        await(m_database->upsert(m_database->notification(),
                                 notification(QStringLiteral("n1"), NotificationType::request, m_clock.now(),
                                              QStringLiteral("u9"))));
        QVERIFY(waitUntil([&] { return list->items().size() == 1; }));
        QVERIFY(!list->items().first().sender);

        UserRepository users(*m_database, m_clock.clock());
        await(users.createOrUpdateUser(UserCompanion::insert(QStringLiteral("u9"), QStringLiteral("Nine"),
                                                             QStringLiteral("nine"), QString(), QString(),
                                                             SubscriptionStatus::free)));
        // Only a user row is written here, so the list must follow that table too. The emptiness
        // check comes first because calling first on an empty list is invalid.
        QVERIFY(
            waitUntil([&] { return !list->items().isEmpty() && list->items().first().sender.has_value(); }));
        QCOMPARE(list->items().first().sender->name, QStringLiteral("Nine"));
    }

    void notificationWithoutSenderAsksNoUser()
    {
        await(m_repository->insertNotification(
            notification(QStringLiteral("n1"), NotificationType::system, m_clock.now())));
        // With no sender there is no user to look up, so storing the row sends no request.
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(countRows(*m_database, QStringLiteral("notification")), 1);
    }

    void requestNotificationsOfASenderAreDeletedAlone()
    {
        const QString bruno = seededUserId(m_server, QStringLiteral("bruno"));
        // The three rows share one sender and differ in type, so deleting by sender alone would
        // remove all of them. The expected result is 1 deleted and 2 left.
        await(m_repository->insertOrUpdateMany(
            {notification(QStringLiteral("r"), NotificationType::request, m_clock.now(), bruno),
             notification(QStringLiteral("i"), NotificationType::matchInvitation, m_clock.now(), bruno),
             notification(QStringLiteral("s"), NotificationType::system, m_clock.now(), bruno)}));
        QCOMPARE(await(m_repository->deleteRequestNotification(bruno)), 1);
        QCOMPARE(ids(await(m_repository->getUserNotifications(std::nullopt, false))).size(), 2);
    }

    void readingAllMarksTheUnreadOnes()
    {
        cacheNotifications(3);
        QCOMPARE(await(m_repository->unreadNotificationsCount()), 3);
        // Returns the number of rows changed. The second call finds nothing unread and gives 0,
        // which shows that rows already read are not written again.
        QCOMPARE(await(m_repository->readAllNotifications()), 3);
        QCOMPARE(await(m_repository->readAllNotifications()), 0);
        QCOMPARE(await(m_repository->unreadNotificationsCount()), 0);
    }
};

QTEST_GUILESS_MAIN(TestNotificationRepository)
#include "tst_notification_repository.moc"
