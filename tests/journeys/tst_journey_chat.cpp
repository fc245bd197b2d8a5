#include "cache/repository_manager.h"
#include "cache/sql/database_connection.h"
#include "cache/sql/sql_statement.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/chat_peer_process.h"
#include "peers/dunst_server.h"
#include "peers/notification_server.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/tcp_forwarder.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "ui/chat/chat_date_texts.h"
#include "ui/components/alerts.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QSet>
#include <QUrl>

#include <ctime>
#include <functional>

namespace {

// Every item of the window, list delegates and overlay items included (those
// have a visual parent but not always an object parent).
QList<QQuickItem *> allItems(QQuickWindow *window)
{
    QList<QQuickItem *> queue = window->findChildren<QQuickItem *>();
    queue.prepend(window->contentItem());
    QSet<QQuickItem *> seen;
    QList<QQuickItem *> items;
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        items << item;
        queue << item->childItems();
    }
    return items;
}

bool shown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

QQuickItem *itemNamed(QQuickWindow *window, const QString &name, QQuickItem *within = nullptr)
{
    const QList<QQuickItem *> items = within ? QList<QQuickItem *>{within} : allItems(window);
    QList<QQuickItem *> queue = items;
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == name && shown(item))
            return item;
        if (within)
            queue << item->childItems();
    }
    return nullptr;
}

QQuickItem *waitForItem(QQuickWindow *window, const QString &name, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QQuickItem *item = itemNamed(window, name))
            return item;
        QTest::qWait(30);
    }
    return nullptr;
}

// Waits until a shown item of the window, list delegates included, holds exactly this text.
bool waitForText(QQuickWindow *window, const QString &text, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (QQuickItem *item : allItems(window)) {
            const QVariant shownText = item->property("text");
            if (shownText.typeId() == QMetaType::QString && shownText.toString() == text && shown(item))
                return true;
        }
        QTest::qWait(30);
    }
    return false;
}

// The tick kind ("pending", "sent", "delivered", "read") of the message row with that content.
QString tickOf(QQuickWindow *window, const QString &content)
{
    QQuickItem *row = itemNamed(window, QStringLiteral("message:") + content);
    if (!row)
        return QStringLiteral("no row");
    QList<QQuickItem *> queue{row};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName().startsWith(QLatin1String("messageStatus_")) && shown(item))
            return item->objectName().mid(14);
        queue << item->childItems();
    }
    return QStringLiteral("no tick");
}

// Whether a shown item inside `within` holds exactly this text.
bool textWithin(QQuickItem *within, const QString &text)
{
    QList<QQuickItem *> queue{within};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        const QVariant shownText = item->property("text");
        if (shownText.typeId() == QMetaType::QString && shownText.toString() == text && shown(item))
            return true;
        queue << item->childItems();
    }
    return false;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
{
    QTest::mouseClick(window, button, {}, at.isNull() ? centreOf(item) : at);
}

// Drags the list's content down by a third of its height, as a reader pulling
// older messages into view, and waits for the movement to end.
// Drags the list's content down, bringing older messages into view; `look`
// runs at every step and every frame of the flick until the list rests.
void dragOlderIntoView(
    QQuickWindow *window, QQuickItem *over, const std::function<void()> &look = [] {})
{
    const QPoint top = over->mapToScene(QPointF(over->width() / 2, over->height() / 4)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, top);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window, top + QPoint(0, step * int(over->height()) / 30), 10);
        look();
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, top + QPoint(0, int(over->height()) / 3), 10);
    QDeadlineTimer resting(5000);
    while (over->property("moving").toBool() && !resting.hasExpired()) {
        QTest::qWait(10);
        look();
    }
    QVERIFY(!over->property("moving").toBool());
}

// Drags the list's content up, back towards the newest message.
void dragNewerIntoView(QQuickWindow *window, QQuickItem *over)
{
    const QPoint low = over->mapToScene(QPointF(over->width() / 2, over->height() * 3 / 4)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, low);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, low - QPoint(0, step * int(over->height()) / 20), 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, low - QPoint(0, int(over->height()) / 2), 10);
    QTRY_VERIFY_WITH_TIMEOUT(!over->property("moving").toBool(), 5000);
}

void typeInto(Journey &journey, const QString &text)
{
    journey.typeText(text);
}

// A message row wholly inside the list's visible part, as the reader sees it.
QQuickItem *rowInView(QQuickWindow *window, QQuickItem *list)
{
    const QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    for (QQuickItem *item : allItems(window)) {
        if (!item->objectName().startsWith(QLatin1String("message:")) || item->height() <= 0 || !shown(item))
            continue;
        if (view.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))))
            return item;
    }
    return nullptr;
}

int requestsTo(Journey &journey, const QString &path)
{
    int count = 0;
    for (const QJsonValue &request : journey.service().requests())
        count += request.toObject().value(QStringLiteral("path")).toString() == path ? 1 : 0;
    return count;
}

// Whether dunst has closed a notification with that body (its history).
bool closedOnDunst(const DunstServer &dunst, const QString &body)
{
    const QList<QVariantMap> history = dunst.history();
    return std::any_of(history.cbegin(), history.cend(), [&](const QVariantMap &entry) {
        return entry.value(QStringLiteral("body")).toString() == body;
    });
}

int liveEventsNamed(const QJsonArray &log, const QString &name, const QString &user,
                    const std::function<bool(const QJsonValue &)> &argument)
{
    int count = 0;
    for (const QJsonValue &entry : log) {
        const QJsonObject object = entry.toObject();
        if (object.value("kind").toString() == "event" && object.value("name").toString() == name &&
            object.value("user").toString() == user && argument(object.value("args").toArray().at(0)))
            ++count;
    }
    return count;
}

// The dates of the conversation's messages that the stand-in holds, newest first.
QList<QDateTime> storedDates(Journey &journey, const QString &conversation, const QString &token)
{
    QList<QDateTime> dates;
    const QJsonArray page = journey.service()
                                .call("POST", QStringLiteral("/messages/chat"),
                                      QJsonObject{{"conversation", conversation}}, token.toUtf8())
                                .toArray();
    for (const QJsonValue &message : page)
        dates << QDateTime::fromString(message.toObject().value("date").toString(), Qt::ISODateWithMs)
                     .toLocalTime();
    return dates;
}

