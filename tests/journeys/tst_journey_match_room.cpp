#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/chat_peer_process.h"
#include "peers/notification_server.h"
#include "shell/router.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QSet>
#include <QUuid>

namespace {

QString textOf(const char *key) { return TranslationProvider::instance().text(QString::fromLatin1(key)); }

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

// A shown item with that name, list delegates and popups included.
QQuickItem *itemNamed(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : allItems(window)) {
        if (item->objectName() == name && shown(item))
            return item;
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

bool clickNamed(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = waitForItem(window, name);
    if (!item)
        return false;
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

QString idOf(const QJsonObject &data, const QString &username)
{
    for (const QJsonValue &user : data.value("users").toArray()) {
        if (user.toObject().value("username").toString() == username)
            return user.toObject().value("_id").toString();
    }
    return {};
}

QByteArray tokenOf(Journey &journey, const QString &username)
{
    const QJsonObject reply = journey.service()
                                  .call("POST", QStringLiteral("/auth/sign-in"),
                                        QJsonObject{{"username", username}, {"password", username + "-demo-pass"}})
                                  .toObject();
    return reply.value("token").toString().toUtf8();
}

// A new waiting match of ana's, two days ahead.
QString createMatch(Journey &journey, const QByteArray &ownerToken, const QString &title)
{
    const int game = journey.service().data().value("games").toArray().at(0).toObject().value("gameId").toInt();
    const QJsonObject match = journey.service()
                                  .call("POST", QStringLiteral("/match/create"),
                                        QJsonObject{{"title", title},
                                                    {"description", "Bring your best"},
                                                    {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                                                    {"inviteds", QJsonArray()},
                                                    {"platform", 4},
                                                    {"duration", 60},
                                                    {"lanEnabled", false},
                                                    {"game", game}},
                                        ownerToken)
                                  .toObject();
    return match.value("_id").toString();
}

QJsonObject lastRequestTo(Journey &journey, const QByteArray &method, const QString &path)
{
    QJsonObject found;
    for (const QJsonValue &request : journey.service().requests()) {
        const QJsonObject entry = request.toObject();
        if (entry.value("method").toString() == QLatin1String(method) && entry.value("path").toString() == path)
            found = entry;
    }
    return found;
}

int liveEvents(Journey &journey, const QString &name, const QString &user)
{
    int count = 0;
    for (const QJsonValue &entry : journey.liveLog()) {
        const QJsonObject object = entry.toObject();
        if (object.value("kind").toString() == "event" && object.value("name").toString() == name &&
            object.value("user").toString() == user)
            ++count;
    }
    return count;
}

QStringList liveCommandsOf(Journey &journey, const QString &user)
{
    QStringList names;
    for (const QJsonValue &entry : journey.liveLog()) {
        const QJsonObject object = entry.toObject();
        if (object.value("kind").toString() == "event" && object.value("user").toString() == user &&
            object.value("name").toString().startsWith("chat:") && object.value("name").toString() != "chat:message")
            names << object.value("name").toString();
    }
    return names;
}

bool launchInto(Journey &journey, const QString &username, const QString &location)
{
    if (!journey.storeSession(username) || !journey.launch())
        return false;
    QDeadlineTimer deadline(15000);
    while (journey.app().router().location() != QStringLiteral("/home-user") && !deadline.hasExpired())
        QTest::qWait(30);
    journey.app().router().push(location);
    return !deadline.hasExpired();
}

} // namespace

// The match room as its players use it: ana owns a new match, bruno (played by
// the test over the live channel and the stand-in's REST) chats with her, and
// other users join, are refused or are blocked.
class TestMatchRoomJourney : public QObject {
    Q_OBJECT

private slots:
    void theOwnerChatsManagesEditsAndCancels()
    {
        NotificationServer notifications;
        QVERIFY(notifications.start());
        Journey journey(QStringLiteral("match_room"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = idOf(data, "ana");
        const QString bruno = idOf(data, "bruno");
        const QString carla = idOf(data, "carla");
        const QByteArray brunoToken = tokenOf(journey, "bruno");
        const QString match = createMatch(journey, tokenOf(journey, "ana"), QStringLiteral("Friday night"));
        QVERIFY(!match.isEmpty());
        // Bruno and carla have joined before ana opens the room.
        journey.service().call("PATCH", "/match/join/" + match, {}, brunoToken);
        journey.service().call("PATCH", "/match/join/" + match, {}, tokenOf(journey, "carla"));
        QVERIFY2(launchInto(journey, "ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // The new room: header, sidebar, an empty chat.
        QVERIFY(waitForItem(window, "matchRoomHeader"));
        QVERIFY(waitForText(window, "Friday night"));
        QVERIFY(waitForItem(window, "matchSidebar"));
        QVERIFY(waitForText(window, "Bring your best"));
        QVERIFY(waitForText(window, textOf("CHAT.SAY_HI")));
        QTRY_VERIFY_WITH_TIMEOUT(liveCommandsOf(journey, ana).contains("chat:init_chat"), 10000);
        journey.screenshot("empty-room");

        // Sharing puts the invitation on the clipboard.
        QVERIFY(clickNamed(window, "matchShareButton"));
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().endsWith("/match/" + match), 5000);
        QVERIFY(QGuiApplication::clipboard()->text().contains('\n'));

        // Bruno writes to ana: the mention shows, no desktop notice.
        ChatPeerProcess peer;
        QVERIFY2(peer.start(journey.service().baseUrl(), QString::fromUtf8(brunoToken)), qPrintable(peer.errorText()));
        notifications.clearCalls();
        peer.emitEvent("chat:message", {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                    {"conversation", match},
                                                    {"content", "@ana hi"},
                                                    {"type", 2}}});
        QQuickItem *mention = waitForItem(window, "matchMessage:@ana hi");
        QVERIFY(mention);
        bool highlighted = false;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "messageText" && item->property("text").toString().contains("mention:ana"))
                highlighted = true;
        }
        QVERIFY(highlighted);
        QTest::qWait(1000);
        QCOMPARE(notifications.callsOf("Notify").size(), 0);
        journey.screenshot("mention");

        // Ana answers: it reaches bruno.
        QVERIFY(clickNamed(window, "chatInputField"));
        journey.typeText("Welcome bruno");
        journey.press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(liveEvents(journey, "chat:message", ana) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.received("chat:message").isEmpty(), 10000);
        QCOMPARE(peer.received("chat:message").last().at(0).toObject().value("content").toString(), "Welcome bruno");
        QVERIFY(waitForItem(window, "matchMessage:Welcome bruno"));
        journey.screenshot("answered");

        // Reopened from the stand-in's answer: the owner sees both players.
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(waitForItem(window, "matchDialogDetails"));
        QVERIFY(waitForItem(window, "matchOwnerCard"));
        QVERIFY(waitForText(window, "Ana Torres"));
        journey.screenshot("dialog-details");
        QVERIFY(clickNamed(window, "matchDialogTab_players"));
        QVERIFY(waitForItem(window, "joinedPlayer_bruno"));
        QVERIFY(waitForItem(window, "joinedPlayer_carla"));
        QVERIFY(!itemNamed(window, "joinedPlayer_ana"));
        journey.screenshot("players");

        // A refused block puts carla back and shows an error, not a success.
        journey.service().addFault(QJsonObject{{"method", "PATCH"}, {"path", "/match/block"}, {"status", 403},
                                               {"body", QJsonObject{{"message", "NOT_MATCH_OWNER"}, {"statusCode", 403}}},
                                               {"times", 1}});
        QQuickItem *carlaRow = waitForItem(window, "joinedPlayer_carla");
        QVERIFY(carlaRow);
        QQuickItem *carlaBlock = nullptr;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "blockButton" && shown(item) && carlaRow->isAncestorOf(item))
                carlaBlock = item;
        }
        QVERIFY(carlaBlock);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          carlaBlock->mapToScene(QPointF(carlaBlock->width() / 2, carlaBlock->height() / 2)).toPoint());
        QVERIFY(waitForText(window, textOf("MATCH.BLOCK_USER_QUESTION")));
        QVERIFY(clickNamed(window, "confirmAccept"));
        QTRY_VERIFY_WITH_TIMEOUT(!lastRequestTo(journey, "PATCH", "/match/block").isEmpty(), 10000);
        QVERIFY(waitForItem(window, "joinedPlayer_carla"));
        QVERIFY(!waitForText(window, textOf("MATCH.BLOCK_USER_SUCCESS"), 1500));
        journey.screenshot("block-refused");

        // Blocking bruno: confirmed, stored, then the success toast.
        QQuickItem *brunoRow = waitForItem(window, "joinedPlayer_bruno");
        QVERIFY(brunoRow);
        QQuickItem *brunoBlock = nullptr;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "blockButton" && shown(item) && brunoRow->isAncestorOf(item))
                brunoBlock = item;
        }
        QVERIFY(brunoBlock);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          brunoBlock->mapToScene(QPointF(brunoBlock->width() / 2, brunoBlock->height() / 2)).toPoint());
        QVERIFY(clickNamed(window, "confirmAccept"));
        QVERIFY(waitForItem(window, "blockedUser_bruno"));
        QVERIFY(waitForText(window, textOf("MATCH.BLOCK_USER_SUCCESS")));
        const QJsonObject block = lastRequestTo(journey, "PATCH", "/match/block");
        QCOMPARE(block.value("body").toObject().value("userId").toString(), bruno);
        QCOMPARE(block.value("body").toObject().value("matchId").toString(), match);
        journey.screenshot("blocked");

        // Editing: the PATCH carries the local choice as milliseconds and the
        // room shows the stored title.
        QVERIFY(clickNamed(window, "matchDialogTab_edit"));
        QVERIFY(waitForItem(window, "editTitleField"));
        // A dismissed picker leaves the date empty, which the form refuses.
        QVERIFY(clickNamed(window, "editDateField"));
        QVERIFY(waitForItem(window, "dateTimePicker"));
        QVERIFY(clickNamed(window, "pickerCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, "dateTimePicker"), 5000);
        QVERIFY(clickNamed(window, "editUpdateButton"));
        QVERIFY(waitForText(window, textOf("FORM.VALIDATIONS.INVALID_DATE")));
        journey.screenshot("invalid-date");
        QVERIFY(clickNamed(window, "editDateField"));
        QVERIFY(waitForItem(window, "dateTimePicker"));
        journey.screenshot("date-picker");
        QVERIFY(clickNamed(window, "pickerAccept"));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, "dateTimePicker"), 5000);
        QQuickItem *dateField = waitForItem(window, "editDateField");
        QVERIFY(dateField);
        const QDateTime chosen = QDateTime::fromString(dateField->property("text").toString(), "yyyy-MM-dd HH:mm");
        QVERIFY(chosen.isValid());
        QQuickItem *titleField = waitForItem(window, "editTitleField");
        QVERIFY(titleField);
        QQuickItem *titleInput = qvariant_cast<QQuickItem *>(titleField->property("input"));
        QVERIFY(titleInput);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          titleInput->mapToScene(QPointF(titleInput->width() / 2, titleInput->height() / 2)).toPoint());
        journey.press(Qt::Key_A, Qt::ControlModifier);
        journey.press(Qt::Key_Backspace);
        journey.typeText("Saturday night");
        journey.screenshot("edit-form");
        QVERIFY(clickNamed(window, "editUpdateButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!lastRequestTo(journey, "PATCH", "/match/update/" + match).isEmpty(), 10000);
        const QJsonObject edit = lastRequestTo(journey, "PATCH", "/match/update/" + match).value("body").toObject();
        QCOMPARE(edit.value("title").toString(), "Saturday night");
        QCOMPARE(qint64(edit.value("date").toDouble()), chosen.toMSecsSinceEpoch());
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_UPDATED")));
        QQuickItem *title = waitForItem(window, "matchRoomTitle");
        QVERIFY(title);
        QTRY_COMPARE_WITH_TIMEOUT(title->property("text").toString(), QStringLiteral("Saturday night"), 10000);
        journey.screenshot("edited");

        // Cancelling ends on the match list with the toast.
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(clickNamed(window, "matchDialogTab_edit"));
        QVERIFY(clickNamed(window, "cancelMatchButton"));
        QVERIFY(waitForText(window, textOf("MATCH.CANCELL_MATCH_QUESTION")));
        journey.screenshot("cancel-question");
        QVERIFY(clickNamed(window, "confirmAccept"));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/matches"), 10000);
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_CANCELLED")));
        QVERIFY(!lastRequestTo(journey, "DELETE", "/match/cancell/" + match).isEmpty());
        journey.screenshot("cancelled");

        // Leaving the room left the live channel's room in order.
        const QStringList commands = liveCommandsOf(journey, ana);
        const qsizetype left = commands.lastIndexOf("chat:disconnect_chat");
        QVERIFY(left >= 0);
        QCOMPARE(commands.mid(left, 2), (QStringList{"chat:disconnect_chat", "chat:leave_room"}));
        QCOMPARE(journey.app().router().location(), QStringLiteral("/matches"));
        Q_UNUSED(carla);
    }

    void aGuestJoinsAndABlockedUserCannot()
    {
        Journey journey(QStringLiteral("match_room_guest"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QByteArray anaToken = tokenOf(journey, "ana");
        const QString open = createMatch(journey, anaToken, QStringLiteral("Open doors"));
        const QString closed = createMatch(journey, anaToken, QStringLiteral("Closed doors"));
        journey.service().call("PATCH", "/match/block", QJsonObject{{"matchId", closed}, {"userId", idOf(data, "diego")}},
                               anaToken);
        QVERIFY2(launchInto(journey, "diego", "/match/" + open), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // Not a player: the read-only dialog and the join button.
        QVERIFY(waitForText(window, "Open doors"));
        QVERIFY(waitForItem(window, "matchJoinButton"));
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(waitForItem(window, "matchGuestView"));
        QVERIFY(waitForItem(window, "guestOwnerCard"));
        QVERIFY(waitForText(window, textOf("MATCH.NO_JOINED_USERS")));
        journey.screenshot("guest-view");
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!itemNamed(window, "matchGuestView"), 5000);
        journey.screenshot("join-button");

        QVERIFY(clickNamed(window, "matchJoinButton"));
        QVERIFY(waitForItem(window, "chatInputField"));
        QVERIFY(!itemNamed(window, "matchJoinButton"));
        QVERIFY(!lastRequestTo(journey, "PATCH", "/match/join/" + open).isEmpty());
        journey.screenshot("joined");

        // Blocked from the other match: joining fails with its text.
        journey.app().router().push("/match/" + closed);
        QVERIFY(waitForText(window, "Closed doors"));
        QVERIFY(clickNamed(window, "matchJoinButton"));
        QVERIFY(waitForText(window, textOf("MATCHES.ERRORS.JOIN_FAILED")));
        QVERIFY(!itemNamed(window, "matchJoinButton"));
        journey.screenshot("join-failed");
    }

    void aFinishedMatchHasEnded()
    {
        Journey journey(QStringLiteral("match_room_ended"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = createMatch(journey, tokenOf(journey, "ana"), QStringLiteral("Last week"));
        journey.service().call("POST", "/__test/match-status", QJsonObject{{"match", match}, {"status", 2}});
        QVERIFY2(launchInto(journey, "ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        QVERIFY(waitForText(window, "Last week"));
        QVERIFY(waitForItem(window, "matchEndedBar"));
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_ENDED")));
        QVERIFY(!itemNamed(window, "matchInfoButton"));
        QVERIFY(!itemNamed(window, "chatInputField"));
        QVERIFY(itemNamed(window, "matchShareButton"));
        journey.screenshot("ended");
    }
};

QUORVANE_JOURNEY_MAIN(TestMatchRoomJourney)
#include "tst_journey_match_room.moc"
