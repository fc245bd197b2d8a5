/*
 * Checks the event name and payload that LiveCommands sends for its typed calls. A table of rows
 * pairs a stored call with the name and data it should produce. For each row the test builds a
 * fresh LiveEventBus, subscribes to the expected name, and hands LiveCommands a function that
 * publishes on that bus. The subscription has to exist before the call runs, and the event loop
 * must then turn before the result can be read.
 */
#include "live/live_commands.h"
#include "live/live_event_bus.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <functional>

using namespace Qt::StringLiterals;

using CommandCall = std::function<void(const LiveCommands &)>;
// QTest keeps row values in QVariant, so the function type has to be a known metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CommandCall)

// Each typed command puts the channel's name and data on the bus it is given.
class TestLiveCommands : public QObject {
    Q_OBJECT

private slots:
    void putsTheCommandOnTheBus_data()
    {
        QTest::addColumn<CommandCall>("call");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("data");

        const QString room = u"friendship-7"_s;
        const QString user = u"user-3"_s;
        // The lambdas below capture room and user by value because they run later, after this
        // function's locals are gone.
        const auto roomData = QVariant(QVariantMap{{u"room"_s, room}});
        const auto userData = QVariant(QVariantMap{{u"user"_s, user}});

        // The content has a space at each end and a mention, so the row also shows that the text
        // is passed on untrimmed.
        QTest::newRow("send a match message") << CommandCall([](const LiveCommands &c) {
            c.sendMessage(u"match-1"_s, u" hi @bruno "_s, 2, u"id-1"_s);
        }) << u"chat:new_message"_s
                                              << QVariant(QVariantMap{{u"id"_s, u"id-1"_s},
                                                                      {u"conversation"_s, u"match-1"_s},
                                                                      {u"content"_s, u" hi @bruno "_s},
                                                                      {u"type"_s, 2}});
        QTest::newRow("send a direct message")
            << CommandCall([room](const LiveCommands &c) { c.sendMessage(room, u"hola"_s, 0, u"id-2"_s); })
            << u"chat:new_message"_s
            << QVariant(QVariantMap{{u"id"_s, u"id-2"_s},
                                    {u"conversation"_s, room},
                                    {u"content"_s, u"hola"_s},
                                    {u"type"_s, 0}});
        QTest::newRow("init chat") << CommandCall([room](const LiveCommands &c) { c.initChat(room); })
                                   << u"chat:init_chat"_s << roomData;
        QTest::newRow("join room") << CommandCall([room](const LiveCommands &c) { c.joinRoom(room); })
                                   << u"chat:join_room"_s << roomData;
        QTest::newRow("leave room") << CommandCall([room](const LiveCommands &c) { c.leaveRoom(room); })
                                    << u"chat:leave_room"_s << roomData;
        QTest::newRow("disconnect chat")
            << CommandCall([room](const LiveCommands &c) { c.disconnectChat(room); })
            << u"chat:disconnect_chat"_s << roomData;
        QTest::newRow("recipient delivered")
            << CommandCall([](const LiveCommands &c) {
                   // The enum travels as a plain number: delivered arrives as status 1.
                   c.updateRecipientStatus(u"message-4"_s, ChatMessageStatus::delivered);
               })
            << u"chat:update_recipient_status"_s
            << QVariant(QVariantMap{{u"id"_s, u"message-4"_s}, {u"status"_s, 1}});
        // Shares its event name with the row above and differs only in the number: markRead takes
        // no status and sends 2.
        QTest::newRow("mark read") << CommandCall([](const LiveCommands &c) { c.markRead(u"message-5"_s); })
                                   << u"chat:update_recipient_status"_s
                                   << QVariant(QVariantMap{{u"id"_s, u"message-5"_s}, {u"status"_s, 2}});
        QTest::newRow("request connection")
            << CommandCall([user](const LiveCommands &c) { c.requestConnection(user); })
            << u"user:request_connection"_s << userData;
        QTest::newRow("cancel connection")
            << CommandCall([user](const LiveCommands &c) { c.cancelConnection(user); })
            << u"user:cancel_connection"_s << userData;
        QTest::newRow("accept connection")
            << CommandCall([user](const LiveCommands &c) { c.acceptConnection(user); })
            << u"user:accept_request"_s << userData;
        QTest::newRow("reject connection")
            << CommandCall([user](const LiveCommands &c) { c.rejectConnection(user); })
            << u"user:reject_connection"_s << userData;
        // The one command without data: an invalid QVariant is expected, not an empty map.
        QTest::newRow("read all notifications")
            << CommandCall([](const LiveCommands &c) { c.readAllNotifications(); })
            << u"user:read_all_notifications"_s << QVariant();
        QTest::newRow("delete notification")
            << CommandCall([](const LiveCommands &c) { c.deleteNotification(u"notification-9"_s); })
            << u"notification:delete"_s << QVariant(QVariantMap{{u"id"_s, u"notification-9"_s}});
    }

    void putsTheCommandOnTheBus()
    {
        QFETCH(CommandCall, call);
        QFETCH(QString, name);
        QFETCH(QVariant, data);

        LiveEventBus bus;
        const std::unique_ptr<LiveEventSubscription> subscription = bus.on(name);
        QSignalSpy named(subscription.get(), &LiveEventSubscription::received);
        QSignalSpy all(&bus, &LiveEventBus::published);
        // LiveCommands is a temporary that lives until call returns, and it reaches the bus only
        // through this function.
        call(LiveCommands(
            [&bus](const QString &event, const QVariant &payload) { bus.publish(event, payload); }));

        // wait() counts only signals that arrive after it starts, so this passes when the
        // subscription is served from the event loop, not inside publish.
        QVERIFY(named.wait());
        // The second spy sees events of other names too, so one command that published twice would
        // fail here.
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().at(0).toString(), name);
        QCOMPARE(named.first().at(0), data);
        // States the empty case on its own: the row for reading all notifications needs an invalid
        // payload, the others a valid one.
        QCOMPARE(named.first().at(0).isValid(), data.isValid());
    }
};

QTEST_GUILESS_MAIN(TestLiveCommands)
#include "tst_live_commands.moc"