// The last day of the seeded history: the day of the stand-in's oldest message
// of the conversation, or the day before when that message comes too soon after
// midnight to leave room for twenty messages before it.
QDate lastSeededDay(const QDateTime &oldestStored)
{
    const QDate day = oldestStored.date();
    return day.startOfDay().secsTo(oldestStored) >= 30 * 60 ? day : day.addDays(-1);
}

// Builds a history of ana and bruno over three local days, all of it older than
// the stand-in's own messages of the conversation, so that these stay the newest
// at any hour: 70 messages two days before the last day, 20 the day before it
// and 20 on it, in runs of five per sender. Returns the three days, oldest first.
QList<QDate> seedHistory(Journey &journey, const QString &conversation, const QString &ana,
                         const QString &bruno, const QDateTime &oldestStored)
{
    QJsonArray messages;
    auto add = [&](const QDateTime &at, int number) {
        messages << QJsonObject{{"conversation", conversation},
                                {"creator", (number / 5) % 2 == 0 ? ana : bruno},
                                {"content", QStringLiteral("History %1").arg(number)},
                                {"date", at.toUTC().toString(Qt::ISODateWithMs)},
                                {"status", 2}};
    };
    const QDate last = lastSeededDay(oldestStored);
    int number = 1;
    for (int i = 0; i < 70; ++i)
        add(QDateTime(last.addDays(-2), QTime(8, 0)).addSecs(i * 60), number++);
    for (int i = 0; i < 20; ++i)
        add(QDateTime(last.addDays(-1), QTime(12, 0)).addSecs(i * 60), number++);
    const QDateTime start = last.startOfDay();
    const qint64 room = start.secsTo(qMin(oldestStored, last.addDays(1).startOfDay()));
    for (int i = 0; i < 20; ++i)
        add(start.addSecs(room * (i + 1) / 21), number++);
    journey.service().call("POST", QStringLiteral("/__test/messages"), QJsonObject{{"messages", messages}});
    return {last.addDays(-2), last.addDays(-1), last};
}

int anaSockets(Journey &journey, const QString &ana)
{
    int count = 0;
    for (const QJsonValue &socket :
         journey.service().call("GET", QStringLiteral("/__test/live/sockets")).toArray())
        count += socket.toObject().value("user").toString() == ana ? 1 : 0;
    return count;
}

// Ana's client started on her stored session, with her live channel up.
bool launchAnaOnline(Journey &journey, const QString &ana)
{
    return journey.launchSignedIn(QStringLiteral("ana")) &&
           waitUntil([&] { return anaSockets(journey, ana) == 1; }, 20000);
}

// A second client beside Ana's, signed in as `username`.
bool startPeerAs(Journey &journey, ChatPeerProcess &peer, const char *username)
{
    return peer.start(journey.service().baseUrl(), QString::fromUtf8(journey.service().signIn(username)));
}

// Waits until the item stops moving (a page that slides in), so that a click
// lands on it and not on what lay under its place a moment before.
bool waitUntilStill(QQuickItem *item)
{
    QPointF last = item->mapToScene(QPointF(0, 0));
    int stillPolls = 0;
    QDeadlineTimer deadline(5000);
    while (stillPolls < 3 && !deadline.hasExpired()) {
        QTest::qWait(50);
        const QPointF now = item->mapToScene(QPointF(0, 0));
        stillPolls = now == last ? stillPolls + 1 : 0;
        last = now;
    }
    return stillPolls >= 3;
}

// The side menu shows once the home page has loaded the profile; until a
// journey passes through home, the chats page is opened by its address.
void openChats(Journey &journey)
{
    if (!journey.find(QStringLiteral("menuChat"), 2000) || !journey.click(QStringLiteral("menuChat")))
        journey.app().router().go(QStringLiteral("/chat"));
}

// Moves the pointer from the side menu it used onto `rest`, and waits until the
// menu, which unfolds over the page's left edge while hovered, has left `clear`.
bool leaveTheSideMenu(Journey &journey, const QString &rest, QQuickItem *clear)
{
    if (!journey.hover(rest))
        return false;
    QQuickItem *menu = waitForItem(journey.window(), QStringLiteral("sideMenuBox"));
    if (!menu)
        return false;
    return waitUntil(
        [&] {
            return !menu->mapRectToScene(menu->boundingRect())
                        .intersects(clear->mapRectToScene(clear->boundingRect()));
        },
        5000);
}

bool inside(QQuickItem *item, QQuickItem *frame)
{
    return frame->mapRectToScene(frame->boundingRect()).contains(item->mapRectToScene(item->boundingRect()));
}

// Moves every cached row of the table a day back, as if the client had last
// refreshed it yesterday; answers how many rows it moved.
qint64 ageByADay(const QString &table)
{
    const SqlStatement statement{
        QStringLiteral("UPDATE \"%1\" SET \"last_updated\" = \"last_updated\" - 86400").arg(table), {}};
    return QTASK_VALUE(RepositoryManager::instance().database().connection()->write(statement, {})).changes;
}

qint64 cachedRows(const QString &table, const QString &column, const QString &value)
{
    const SqlStatement statement{
        QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = ?").arg(table, column), {value}};
    return QTASK_VALUE(RepositoryManager::instance().database().connection()->select(statement))
        .scalar()
        .toLongLong();
}

// The contents Bruno's side received in the conversation, oldest first.
QStringList contentsReceived(ChatPeerProcess &peer, const QString &conversation)
{
    QStringList contents;
    for (const QJsonArray &args : peer.received("chat:message")) {
        const QJsonObject message = args.at(0).toObject();
        if (message.value("conversation").toString() == conversation)
            contents << message.value("content").toString();
    }
    return contents;
}

} // namespace

// Two friends talk: ana in the window, bruno played by the test through a real
// socket.io client and the stand-in's routes.
class TestChatJourney : public QObject {
    Q_OBJECT

private slots:
    // QUORVANE_JOURNEY_LOCAL_TIME ("00:30") moves the process's local clock to
    // that time of day through a zone made for it, so that the history's days
    // are tried at an hour the machine's clock does not show now.
    void initTestCase()
    {
        const QString wanted = qEnvironmentVariable("QUORVANE_JOURNEY_LOCAL_TIME");
        if (wanted.isEmpty())
            return;
        const QTime time = QTime::fromString(wanted, QStringLiteral("HH:mm"));
        QVERIFY2(time.isValid(), qPrintable(wanted));
        const int utcMinutes = QTime(0, 0).secsTo(QDateTime::currentDateTimeUtc().time()) / 60;
        const int ahead = (QTime(0, 0).secsTo(time) / 60 - utcMinutes + 720 + 1440) % 1440 - 720;
        // A POSIX zone counts its offset westwards: "QRV-1:30" is 90 minutes ahead of UTC.
        qputenv("TZ", QStringLiteral("QRV%1%2:%3")
                          .arg(ahead > 0 ? QLatin1Char('-') : QLatin1Char('+'))
                          .arg(qAbs(ahead) / 60)
                          .arg(qAbs(ahead) % 60, 2, 10, QLatin1Char('0'))
                          .toLatin1());
        tzset();
        QVERIFY2(qAbs(QTime::currentTime().secsTo(time)) < 120, qPrintable(QTime::currentTime().toString()));
    }

