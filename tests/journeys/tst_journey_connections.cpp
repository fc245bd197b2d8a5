#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "models/user.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The texts in the language the journey runs in.
QString text(const QString &key, const QVariantMap &parameters = {})
{
    return TranslationProvider::instance().text(key, parameters);
}

QJsonArray requestsTo(Journey &journey, const QString &method, const QString &pathStart)
{
    QJsonArray found;
    for (const QJsonValue &entry : journey.service().requests()) {
        if (entry[u"method"_s].toString() == method && entry[u"path"_s].toString().startsWith(pathStart))
            found.append(entry);
    }
    return found;
}

// The events that user sent on the live channel under that name: the client's
// own, not those of the other users the test plays.
QJsonArray liveEvents(Journey &journey, const QString &name, const QString &userId)
{
    QJsonArray found;
    for (const QJsonValue &entry : journey.liveLog()) {
        if (entry[u"kind"_s].toString() == u"event"_s && entry[u"name"_s].toString() == name &&
            entry[u"user"_s].toString() == userId)
            found.append(entry);
    }
    return found;
}

// The first argument of the first of these events: the other user's id of a connection command.
QString firstArgument(const QJsonArray &events)
{
    return events.first()[u"args"_s].toArray().first().toString();
}

int connectedSockets(Journey &journey)
{
    return journey.service().call("GET", u"/__test/live/sockets"_s).toArray().size();
}

// The other user: one connection command over the live channel from a Node
// socket.io client, acknowledged by the stand-in.
bool otherUserSends(Journey &journey, const QString &username, const QString &command, const QString &otherId)
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(u"node"_s, {qEnvironmentVariable("QUORVANE_SOURCE_DIR") + u"/tests/peers/connection_peer.js"_s,
                           journey.service().baseUrl(), username, command, otherId});
    if (!peer.waitForStarted())
        return false;
    const QDeadlineTimer deadline(30000);
    while (peer.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(50);
    return peer.state() == QProcess::NotRunning && peer.exitStatus() == QProcess::NormalExit &&
           peer.exitCode() == 0;
}

void appendVisualTree(QQuickItem *item, QList<QQuickItem *> &items)
{
    if (!item->isVisible())
        return;
    items.append(item);
    for (QQuickItem *child : item->childItems())
        appendVisualTree(child, items);
}

// Every visible item of the window's visual tree (the delegates of views included).
QList<QQuickItem *> shownItems(Journey &journey)
{
    QList<QQuickItem *> items;
    appendVisualTree(journey.window()->contentItem(), items);
    return items;
}

QQuickItem *itemShowing(Journey &journey, const QString &text)
{
    for (QQuickItem *item : shownItems(journey)) {
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void clickAt(Journey &journey, QPoint point)
{
    QTest::mouseClick(journey.window(), Qt::LeftButton, {}, point);
}

// A press, a move in small steps and a release, as a hand drags.
void drag(Journey &journey, QPoint from, QPoint by)
{
    QQuickWindow *window = journey.window();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 12;
    for (int step = 1; step <= steps; ++step) {
        QTest::mouseMove(window, from + by * step / steps);
        QTest::qWait(16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
}

// How opaque the item shows: its own opacity times its ancestors'.
double shownOpacity(const QQuickItem *item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Clicks a dialog's button once the dialog has faded in: a click during the
// fade can land beside the growing button.
bool clickSettled(Journey &journey, const QString &objectName)
{
    QQuickItem *button = journey.find(objectName);
    if (!button || !waitUntil([button] { return shownOpacity(button) == 1; }))
        return false;
    clickAt(journey, centreOf(button));
    return true;
}

// Waits until the dialog holding this item has closed: while it fades out, its
// dimmer still takes the clicks meant for the page.
bool closedAround(const QPointer<QQuickItem> &item)
{
    return waitUntil([&item] { return !item || !item->isVisible(); });
}

void eraseField(Journey &journey, int characters)
{
    for (int i = 0; i < characters; ++i)
        journey.press(Qt::Key_Backspace);
}

// The keyring answers the router's token read only while an event loop runs.
bool signInAs(Journey &journey, const QString &username)
{
    return journey.prepare() && journey.storeSession(username) && journey.launch() &&
           waitUntil([&journey] { return journey.app().router().location() == u"/home-user"_s; }, 20000);
}

} // namespace

// Two users find each other, connect and answer requests, see notifications and report.
class TestConnectionsJourney : public QObject {
    Q_OBJECT

private slots:
    void searchConnectAndAnswerARequest()
    {
        Journey journey(u"connections-search"_s);
        QVERIFY2(signInAs(journey, u"diego"_s), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        const QString diego = StandInData::userId(journey.service().data(), u"diego"_s);
        const QString bruno = StandInData::userId(journey.service().data(), u"bruno"_s);
        const QString carla = StandInData::userId(journey.service().data(), u"carla"_s);

        // Diego has no notification: the page says so and nothing is marked read on the service.
        journey.app().router().push(u"/notifications"_s);
        // The home's first loads may still hold the list back on a busy machine.
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.EMPTY"_s), 30000));
        journey.screenshot(u"no-notifications"_s);
        QCOMPARE(liveEvents(journey, u"user:read_all_notifications"_s, diego).size(), 0);

        // Three quick edits send one query with the whole text.
        journey.app().router().push(u"/search"_s);
        QVERIFY(journey.click(u"search_inputInput"_s));
        journey.service().clearRequests();
        journey.typeText(u"bru"_s);
        QVERIFY(journey.find(u"connectionIconAdd:bruno"_s));
        journey.screenshot(u"search-hit"_s);
        const QJsonArray searches = requestsTo(journey, u"GET"_s, u"/user/search/"_s);
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first()[u"path"_s].toString(), u"/user/search/bru"_s);

        // A slow answer of an older query does not replace the newer hits.
        eraseField(journey, 3);
        journey.service().addFault(
            {{u"method"_s, u"GET"_s}, {u"path"_s, u"/user/search/a"_s}, {u"delayMs"_s, 3000}});
        journey.typeText(u"a"_s);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(journey, u"GET"_s, u"/user/search/a"_s).size(), 1, 10000);
        journey.typeText(u"n"_s);
        QVERIFY(journey.find(u"userRow:ana"_s));
        QTest::qWait(3500);
        QVERIFY(journey.find(u"userRow:ana"_s));
        QVERIFY(!journey.find(u"userRow:carla"_s, 0));
        QVERIFY(!journey.find(u"userRow:bruno"_s, 0));
        journey.service().clearFaults();

        // Diego asks Bruno; the face turns "requested" when the server's event comes back.
        eraseField(journey, 2);
        journey.typeText(u"bru"_s);
        QVERIFY(journey.click(u"connectionIconAdd:bruno"_s));
        QVERIFY(journey.find(u"connectionIconRequested:bruno"_s));
        const QJsonArray asked = liveEvents(journey, u"user:request_connection"_s, diego);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(firstArgument(asked), bruno);
        journey.screenshot(u"requested"_s);

        // His request opens its dialog: a click outside sends nothing, "Cancel request" withdraws it.
        QVERIFY(journey.click(u"connectionIconRequested:bruno"_s));
        QVERIFY(journey.waitForText(text(u"CONNECTIONS.HAVE_A_REQUEST"_s, {{u"name"_s, u"Bruno Silva"_s}})));
        QPointer<QQuickItem> cancel = journey.find(u"dialogRequestedCancel"_s);
        QVERIFY(cancel);
        QVERIFY(journey.find(u"dialogRequestedDismiss"_s));
        journey.screenshot(u"requested-dialog"_s);
        clickAt(journey, QPoint(5, journey.window()->height() - 5));
        QVERIFY(closedAround(cancel));
        QCOMPARE(liveEvents(journey, u"user:cancel_connection"_s, diego).size(), 0);
        QVERIFY(journey.click(u"connectionIconRequested:bruno"_s));
        QVERIFY(clickSettled(journey, u"dialogRequestedCancel"_s));
        QVERIFY(closedAround(cancel));
        QTRY_COMPARE_WITH_TIMEOUT(liveEvents(journey, u"user:cancel_connection"_s, diego).size(), 1, 10000);
        QCOMPARE(firstArgument(liveEvents(journey, u"user:cancel_connection"_s, diego)), bruno);
        QVERIFY(journey.find(u"connectionIconAdd:bruno"_s));
        QVERIFY(journey.click(u"connectionIconAdd:bruno"_s));
        QVERIFY(journey.find(u"connectionIconRequested:bruno"_s));
        QCOMPARE(liveEvents(journey, u"user:request_connection"_s, diego).size(), 2);

        // Bruno accepts: the face becomes "messages", which opens the chat with him.
        QVERIFY(otherUserSends(journey, u"bruno"_s, u"user:accept_request"_s, diego));
        QVERIFY(journey.find(u"connectionIconMessages:bruno"_s));
        journey.screenshot(u"partners"_s);
        QVERIFY(journey.click(u"connectionIconMessages:bruno"_s));
        QTRY_COMPARE(journey.app().router().path(), u"/user-chat"_s);
        QCOMPARE(journey.app().router().extra().value<ChatUser>().username, u"bruno"_s);

        // Carla asks Diego: the bell counts it, the popup and the page show it, Accept answers it.
        journey.app().router().go(u"/search"_s);
        QVERIFY(otherUserSends(journey, u"carla"_s, u"user:request_connection"_s, diego));
        QQuickItem *badge = journey.find(u"bellBadge"_s);
        QVERIFY(badge);
        QTRY_COMPARE(badge->property("text").toString(), u"1"_s);
        QVERIFY(journey.click(u"notificationBell"_s));
        QVERIFY(journey.find(u"requestNotification:carla"_s));
        journey.screenshot(u"bell-popup"_s);
        QVERIFY(journey.click(u"notificationPopupAll"_s));
        QTRY_COMPARE(journey.app().router().path(), u"/notifications"_s);
        QVERIFY(journey.waitForText(
            text(u"NOTIFICATIONS.CONNECTION_REQUEST"_s, {{u"name"_s, u"Carla Méndez"_s}})));
        journey.screenshot(u"request-notification"_s);
        QVERIFY(journey.click(u"requestNotification:carla"_s));
        QVERIFY(journey.find(u"notificationAccept"_s));
        journey.screenshot(u"request-dialog"_s);
        QVERIFY(journey.click(u"notificationAccept"_s));
        QTRY_COMPARE_WITH_TIMEOUT(liveEvents(journey, u"user:accept_request"_s, diego).size(), 1, 10000);
        QCOMPARE(firstArgument(liveEvents(journey, u"user:accept_request"_s, diego)), carla);
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(u"requestNotification:carla"_s, 0), 10000);
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.EMPTY"_s)));
    }

    void notificationsOpenSwipeAndRefresh()
    {
        Journey journey(u"connections-notifications"_s);
        QVERIFY2(signInAs(journey, u"ana"_s), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        QString invitationId;
        QString matchId;
        const QString ana = StandInData::userId(journey.service().data(), u"ana"_s);
        const QJsonArray notifications =
            journey.service().call("GET", u"/__test/data"_s)[u"notifications"_s].toArray();
        QCOMPARE(notifications.size(), 3);
        invitationId = notifications.at(2)[u"_id"_s].toString();
        matchId = journey.service().data()[u"matches"_s].toArray().at(3)[u"_id"_s].toString();

        // The page marks the rows read only when they are already cached, as the bell shows them.
        QQuickItem *badge = journey.find(u"bellBadge"_s, 20000);
        QVERIFY(badge);
        QTRY_COMPARE_WITH_TIMEOUT(badge->property("text").toString(), u"2"_s, 20000);
        journey.app().router().push(u"/notifications"_s);
        QVERIFY(journey.waitForText(
            text(u"NOTIFICATIONS.CONNECTION_REQUEST"_s, {{u"name"_s, u"Diego Ramos"_s}})));
        QVERIFY(journey.find(u"invitationNotification:"_s + invitationId));
        journey.screenshot(u"notifications"_s);
        QTRY_COMPARE_WITH_TIMEOUT(liveEvents(journey, u"user:read_all_notifications"_s, ana).size(), 1,
                                  10000);

        // A system notice opens nothing and, having no sender, shows no handle; the invitation opens its
        // match.
        const QString systemTitle =
            text(u"NOTIFICATIONS.INVITATION_TO_MATCH"_s).trimmed() + u" Welcome to Quorvane!"_s;
        QVERIFY(itemShowing(journey, systemTitle));
        QVERIFY(!itemShowing(journey, u"@"_s));
        clickAt(journey, centreOf(itemShowing(journey, systemTitle)));
        QTest::qWait(300);
        QCOMPARE(journey.app().router().path(), u"/notifications"_s);
        QVERIFY(journey.click(u"invitationNotification:"_s + invitationId));
        QTRY_COMPARE(journey.app().router().path(), u"/match/"_s + matchId);
        journey.app().router().pop();
        QTRY_COMPARE(journey.app().router().path(), u"/notifications"_s);

        // Dismissing the request dialog outside it sends nothing.
        QVERIFY(journey.click(u"requestNotification:diego"_s));
        QVERIFY(journey.find(u"notificationReject"_s));
        clickAt(journey, QPoint(5, journey.window()->height() - 5));
        QTRY_VERIFY(!journey.find(u"notificationReject"_s, 0));
        QCOMPARE(liveEvents(journey, u"user:reject_connection"_s, ana).size(), 0);

        // A swipe from the end towards the start does nothing; from the start to the end deletes.
        QQuickItem *invitation = journey.find(u"invitationNotification:"_s + invitationId);
        QVERIFY(invitation);
        const QPoint right =
            invitation->mapToScene(QPointF(invitation->width() - 20, invitation->height() / 2)).toPoint();
        drag(journey, right, QPoint(-int(invitation->width()) + 60, 0));
        QTest::qWait(500);
        QCOMPARE(liveEvents(journey, u"notification:delete"_s, ana).size(), 0);
        QVERIFY(journey.find(u"invitationNotification:"_s + invitationId, 0));
        const QPoint left = invitation->mapToScene(QPointF(20, invitation->height() / 2)).toPoint();
        drag(journey, left, QPoint(int(invitation->width() * 0.7), 0));
        QTRY_COMPARE_WITH_TIMEOUT(liveEvents(journey, u"notification:delete"_s, ana).size(), 1, 10000);
        const QJsonObject deletion = liveEvents(journey, u"notification:delete"_s, ana).first().toObject();
        QCOMPARE(deletion[u"args"_s].toArray().first().toString(), invitationId);
        QVERIFY(deletion[u"ack"_s].toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(u"invitationNotification:"_s + invitationId, 0), 10000);
        journey.screenshot(u"after-swipe"_s);

        // A notice the service no longer holds: its deletion is refused, and the
        // card comes back with an error toast.
        const QString gone = u"notice-the-service-forgot"_s;
        journey.service().call(
            "POST", u"/__test/live/emit"_s,
            QJsonObject{{"event", "notification:standart_notification"},
                        {"user", ana},
                        {"args", QJsonArray{QJsonObject{{"_id", gone},
                                                        {"user", ana},
                                                        {"type", 2},
                                                        {"title", "Lost night"},
                                                        {"thumb", QJsonValue::Null},
                                                        {"sender", QJsonValue::Null},
                                                        {"path", matchId},
                                                        {"read", false},
                                                        {"date", QDateTime::currentDateTimeUtc().toString(
                                                                     Qt::ISODateWithMs)}}}}});
        QQuickItem *forgotten = journey.find(u"invitationNotification:"_s + gone, 10000);
        QVERIFY(forgotten);
        drag(journey, forgotten->mapToScene(QPointF(20, forgotten->height() / 2)).toPoint(),
             QPoint(int(forgotten->width() * 0.7), 0));
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.DELETE_FAILED"_s)));
        QCOMPARE(liveEvents(journey, u"notification:delete"_s, ana).size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(forgotten->isVisible() && forgotten->x() == 0 && forgotten->height() > 0,
                                 5000);
        journey.screenshot(u"refused-swipe"_s);

        // Pulling the list down past its top loads it again from the service.
        journey.service().clearRequests();
        QQuickItem *list = journey.find(u"notificationList"_s);
        QVERIFY(list);
        drag(journey, list->mapToScene(QPointF(list->width() / 2, 60)).toPoint(), QPoint(0, 260));
        QVERIFY(waitUntil(
            [&journey] { return !requestsTo(journey, u"GET"_s, u"/notifications"_s).isEmpty(); }, 10000));
        QVERIFY(journey.waitForText(
            text(u"NOTIFICATIONS.CONNECTION_REQUEST"_s, {{u"name"_s, u"Diego Ramos"_s}})));
    }

    void aRefusedNotificationsListKeepsItsError()
    {
        Journey journey(u"connections-notifications-refused"_s);
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.service().addFault(
            {{"method", "GET"},
             {"path", "/notifications"},
             {"status", 500},
             {"body", QJsonObject{{"message", "INTERNAL_ERROR"}, {"statusCode", 500}}}});
        QVERIFY2(journey.storeSession(u"ana"_s) && journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(
            waitUntil([&journey] { return journey.app().router().location() == u"/home-user"_s; }, 20000));

        journey.app().router().push(u"/notifications"_s);
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.ERROR_LOADING"_s), 30000));
        QVERIFY(!journey.waitForText(text(u"NOTIFICATIONS.EMPTY"_s), 1500));
        journey.screenshot(u"notifications-refused"_s);

        // Opened again once the list has failed (the home's and the page's loads
        // have had their answers by now): the page asks the service again and
        // still says so, never that there is nothing.
        journey.app().router().push(u"/search"_s);
        QTRY_COMPARE(journey.app().router().path(), u"/search"_s);
        const qsizetype asked = requestsTo(journey, u"GET"_s, u"/notifications"_s).size();
        journey.app().router().push(u"/notifications"_s);
        QVERIFY(waitUntil([&] { return requestsTo(journey, u"GET"_s, u"/notifications"_s).size() > asked; },
                          10000));
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.ERROR_LOADING"_s)));
        QVERIFY(!journey.waitForText(text(u"NOTIFICATIONS.EMPTY"_s), 1500));
        journey.screenshot(u"notifications-refused-again"_s);

        // Pulling the list down asks once more and ends in the same error.
        const qsizetype pulled = requestsTo(journey, u"GET"_s, u"/notifications"_s).size();
        QQuickItem *list = journey.find(u"notificationList"_s);
        QVERIFY(list);
        drag(journey, list->mapToScene(QPointF(list->width() / 2, 60)).toPoint(), QPoint(0, 260));
        QVERIFY(waitUntil([&] { return requestsTo(journey, u"GET"_s, u"/notifications"_s).size() > pulled; },
                          10000));
        QVERIFY(journey.waitForText(text(u"NOTIFICATIONS.ERROR_LOADING"_s)));
        QVERIFY(!journey.showsText(text(u"NOTIFICATIONS.EMPTY"_s)));
    }

    void reportAnotherUserFromTheirProfile()
    {
        Journey journey(u"connections-profile"_s);
        QVERIFY2(signInAs(journey, u"ana"_s), qPrintable(journey.errorText()));
        const QString ana = StandInData::userId(journey.service().data(), u"ana"_s);
        const QString diego = StandInData::userId(journey.service().data(), u"diego"_s);
        QTemporaryDir folder;
        const QString evidence = folder.filePath(u"evidence.png"_s);
        QVERIFY(QImage(QSize(8, 8), QImage::Format_RGB32).save(evidence));

        journey.app().router().push(u"/user/"_s + diego);
        QVERIFY(journey.waitForText(u"Diego Ramos"_s));
        QVERIFY(journey.waitForText(u"@diego"_s));
        QVERIFY(journey.find(u"connectionButtonPending"_s));
        journey.screenshot(u"profile"_s);

        // Diego's request waits on his profile: a click outside its dialog sends
        // nothing, Reject answers it, and the button stays as the page loaded it.
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        QVERIFY(journey.click(u"connectionButtonPending"_s));
        QVERIFY(journey.waitForText(
            text(u"CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT"_s, {{u"name"_s, u"diego"_s}})));
        QPointer<QQuickItem> reject = journey.find(u"dialogPendingReject"_s);
        QVERIFY(reject);
        QVERIFY(journey.find(u"dialogPendingAccept"_s));
        journey.screenshot(u"pending-dialog"_s);
        clickAt(journey, QPoint(5, journey.window()->height() - 5));
        QVERIFY(closedAround(reject));
        QVERIFY(journey.click(u"connectionButtonPending"_s));
        QVERIFY(clickSettled(journey, u"dialogPendingReject"_s));
        QTRY_COMPARE_WITH_TIMEOUT(liveEvents(journey, u"user:reject_connection"_s, ana).size(), 1, 10000);
        QCOMPARE(firstArgument(liveEvents(journey, u"user:reject_connection"_s, ana)), diego);
        QCOMPARE(liveEvents(journey, u"user:accept_request"_s, ana).size(), 0);
        QVERIFY(closedAround(reject));
        QVERIFY(journey.find(u"connectionButtonPending"_s));

        // Escape closes the report dialog before any field took the focus.
        QVERIFY(journey.click(u"reportUserButton"_s));
        QQuickItem *submit = journey.find(u"reportSubmit"_s);
        QVERIFY(submit);
        QVERIFY(waitUntil([submit] { return shownOpacity(submit) == 1; }));
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));

        // Three empty fields: three messages and nothing sent.
        journey.service().clearRequests();
        QVERIFY(journey.click(u"reportUserButton"_s));
        QVERIFY(journey.find(u"reportSubmit"_s));
        QVERIFY(journey.click(u"reportSubmit"_s));
        QTRY_COMPARE(journey.window()->findChild<QObject *>(u"typeCombo"_s) != nullptr, true);
        const auto required = [&journey] {
            int shown = 0;
            for (QQuickItem *item : journey.window()->findChildren<QQuickItem *>())
                shown += item->isVisible() &&
                                 item->property("text").toString() == text(u"FORM.VALIDATIONS.REQUIRED"_s)
                             ? 1
                             : 0;
            return shown;
        };
        QTRY_COMPARE(required(), 3);
        journey.screenshot(u"report-required"_s);
        QVERIFY(requestsTo(journey, u"POST"_s, u"/reports/create"_s).isEmpty());

        // 101 characters are too many; 100 pass.
        QVERIFY(journey.click(u"descriptionInput"_s));
        journey.typeText(QString(101, u'x'));
        QVERIFY(journey.waitForText(text(u"FORM.VALIDATIONS.MAX_LENGTH"_s, {{u"count"_s, u"100"_s}})));
        journey.press(Qt::Key_Backspace);
        QTRY_VERIFY(!journey.showsText(text(u"FORM.VALIDATIONS.MAX_LENGTH"_s, {{u"count"_s, u"100"_s}})));
        eraseField(journey, 100);
        journey.typeText(u"Spam links in every match chat"_s);

        fillTypeAndFile(journey, evidence);
        journey.screenshot(u"report-filled"_s);
        QVERIFY(journey.click(u"reportSubmit"_s));
        QVERIFY(journey.waitForText(text(u"REPORTS.CREATED"_s)));
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));
        journey.screenshot(u"report-created"_s);
        const QJsonArray reports = requestsTo(journey, u"POST"_s, u"/reports/create"_s);
        QCOMPARE(reports.size(), 1);
        const QJsonObject multipart = reports.first()[u"multipart"_s].toObject();
        QCOMPARE(multipart[u"fields"_s][u"type"_s].toString(), u"0"_s);
        QCOMPARE(multipart[u"fields"_s][u"to"_s].toString(), diego);
        QCOMPARE(multipart[u"fields"_s][u"description"_s].toString(), u"Spam links in every match chat"_s);
        QCOMPARE(multipart[u"files"_s].toArray().first()[u"field"_s].toString(), u"media"_s);
        QCOMPARE(multipart[u"files"_s].toArray().first()[u"filename"_s].toString(), u"evidence.png"_s);

        // A second report of the same user: the service refuses it with its code, shown translated.
        clickAt(journey, QPoint(5, 5));
        QTRY_VERIFY(!journey.showsText(text(u"REPORTS.CREATED"_s)));
        QVERIFY(journey.click(u"reportUserButton"_s));
        // The new dialog's fields fade in: a person types once the field is there.
        QVERIFY(clickSettled(journey, u"descriptionInput"_s));
        journey.typeText(u"Still spamming"_s);
        fillTypeAndFile(journey, evidence);
        // Enter in the description field sends the report.
        QVERIFY(journey.click(u"descriptionInput"_s));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.waitForText(text(u"ERRORS.SERVER.REPORT_EXISTS"_s)));
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));
        journey.screenshot(u"report-exists"_s);
        QCOMPARE(requestsTo(journey, u"POST"_s, u"/reports/create"_s).size(), 2);

        // The service never answers: the dialog stays with what she chose and
        // typed, says so, and sends the same report again on her next submit.
        clickAt(journey, QPoint(5, 5));
        QTRY_VERIFY(!journey.showsText(text(u"ERRORS.SERVER.REPORT_EXISTS"_s)));
        journey.service().addFault(
            QJsonObject{{"method", "POST"}, {"path", "/reports/create"}, {"silent", true}, {"times", 1}});
        QVERIFY(journey.click(u"reportUserButton"_s));
        QVERIFY(clickSettled(journey, u"descriptionInput"_s));
        journey.typeText(u"Spamming again"_s);
        fillTypeAndFile(journey, evidence);
        QVERIFY(journey.click(u"reportSubmit"_s));
        QVERIFY(journey.waitForText(text(u"REPORTS.NOT_SENT"_s), 30000));
        QVERIFY(journey.find(u"reportSubmit"_s, 0));
        QVERIFY(journey.showsText(u"evidence.png"_s));
        QVERIFY(journey.showsText(u"Spamming again"_s));
        QVERIFY(journey.showsText(text(u"REPORTS.SPAM"_s)));
        journey.screenshot(u"report-not-sent"_s);
        QVERIFY(journey.click(u"reportSubmit"_s));
        QVERIFY(journey.waitForText(text(u"ERRORS.SERVER.REPORT_EXISTS"_s)));
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));
        const QJsonArray sent = requestsTo(journey, u"POST"_s, u"/reports/create"_s);
        QCOMPARE(sent.size(), 4);
        const QJsonObject again = sent.last()[u"multipart"_s].toObject();
        QCOMPARE(again[u"fields"_s][u"description"_s].toString(), u"Spamming again"_s);
        QCOMPARE(again[u"files"_s].toArray().first()[u"filename"_s].toString(), u"evidence.png"_s);
    }

    // Ana is halfway through a report on Diego's profile when another page
    // comes over it, as a notification's click brings one: the dialog goes with
    // the profile, and Back brings it again with what she chose and typed. A
    // report she closes herself is gone.
    void aHalfFilledReportWaitsUnderACoveringPage()
    {
        Journey journey(u"connections-report-covered"_s);
        QVERIFY2(signInAs(journey, u"ana"_s), qPrintable(journey.errorText()));
        const QString diego = StandInData::userId(journey.service().data(), u"diego"_s);
        QTemporaryDir folder;
        const QString evidence = folder.filePath(u"evidence.png"_s);
        QVERIFY(QImage(QSize(8, 8), QImage::Format_RGB32).save(evidence));
        const QString description = u"Spam links in every chat"_s;

        journey.app().router().push(u"/user/"_s + diego);
        QVERIFY(journey.waitForText(u"Diego Ramos"_s));
        QVERIFY(journey.click(u"reportUserButton"_s));
        QVERIFY(clickSettled(journey, u"descriptionInput"_s));
        journey.typeText(description);
        fillTypeAndFile(journey, evidence);
        journey.screenshot(u"report-half-filled"_s);

        journey.app().router().push(u"/notifications"_s);
        QVERIFY(journey.find(u"notificationsPage"_s));
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));
        QVERIFY(!journey.showsText(description));
        journey.screenshot(u"report-covered"_s);

        QVERIFY(journey.click(u"topBarBack"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/user/"_s + diego);
        QVERIFY(journey.find(u"reportSubmit"_s));
        QCOMPARE(journey.find(u"descriptionInput"_s)->property("text").toString(), description);
        QVERIFY(journey.showsText(u"evidence.png"_s));
        QVERIFY(journey.showsText(text(u"REPORTS.SPAM"_s)));
        journey.screenshot(u"report-back"_s);
        journey.service().clearRequests();
        QVERIFY(clickSettled(journey, u"reportSubmit"_s));
        QVERIFY(journey.waitForText(text(u"REPORTS.CREATED"_s)));
        QTRY_VERIFY(!journey.find(u"reportSubmit"_s, 0));
        const QJsonArray reports = requestsTo(journey, u"POST"_s, u"/reports/create"_s);
        QCOMPARE(reports.size(), 1);
        const QJsonObject multipart = reports.first()[u"multipart"_s].toObject();
        QCOMPARE(multipart[u"fields"_s][u"type"_s].toString(), u"0"_s);
        QCOMPARE(multipart[u"fields"_s][u"to"_s].toString(), diego);
        QCOMPARE(multipart[u"fields"_s][u"description"_s].toString(), description);
        QCOMPARE(multipart[u"files"_s].toArray().first()[u"filename"_s].toString(), u"evidence.png"_s);

        // Closed by a click outside it, a report is gone: the next one starts empty.
        clickAt(journey, QPoint(5, 5));
        QTRY_VERIFY(!journey.showsText(text(u"REPORTS.CREATED"_s)));
        QVERIFY(journey.click(u"reportUserButton"_s));
        QVERIFY(clickSettled(journey, u"descriptionInput"_s));
        journey.typeText(u"Never mind"_s);
        QPointer<QQuickItem> submit = journey.find(u"reportSubmit"_s);
        clickAt(journey, QPoint(5, journey.window()->height() - 5));
        QVERIFY(closedAround(submit));
        QVERIFY(journey.click(u"reportUserButton"_s));
        QVERIFY(clickSettled(journey, u"descriptionInput"_s));
        QCOMPARE(journey.find(u"descriptionInput"_s)->property("text").toString(), QString());
        QVERIFY(!journey.showsText(u"evidence.png"_s));
        QCOMPARE(requestsTo(journey, u"POST"_s, u"/reports/create"_s).size(), 1);
    }

private:
    // Picks "Spam" in the drop-down and the evidence image in the file dialog.
    static void fillTypeAndFile(Journey &journey, const QString &evidence)
    {
        QVERIFY(journey.click(u"typeCombo"_s));
        QQuickItem *spam = nullptr;
        QTRY_VERIFY((spam = itemShowing(journey, text(u"REPORTS.SPAM"_s))) != nullptr);
        QVERIFY(Journey::waitForSettledPopups(journey.window()) && journey.waitForLayout());
        clickAt(journey, centreOf(spam));
        QVERIFY(journey.click(u"reportMediaPick"_s));
        QObject *chooser = journey.window()->findChild<QObject *>(u"reportMediaChooser"_s);
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->property("visible").toBool());
        // As a person does: the file's folder, the file, then the dialog's open button.
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(evidence).absolutePath()));
        QQuickItem *file = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((file = itemShowing(journey, u"evidence.png"_s)) != nullptr, 10000);
        QVERIFY(Journey::waitForSettledPopups(journey.window()) && journey.waitForLayout());
        clickAt(journey, centreOf(file));
        journey.screenshot(u"file-dialog"_s);
        QQuickItem *open = nullptr;
        QTRY_VERIFY((open = itemShowing(journey, text(u"UTILS.OPEN"_s))) != nullptr);
        clickAt(journey, centreOf(open));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QVERIFY(journey.waitForText(u"evidence.png"_s));
    }
    // The friends grid comes in as it fades in: while it is still faint it
    // sits lower than its place, and it rises without going back down.
    void theFriendsGridFadesInWhileMovingUp()
    {
        Journey journey(u"connections-friends-grid"_s);
        QVERIFY2(signInAs(journey, u"ana"_s), qPrintable(journey.errorText()));
        journey.app().router().push(u"/friendships"_s);
        struct Sample {
            qreal opacity;
            qreal rise;
        };
        QList<Sample> samples;
        QQuickItem *grid = nullptr;
        const bool settled = waitUntil(
            [&] {
                if (!grid) {
                    const QList<QQuickItem *> found =
                        Journey::itemsNamed(journey.window()->contentItem(), u"friendsGrid"_s);
                    grid = found.isEmpty() ? nullptr : found.first();
                }
                if (!grid || !grid->isVisible())
                    return false;
                samples << Sample{grid->opacity(), grid->property("rise").toReal()};
                return samples.last().opacity == 1 && samples.last().rise == 0;
            },
            20000);
        QVERIFY(settled);
        QVERIFY(journey.find(u"friendCard_bruno"_s));
        bool faintAndLow = false;
        for (qsizetype i = 0; i < samples.size(); ++i) {
            if (samples.at(i).opacity < 1 && samples.at(i).rise > 0)
                faintAndLow = true;
            if (i > 0)
                QVERIFY2(samples.at(i).rise <= samples.at(i - 1).rise, "the grid went back down");
        }
        QVERIFY2(faintAndLow, "the grid was never seen below its place while it faded in");
        journey.screenshot(u"friends-grid"_s);
    }
};

QUORVANE_JOURNEY_MAIN(TestConnectionsJourney)
#include "tst_journey_connections.moc"