    // Ana's client ran yesterday and keeps her chat with bruno; it starts again
    // while the service's port is closed, and the service comes back while she
    // writes.
    void aStartWithoutTheServiceShowsTheCachedChatAndSendsOnceItIsBack()
    {
        Journey journey(QStringLiteral("chat-offline-start"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString room = StandInData::friendshipId(data, ana, bruno);
        const QString brunoToken = QString::fromUtf8(journey.service().signIn("bruno"));
        const QList<QDateTime> stored = storedDates(journey, room, brunoToken);
        QVERIFY(!stored.isEmpty());
        // A history longer than one page, so that the cache holds a full first page.
        seedHistory(journey, room, ana, bruno, stored.last());
        TcpForwarder relay(quint16(QUrl(journey.service().baseUrl()).port()));
        QVERIFY(relay.listen());
        const quint16 port = relay.port();
        journey.setServiceUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));

        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(waitForItem(journey.window(), QStringLiteral("sideMenuBox")));
        openChats(journey);
        QQuickItem *entry = waitForItem(journey.window(), QStringLiteral("chatEntry_bruno"));
        QVERIFY(entry);
        click(journey.window(), entry);
        QVERIFY(waitForItem(journey.window(), QStringLiteral("message:Joined. See you there.")));
        // She quits once the cache holds her own row and the chat's first page.
        QVERIFY(
            waitUntil([&] { return cachedRows(QStringLiteral("user"), QStringLiteral("id"), ana) == 1; }));
        QVERIFY(waitUntil([&] {
            return cachedRows(QStringLiteral("chat_message"), QStringLiteral("conversation"), room) > 1;
        }));
        journey.stop();
        // Rows an hour old or more are refreshed from the service before use.
        QVERIFY(ageByADay(QStringLiteral("user")) >= 2);
        QVERIFY(ageByADay(QStringLiteral("friendship")) >= 1);

        relay.stopListening();
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        // The signed-in frame of the last known profile: side menu, top bar, logout.
        QVERIFY(waitForItem(window, QStringLiteral("sideMenuBox")));
        QVERIFY(waitForItem(window, QStringLiteral("notificationBell")));
        QVERIFY(waitForItem(window, QStringLiteral("menuLogout")));
        QTRY_VERIFY_WITH_TIMEOUT(Alerts::instance().isOpen(), 10000);
        QCOMPARE(Alerts::instance().text(),
                 TranslationProvider::instance().text(QStringLiteral("ERRORS.SERVER.NETWORK_ERROR")));
        journey.screenshot(QStringLiteral("offline-start"));
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!Alerts::instance().isOpen());

        // The chat list and the conversation from the cache.
        QVERIFY(journey.click(QStringLiteral("menuChat")));
        entry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(entry);
        QVERIFY(waitForText(window, QStringLiteral("Joined. See you there.")));
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), entry));
        journey.screenshot(QStringLiteral("offline-chat-list"));
        click(window, entry);
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        QVERIFY(waitForItem(window, QStringLiteral("chatHistoryList")));

        // Written while the service is away: it waits with its clock.
        QQuickItem *field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        click(window, field);
        const QString content = QStringLiteral("Written without the service");
        typeInto(journey, content);
        journey.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, content), QStringLiteral("pending"), 10000);
        // The chat list's preview waits with the same clock.
        QVERIFY(waitForItem(window, QStringLiteral("chatEntryTick_pending")));
        journey.screenshot(QStringLiteral("offline-pending"));

        // The service is back: the channel connects and sends the message once.
        QVERIFY(relay.listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, content), QStringLiteral("sent"), 30000);
        QVERIFY(waitForItem(window, QStringLiteral("chatEntryTick_sent")));
        const auto storedCopies = [&] {
            int copies = 0;
            const QJsonArray page = journey.service()
                                        .call("POST", QStringLiteral("/messages/chat"),
                                              QJsonObject{{"conversation", room}}, brunoToken.toUtf8())
                                        .toArray();
            for (const QJsonValue &message : page)
                copies += message.toObject().value("content").toString() == content ? 1 : 0;
            return copies;
        };
        QTRY_COMPARE_WITH_TIMEOUT(storedCopies(), 1, 10000);
        QCOMPARE(liveEventsNamed(journey.liveLog(), "chat:message", ana,
                                 [&](const QJsonValue &value) {
                                     return value.toObject().value("content").toString() == content;
                                 }),
                 1);
        QVERIFY(waitForItem(window, QStringLiteral("message:") + content));
        QVERIFY(waitForItem(window, QStringLiteral("sideMenuBox")));
        journey.screenshot(QStringLiteral("back"));
        QCOMPARE(storedCopies(), 1);
    }

    // The frame of the last known profile signs out without the service: the
    // session ends on this machine and the sign-in form shows.
    void aLogoutWithoutTheServiceLeadsToTheSignIn()
    {
        Journey journey(QStringLiteral("chat-offline-logout"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeProfile(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        TcpForwarder relay(quint16(QUrl(journey.service().baseUrl()).port()));
        QVERIFY(relay.listen());
        journey.setServiceUrl(QStringLiteral("http://127.0.0.1:%1").arg(relay.port()));
        relay.stopListening();

        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        QVERIFY(waitForItem(window, QStringLiteral("sideMenuBox")));
        QTRY_VERIFY_WITH_TIMEOUT(Alerts::instance().isOpen(), 10000);
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!Alerts::instance().isOpen());
        QVERIFY(journey.click(QStringLiteral("menuLogout")));

        QVERIFY(
            waitUntil([&] { return journey.app().router().path() == QStringLiteral("/welcome"); }, 15000));
        const SecureStore store;
        QCOMPARE(QTASK_VALUE(store.read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(QTASK_VALUE(store.read(QStringLiteral("profile"))), std::nullopt);
        QVERIFY(!itemNamed(window, QStringLiteral("sideMenuBox")));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.find(QStringLiteral("loginForm")));
        journey.screenshot(QStringLiteral("offline-sign-in"));
    }

    void twoFriendsChatDirectly()
    {
        Journey journey(QStringLiteral("chat-direct"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString room = StandInData::friendshipId(data, ana, bruno);
        QVERIFY(!room.isEmpty());
        const QString brunoToken = QString::fromUtf8(journey.service().signIn("bruno"));
        const QList<QDateTime> stored = storedDates(journey, room, brunoToken);
        QVERIFY(!stored.isEmpty());
        const QList<QDate> seededDays = seedHistory(journey, room, ana, bruno, stored.last());
        ChatPeerProcess peer;
        QVERIFY2(peer.start(journey.service().baseUrl(), brunoToken), qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // The list: bruno's newest message is unread.
        openChats(journey);
        QQuickItem *entry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(entry);
        QVERIFY(waitForItem(window, QStringLiteral("unreadDot")));
        QVERIFY(waitForText(window, QStringLiteral("Joined. See you there.")));
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), entry));
        QQuickItem *entryTime = itemNamed(window, QStringLiteral("chatEntryTime"), entry);
        QVERIFY(entryTime);
        QVERIFY(inside(entryTime, entry));
        // The list gives the locale's own time of day (or the day and month);
        // the bubbles below always the 24-hour one.
        const QString language = TranslationProvider::instance().languageCode();
        QVERIFY(textWithin(entry, ChatDateTexts::listTime(stored.first(), QDate::currentDate(), language)));
        journey.screenshot(QStringLiteral("chat-list"));

        // The conversation: three days of history, the newest read once.
        click(window, entry);
        QVERIFY(waitForItem(window, QStringLiteral("directChatHeader")));
        QQuickItem *newest = waitForItem(window, QStringLiteral("message:Joined. See you there."));
        QVERIFY(newest);
        QVERIFY(textWithin(newest, ChatDateTexts::bubbleTime(stored.first())));
        // Each day's header shows above its first message as the reader scrolls up to it.
        QSet<QDate> headersSeen;
        const auto noteHeaders = [&] {
            for (const QDate &day : seededDays)
                if (journey.showsText(ChatDateTexts::dayHeader(QDateTime(day, QTime(12, 0)))))
                    headersSeen.insert(day);
        };
        noteHeaders();
        journey.screenshot(QStringLiteral("conversation"));

        QTRY_COMPARE_WITH_TIMEOUT(liveEventsNamed(journey.liveLog(), "chat:update_recipient_status", ana,
                                                  [](const QJsonValue &value) {
                                                      return value.toObject().value("status").toInt() == 2;
                                                  }),
                                  1, 10000);
        // Read here, so no longer unread in the list.
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, QStringLiteral("unreadDot")), 10000);

        // Older pages: scrolling up to 90 % loads the next 50.
        QQuickItem *list = waitForItem(window, QStringLiteral("chatHistoryList"));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->property("count").toInt(), 50, 10000);
        // The service answers the older page late, so that it joins a view at rest.
        const QString pagePath = QStringLiteral("/messages/chat");
        journey.service().addFault({{"method", "POST"}, {"path", pagePath}, {"delayMs", 2000}, {"times", 1}});
        const int pagesAsked = requestsTo(journey, pagePath);
        QDeadlineTimer scrolling(40000);
        while (requestsTo(journey, pagePath) == pagesAsked && list->property("count").toInt() == 50 &&
               !scrolling.hasExpired()) {
            dragOlderIntoView(window, list, noteHeaders);
        }
        QCOMPARE(list->property("count").toInt(), 50);
        QQuickItem *anchor = rowInView(window, list);
        QVERIFY(anchor);
        const QString anchorName = anchor->objectName();
        // The bubble, not its row: the oldest loaded message carries its day's
        // header only until the older messages of that day arrive, and a row
        // that loses its header grows shorter above its bubble.
        QQuickItem *anchorBubble = itemNamed(window, QStringLiteral("messageBubble"), anchor);
        QVERIFY(anchorBubble);
        const qreal anchorY = anchorBubble->mapToScene(QPointF(0, 0)).y();
        // The first older page makes 100; a quick drag may reach the end (113) as well.
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() >= 100, 10000);
        // The view does not jump: the message the reader looked at stays in its place.
        QQuickItem *anchorAfter = waitForItem(window, anchorName);
        QVERIFY(anchorAfter);
        const auto bubbleY = [&] {
            QQuickItem *bubble = itemNamed(window, QStringLiteral("messageBubble"), anchorAfter);
            return bubble ? bubble->mapToScene(QPointF(0, 0)).y() : qQNaN();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            qAbs(bubbleY() - anchorY) < 1.0,
            qPrintable(QStringLiteral("%1 moved from %2 to %3").arg(anchorName).arg(anchorY).arg(bubbleY())),
            2000);
        journey.screenshot(QStringLiteral("older-page"));
        // On up to the conversation's first message, past every day's header.
        for (int step = 0; step < 60 && !(headersSeen.size() == seededDays.size() &&
                                          itemNamed(window, QStringLiteral("message:History 1")));
             ++step)
            dragOlderIntoView(window, list, noteHeaders);
        QCOMPARE(headersSeen.size(), seededDays.size());
        QVERIFY(waitForItem(window, QStringLiteral("message:History 1")));
        // Paging back sends no read receipt of its own: counted once a message
        // Ana sends after it has reached the service on the same socket.
        const auto readReceipts = [&] {
            return liveEventsNamed(
                journey.liveLog(), "chat:update_recipient_status", ana,
                [](const QJsonValue &value) { return value.toObject().value("status").toInt() == 2; });
        };

        // Sending: Shift+Return breaks the line, Return sends.
        QQuickItem *field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        click(window, field);
        typeInto(journey, QStringLiteral("Line one"));
        journey.press(Qt::Key_Return, Qt::ShiftModifier);
        typeInto(journey, QStringLiteral("line two"));
        journey.press(Qt::Key_Return);
        const QString content = QStringLiteral("Line one\nline two");
        QTRY_COMPARE_WITH_TIMEOUT(
            liveEventsNamed(journey.liveLog(), "chat:message", ana,
                            [&](const QJsonValue &value) {
                                const QJsonObject message = value.toObject();
                                return message.value("content").toString() == content &&
                                       message.value("conversation").toString() == room &&
                                       message.value("type").toInt() == 0 &&
                                       QUuid(message.value("id").toString()).version() == QUuid::Random;
                            }),
            1, 10000);
        QCOMPARE(readReceipts(), 1);
        QCOMPARE(field->property("text").toString(), QString());
        // The reader was up in the older pages: sending brings the newest into view.
        QTRY_VERIFY_WITH_TIMEOUT(list->property("reversedOffset").toDouble() <= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, content), QStringLiteral("sent"), 10000);

        // The other side's receipts: delivered, then read.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.received("chat:message").isEmpty(), 10000);
        const QString storedId = peer.received("chat:message").last().at(0).toObject().value("id").toString();
        peer.emitEvent("chat:update_recipient_status", {QJsonObject{{"id", storedId}, {"status", 1}}});
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, content), QStringLiteral("delivered"), 10000);
        peer.emitEvent("chat:update_recipient_status", {QJsonObject{{"id", storedId}, {"status", 2}}});
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, content), QStringLiteral("read"), 10000);
        journey.screenshot(QStringLiteral("sent-and-read"));
        // The scroll bar, drawn while the list moves, stays clear of the own bubbles at the right.
        QQuickItem *sentBubble = itemNamed(window, QStringLiteral("messageBubble"),
                                           itemNamed(window, QStringLiteral("message:") + content));
        QVERIFY(sentBubble);
        QQuickItem *scrollBar = nullptr;
        for (QQuickItem *item : allItems(window))
            scrollBar = item->objectName() == QLatin1String("chatHistoryScrollBar") ? item : scrollBar;
        QVERIFY(scrollBar);
        QVERIFY(!scrollBar->mapRectToScene(scrollBar->boundingRect())
                     .intersects(sentBubble->mapRectToScene(sentBubble->boundingRect())));

        // Bruno writes: the message arrives live and is marked read once it shows.
        for (int drag = 0; drag < 40 && list->property("reversedOffset").toDouble() > 1; ++drag)
            dragNewerIntoView(window, list);
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", room},
                                    {"content", "Live from Bruno"},
                                    {"type", 0}}});
        QVERIFY(waitForItem(window, QStringLiteral("message:Live from Bruno")));
        QTRY_COMPARE_WITH_TIMEOUT(peer.acknowledgements("chat:message").size(), 1, 10000);
        const QString liveId = peer.acknowledgements("chat:message")
                                   .first()
                                   .at(0)
                                   .toObject()
                                   .value("message")
                                   .toObject()
                                   .value("id")
                                   .toString();
        auto receiptsOfLive = [&] {
            return liveEventsNamed(
                journey.liveLog(), "chat:update_recipient_status", ana,
                [&](const QJsonValue &value) { return value.toObject().value("id").toString() == liveId; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(receiptsOfLive(), 1, 10000);
        // A redraw for the window's size sends no receipt again.
        const int width = window->width();
        for (const int laidOut : {width + 40, width}) {
            window->resize(laidOut, window->height());
            QVERIFY(waitUntil([&] { return window->contentItem()->width() == laidOut; }));
            QVERIFY(journey.waitForLayout());
        }
        QCOMPARE(receiptsOfLive(), 1);

        // Offline: the message waits with its clock and goes out once the channel is back.
        journey.service().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", true}});
        journey.service().call("POST", QStringLiteral("/__test/live/disconnect"),
                               QJsonObject{{"user", ana}, {"transport", true}});
        QTRY_COMPARE_WITH_TIMEOUT(anaSockets(journey, ana), 0, 10000);
        click(window, field);
        typeInto(journey, QStringLiteral("Sent while offline"));
        journey.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, QStringLiteral("Sent while offline")),
                                  QStringLiteral("pending"), 10000);
        journey.screenshot(QStringLiteral("offline-pending"));
        auto offlineSends = [&] {
            return liveEventsNamed(journey.liveLog(), "chat:message", ana, [](const QJsonValue &value) {
                return value.toObject().value("content").toString() == QStringLiteral("Sent while offline");
            });
        };
        QCOMPARE(offlineSends(), 0);
        journey.service().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", false}});
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, QStringLiteral("Sent while offline")),
                                  QStringLiteral("sent"), 30000);
        const auto delivered = [&] {
            int count = 0;
            for (const QJsonArray &args : peer.received("chat:message"))
                count +=
                    args.at(0).toObject().value("content").toString() == QStringLiteral("Sent while offline")
                        ? 1
                        : 0;
            return count;
        };
        QVERIFY(waitUntil([&] { return delivered() > 0; }));
        QCOMPARE(delivered(), 1);
        // Nothing the redraws above sent was on its way.
        QCOMPARE(receiptsOfLive(), 1);

        // A right click near the bottom-right corner keeps the copy button inside.
        QQuickItem *ownRow = itemNamed(window, QStringLiteral("message:Sent while offline"));
        QVERIFY(ownRow);
        QQuickItem *ownBubble = itemNamed(window, QStringLiteral("messageBubble"), ownRow);
        QVERIFY(ownBubble);
        const QPoint corner =
            ownBubble->mapToScene(QPointF(ownBubble->width() - 3, ownBubble->height() - 3)).toPoint();
        click(window, ownBubble, Qt::RightButton, corner);
        QQuickItem *copyButton = waitForItem(window, QStringLiteral("copyButton"));
        QVERIFY(copyButton);
        const QRectF placed(copyButton->mapToScene(QPointF()), copyButton->size());
        QVERIFY2(placed.left() >= 8 && placed.right() <= window->width() - 8 && placed.top() >= 8 &&
                     placed.top() <= window->height() - 60,
                 qPrintable(QStringLiteral("copy button at %1,%2").arg(placed.left()).arg(placed.top())));
        journey.screenshot(QStringLiteral("copy-button"));
        click(window, nullptr, Qt::LeftButton, QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, QStringLiteral("copyButton")), 5000);

        // Copying a collapsed 20-line message copies all of it.
        QStringList twenty;
        for (int line = 1; line <= 20; ++line)
            twenty << QStringLiteral("Row %1").arg(line);
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", room},
                                    {"content", twenty.join('\n')},
                                    {"type", 0}}});
        QQuickItem *longRow = waitForItem(window, QStringLiteral("message:") + twenty.join('\n'));
        QVERIFY(longRow);
        QVERIFY(itemNamed(window, QStringLiteral("messageToggle"), longRow));
        QQuickItem *longBubble = itemNamed(window, QStringLiteral("messageBubble"), longRow);
        QVERIFY(longBubble);
        click(window, longBubble, Qt::RightButton);
        copyButton = waitForItem(window, QStringLiteral("copyButton"));
        QVERIFY(copyButton);
        click(window, copyButton);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), twenty.join('\n'), 5000);
        QVERIFY(waitForText(window, TranslationProvider::instance().text("UTILS.MESSAGE_COPIED")));
        journey.screenshot(QStringLiteral("copied"));
    }

    // A short chat opened while the service is away: the chat list cached only
    // its newest message, the older page fails, and what the chat holds stays on
    // screen with a retry above it, the message typed meanwhile with its clock.
    // Once the service is back the page comes by itself.
    void aChatOpenedOfflineKeepsItsMessages()
    {
        Journey journey(QStringLiteral("chat-offline"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        openChats(journey);
        QQuickItem *entry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(entry);
        QVERIFY(waitForText(window, QStringLiteral("Joined. See you there.")));
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), entry));

        const QString pagePath = QStringLiteral("/messages/chat");
        journey.service().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", true}});
        journey.service().call("POST", QStringLiteral("/__test/live/disconnect"),
                               QJsonObject{{"user", ana}, {"transport", true}});
        QTRY_COMPARE_WITH_TIMEOUT(anaSockets(journey, ana), 0, 10000);
        journey.service().addFault({{"method", "POST"}, {"path", pagePath}, {"status", 503}});
        click(window, entry);
        QVERIFY(waitForItem(window, QStringLiteral("directChatHeader")));
        QVERIFY(waitForItem(window, QStringLiteral("olderPageRetry")));
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        QVERIFY(!itemNamed(window, QStringLiteral("historyError")));

        QQuickItem *field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        click(window, field);
        const QString typed = QStringLiteral("Are you still there?");
        typeInto(journey, typed);
        journey.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, typed), QStringLiteral("pending"), 10000);
        QTest::qWait(2500);
        QCOMPARE(tickOf(window, typed), QStringLiteral("pending"));
        QVERIFY(itemNamed(window, QStringLiteral("message:Joined. See you there.")));
        journey.screenshot(QStringLiteral("offline-page-failed"));

        // The retry asks again; the service still fails, and nothing goes.
        const int asked = requestsTo(journey, pagePath);
        QVERIFY(journey.click(QStringLiteral("olderPageRetry")));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(journey, pagePath) > asked, 10000);
        QTest::qWait(500);
        QVERIFY(waitForItem(window, QStringLiteral("olderPageRetry")));
        QCOMPARE(tickOf(window, typed), QStringLiteral("pending"));

        // Back: the channel connects, the older page comes, the message goes out once.
        journey.service().clearFaults();
        journey.service().call("POST", QStringLiteral("/__test/live/hold"), QJsonObject{{"hold", false}});
        QVERIFY(waitForItem(window, QStringLiteral("message:Hey Ana, up for GTA tomorrow?"), 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, QStringLiteral("olderPageRetry")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tickOf(window, typed), QStringLiteral("sent"), 30000);
        QCOMPARE(liveEventsNamed(journey.liveLog(), "chat:message", ana,
                                 [&](const QJsonValue &value) {
                                     return value.toObject().value("content").toString() == typed;
                                 }),
                 1);
        journey.screenshot(QStringLiteral("back-online"));
    }

    void theFriendsGridOpensAChat()
    {
        Journey journey(QStringLiteral("chat-friends"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        openChats(journey);
        QVERIFY(waitForItem(window, QStringLiteral("chatsPageNoSelection")));
        QQuickItem *add = waitForItem(window, QStringLiteral("addFriendsButton"));
        QVERIFY(add);
        // The unfolded menu's logout entry lies over this button.
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), add));
        QVERIFY(waitUntilStill(add));
        journey.screenshot(QStringLiteral("no-selection"));
        click(window, add);
        QQuickItem *carla = waitForItem(window, QStringLiteral("friendCard_carla"));
        QVERIFY(carla);
        QVERIFY(waitForItem(window, QStringLiteral("friendCard_bruno")));
        journey.screenshot(QStringLiteral("friends-grid"));

        QQuickItem *refresh = waitForItem(window, QStringLiteral("friendsRefresh"));
        QVERIFY(refresh);
        click(window, refresh);
        carla = waitForItem(window, QStringLiteral("friendCard_carla"));
        QVERIFY(carla);

        click(window, carla);
        QVERIFY(waitForItem(window, QStringLiteral("userChatPage")));
        QVERIFY(waitForText(window, QStringLiteral("Carla Méndez")));
        QVERIFY(waitForText(window, TranslationProvider::instance().text("CHAT.SAY_HI")));
        journey.screenshot(QStringLiteral("user-chat-page"));

        // A direct start of "/user-chat" without a user lands on "/".
        journey.app().router().go(QStringLiteral("/user-chat"));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().path(), QStringLiteral("/home-user"), 10000);
    }
    // Ana starts a message to Bruno, looks at Carla's chat and comes back: each
    // conversation's field holds what was typed to it, and only Bruno gets it.
    void aHalfTypedMessageStaysWithItsConversation()
    {
        Journey journey(QStringLiteral("chat-drafts"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString carla = StandInData::userId(data, "carla");
        const QString brunoRoom = StandInData::friendshipId(data, ana, bruno);
        const QString carlaRoom = StandInData::friendshipId(data, ana, carla);
        QVERIFY(!brunoRoom.isEmpty() && !carlaRoom.isEmpty());
        journey.service().call(
            "POST", QStringLiteral("/__test/messages"),
            QJsonObject{
                {"messages",
                 QJsonArray{QJsonObject{
                     {"conversation", carlaRoom},
                     {"creator", carla},
                     {"content", "Hola Ana"},
                     {"date", QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODateWithMs)},
                     {"status", 2}}}}});
        ChatPeerProcess peer;
        QVERIFY2(startPeerAs(journey, peer, "bruno"), qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        const auto sentByAna = [&] {
            return liveEventsNamed(journey.liveLog(), "chat:message", ana,
                                   [](const QJsonValue &) { return true; });
        };

        openChats(journey);
        QQuickItem *brunoEntry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(brunoEntry);
        QVERIFY(waitForItem(window, QStringLiteral("chatEntry_carla")));
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), brunoEntry));
        click(window, brunoEntry);
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        QQuickItem *field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        click(window, field);
        const QString draft = QStringLiteral("See you at nine");
        typeInto(journey, draft);
        QCOMPARE(field->property("text").toString(), draft);
        journey.screenshot(QStringLiteral("draft-to-bruno"));

        // Carla's chat: an empty field, where Return sends nothing.
        click(window, waitForItem(window, QStringLiteral("chatEntry_carla")));
        QVERIFY(waitForItem(window, QStringLiteral("message:Hola Ana")));
        field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QString());
        // What Return sent there would reach the service before the draft
        // sent below on the same socket: Ana's messages are counted after it.
        click(window, field);
        journey.press(Qt::Key_Return);
        QCOMPARE(sentByAna(), 0);
        journey.screenshot(QStringLiteral("carla-empty-field"));

        // Back to Bruno: the draft is there, and a send gets it to him once.
        click(window, waitForItem(window, QStringLiteral("chatEntry_bruno")));
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        QTRY_COMPARE(field->property("text").toString(), draft);
        journey.screenshot(QStringLiteral("draft-restored"));
        click(window, field);
        journey.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(contentsReceived(peer, brunoRoom), QStringList{draft}, 10000);
        QCOMPARE(field->property("text").toString(), QString());
        QTest::qWait(1000);
        QCOMPARE(contentsReceived(peer, brunoRoom), QStringList{draft});
        QCOMPARE(sentByAna(), 1);
        QVERIFY(waitForItem(window, QStringLiteral("message:") + draft));
    }
    // With Bruno's chat open and a message half typed, the notifications page
    // goes over it and Back leads to the same chat with the same text. What
    // Bruno writes meanwhile arrives under the covering page, but is reported
    // read only once the chat shows again.
    void backFromTheNotificationsPageShowsTheOpenChat()
    {
        Journey journey(QStringLiteral("chat-back"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString brunoRoom = StandInData::friendshipId(data, ana, bruno);
        QVERIFY(!brunoRoom.isEmpty());
        ChatPeerProcess peer;
        QVERIFY2(startPeerAs(journey, peer, "bruno"), qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        openChats(journey);
        QQuickItem *brunoEntry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(brunoEntry);
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), brunoEntry));
        click(window, brunoEntry);
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        QQuickItem *field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        click(window, field);
        typeInto(journey, QStringLiteral("One more"));
        journey.screenshot(QStringLiteral("chat-open"));

        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.click(QStringLiteral("notificationPopupAll")));
        QVERIFY(waitForItem(window, QStringLiteral("notificationsPage")));
        QVERIFY(!itemNamed(window, QStringLiteral("chatsPageConversation")));
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", brunoRoom},
                                    {"content", "While you were away"},
                                    {"type", 0}}});
        QTRY_COMPARE_WITH_TIMEOUT(peer.acknowledgements("chat:message").size(), 1, 10000);
        const QString storedId = peer.acknowledgements("chat:message")
                                     .first()
                                     .at(0)
                                     .toObject()
                                     .value("message")
                                     .toObject()
                                     .value("id")
                                     .toString();
        const auto receipts = [&] {
            return liveEventsNamed(
                journey.liveLog(), "chat:update_recipient_status", ana,
                [&](const QJsonValue &value) { return value.toObject().value("id").toString() == storedId; });
        };
        QTest::qWait(1000);
        QCOMPARE(receipts(), 0);
        journey.screenshot(QStringLiteral("notifications-over-chat"));

        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QVERIFY(waitForItem(window, QStringLiteral("chatsPageConversation")));
        QVERIFY(!itemNamed(window, QStringLiteral("chatsPageNoSelection")));
        QVERIFY(!itemNamed(window, QStringLiteral("notificationsPage")));
        QQuickItem *name = waitForItem(window, QStringLiteral("directChatHeaderName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("Bruno Silva"));
        field = waitForItem(window, QStringLiteral("chatInputField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("One more"));
        QVERIFY(waitForItem(window, QStringLiteral("message:While you were away")));
        QTRY_COMPARE_WITH_TIMEOUT(receipts(), 1, 10000);
        journey.screenshot(QStringLiteral("back-to-bruno"));
    }
    // Bruno's chat is open; what he writes while another page covers it raises a
    // desktop notice, closed once the chat shows again, and what he writes
    // while it shows raises none, also after Back from a match page, whose end
    // comes after the chat showed again.
    void aCoveredChatRaisesDesktopNoticesAndAShownOneNone()
    {
        NotificationServer notifications;
        QVERIFY(notifications.start());
        Journey journey(QStringLiteral("chat-covered"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString brunoRoom = StandInData::friendshipId(data, ana, bruno);
        QVERIFY(!brunoRoom.isEmpty());
        const int game = data.value("games").toArray().at(0).toObject().value("gameId").toInt();
        const QString match =
            journey.service()
                .call("POST", QStringLiteral("/match/create"),
                      QJsonObject{
                          {"title", "Friday night"},
                          {"description", "Bring your best"},
                          {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                          {"inviteds", QJsonArray()},
                          {"platform", 4},
                          {"duration", 60},
                          {"lanEnabled", false},
                          {"game", game}},
                      journey.service().signIn("ana"))
                .toObject()
                .value("_id")
                .toString();
        QVERIFY(!match.isEmpty());
        ChatPeerProcess peer;
        QVERIFY2(startPeerAs(journey, peer, "bruno"), qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        const auto brunoWrites = [&](const QString &content) {
            peer.emitEvent("chat:message",
                           {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                        {"conversation", brunoRoom},
                                        {"content", content},
                                        {"type", 0}}});
        };
        const auto noticeBodies = [&] {
            QStringList bodies;
            for (const NotificationServer::Call &call : notifications.callsOf(QStringLiteral("Notify")))
                bodies << call.arguments.value(4).toString();
            return bodies;
        };

        openChats(journey);
        QQuickItem *brunoEntry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(brunoEntry);
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), brunoEntry));
        click(window, brunoEntry);
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));
        notifications.clearCalls();

        // Under the notifications page: a notice, closed once Back shows the chat.
        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.click(QStringLiteral("notificationPopupAll")));
        QVERIFY(waitForItem(window, QStringLiteral("notificationsPage")));
        brunoWrites(QStringLiteral("Are you there?"));
        QTRY_COMPARE_WITH_TIMEOUT(noticeBodies(), QStringList{"Are you there?"}, 10000);
        journey.screenshot(QStringLiteral("notice-under-notifications"));
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QVERIFY(waitForItem(window, QStringLiteral("chatsPageConversation")));
        QVERIFY(waitForItem(window, QStringLiteral("message:Are you there?")));
        QTRY_VERIFY_WITH_TIMEOUT(!notifications.callsOf(QStringLiteral("CloseNotification")).isEmpty(),
                                 10000);
        brunoWrites(QStringLiteral("Seen at once"));
        QVERIFY(waitForItem(window, QStringLiteral("message:Seen at once")));

        // Under a match page, whose room is the channel's: a notice again.
        journey.app().router().push(QStringLiteral("/match/") + match);
        QVERIFY(waitForItem(window, QStringLiteral("matchRoomHeader")));
        QTRY_COMPARE_WITH_TIMEOUT(
            liveEventsNamed(journey.liveLog(), "chat:init_chat", ana,
                            [&](const QJsonValue &room) { return room.toString() == match; }),
            1, 10000);
        brunoWrites(QStringLiteral("Over your match"));
        QTRY_COMPARE_WITH_TIMEOUT(noticeBodies(), (QStringList{"Are you there?", "Over your match"}), 10000);
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QVERIFY(waitForItem(window, QStringLiteral("chatsPageConversation")));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, QStringLiteral("matchRoomHeader")), 10000);
        brunoWrites(QStringLiteral("Back with me"));
        QVERIFY(waitForItem(window, QStringLiteral("message:Back with me")));
        journey.screenshot(QStringLiteral("back-from-the-match"));

        // Covered once more: this notice comes after any the shown chat raised.
        journey.app().router().push(QStringLiteral("/notifications"));
        QVERIFY(waitForItem(window, QStringLiteral("notificationsPage")));
        brunoWrites(QStringLiteral("Gone again?"));
        QTRY_VERIFY_WITH_TIMEOUT(noticeBodies().contains(QStringLiteral("Gone again?")), 10000);
        QCOMPARE(noticeBodies(), (QStringList{"Are you there?", "Over your match", "Gone again?"}));
    }

    // Bruno's chat is open in a window that waits in the tray or is
    // minimised: no one sees it, so his message raises a desktop notice as
    // under a covering page, on a notification server of the test's own and
    // on dunst; the notice closes once the window is back in view, and what
    // he writes then raises none.
    void aChatOpenInAWindowOutOfViewRaisesDesktopNotices_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("dunst");
        QTest::newRow("hidden in the tray") << false << false;
        QTest::newRow("minimised") << true << false;
        QTest::newRow("hidden in the tray, dunst") << false << true;
    }

    void aChatOpenInAWindowOutOfViewRaisesDesktopNotices()
    {
        QFETCH(bool, minimised);
        QFETCH(bool, dunst);
        if (dunst && !DunstServer::isInstalled())
            QSKIP("dunst is not installed (scripts/install-deps.sh installs it)");
        NotificationServer notifications;
        DunstServer dunstServer;
        QVERIFY(dunst ? dunstServer.start() : notifications.start());
        // Earlier journeys of this process may have left conversations
        // notified (and so a summary): only this one's notice is counted.
        const auto raised = [&](const QString &body) {
            if (dunst)
                return int(dunstServer.displayedCount() > 0 || closedOnDunst(dunstServer, body));
            const auto calls = notifications.callsOf(QStringLiteral("Notify"));
            return int(std::count_if(calls.cbegin(), calls.cend(), [&](const NotificationServer::Call &call) {
                return call.arguments.value(4).toString() == body;
            }));
        };
        const auto closes = [&] {
            return dunst ? int(dunstServer.history().size())
                         : int(notifications.callsOf(QStringLiteral("CloseNotification")).size());
        };
        Journey journey(QStringLiteral("chat-out-of-view"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString brunoRoom = StandInData::friendshipId(data, ana, bruno);
        ChatPeerProcess peer;
        QVERIFY2(startPeerAs(journey, peer, "bruno"), qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        const auto brunoWrites = [&](const QString &content) {
            peer.emitEvent("chat:message",
                           {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                        {"conversation", brunoRoom},
                                        {"content", content},
                                        {"type", 0}}});
        };
        const auto receipts = [&] {
            return liveEventsNamed(journey.liveLog(), "chat:update_recipient_status", ana,
                                   [](const QJsonValue &) { return true; });
        };
        openChats(journey);
        QQuickItem *brunoEntry = waitForItem(window, QStringLiteral("chatEntry_bruno"));
        QVERIFY(brunoEntry);
        QVERIFY(leaveTheSideMenu(journey, QStringLiteral("chatsPageNoSelection"), brunoEntry));
        click(window, brunoEntry);
        QVERIFY(waitForItem(window, QStringLiteral("message:Joined. See you there.")));

        // The close button hides the window so while the desktop has a tray.
        if (minimised)
            window->showMinimized();
        else
            window->hide();
        QVERIFY(waitUntil([&] {
            return minimised ? bool(window->windowStates() & Qt::WindowMinimized) : !window->isVisible();
        }));
        const int receiptsBefore = receipts();
        const int closesBefore = closes();
        brunoWrites(QStringLiteral("Are you there?"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            raised(QStringLiteral("Are you there?")) == 1,
            qPrintable(dunst ? dunstServer.describe()
                             : QStringLiteral("%1 notices raised")
                                   .arg(notifications.callsOf(QStringLiteral("Notify")).size())),
            10000);
        // The message is read only once the window shows it.
        QCOMPARE(receipts(), receiptsBefore);

        window->showNormal();
        window->requestActivate();
        QVERIFY(waitUntil([&] { return window->isActive(); }));
        QVERIFY(waitForItem(window, QStringLiteral("message:Are you there?")));
        QTRY_VERIFY_WITH_TIMEOUT(closes() > closesBefore, 10000);
        if (dunst)
            QTRY_VERIFY_WITH_TIMEOUT(closedOnDunst(dunstServer, QStringLiteral("Are you there?")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(receipts(), receiptsBefore + 1, 10000);
        brunoWrites(QStringLiteral("Seen at once"));
        QVERIFY(waitForItem(window, QStringLiteral("message:Seen at once")));
        if (!dunst)
            QCOMPARE(raised(QStringLiteral("Seen at once")), 0);
        QCOMPARE(raised(QStringLiteral("Are you there?")), 1);
    }
};

QUORVANE_JOURNEY_MAIN(TestChatJourney)
#include "tst_journey_chat.moc"
