#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/chat_peer_process.h"
#include "peers/notification_server.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrlQuery>
#include <QUuid>

namespace {

// Looks the text up by its key, so the checks compare with the translation in use instead of with
// fixed words.
QString textOf(const char *key)
{
    return TranslationProvider::instance().text(QString::fromLatin1(key));
}

// Starts from both object children and the content item, then follows childItems(). The two trees
// differ in Qt Quick: a list delegate or popup item can be a visual child without being an object
// child found by findChildren, so either walk alone could miss items.
QList<QQuickItem *> allItems(QQuickWindow *window)
{
    QList<QQuickItem *> queue = window->findChildren<QQuickItem *>();
    queue.prepend(window->contentItem());
    // An item is often reached by both walks. Without this set it would be listed twice and its
    // subtree queued again.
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

// Opacity is not inherited as a value: a child inside a parent of opacity 0 still reports 1
// itself, so the whole chain of parents is walked. Being covered by another item, or lying outside
// the window, does not count as hidden here.
bool shown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return true;
}

// Whether an item with that name is on screen at all, faded out or not: a
// closing popup stays visible (and keeps taking clicks) until its fade ends.
bool present(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : allItems(window)) {
        bool visible = item->objectName() == name;
        for (const QQuickItem *at = item; visible && at; at = at->parentItem())
            visible = at->isVisible();
        if (visible)
            return true;
    }
    return false;
}

// Waits until the match dialog's box shows its blur of the page behind it.
bool dialogBlurShows(QQuickWindow *window)
{
    return waitUntil(
        [&] {
            // The items are listed anew on every poll, since the dialog's content may come into
            // being while the wait runs.
            for (QQuickItem *item : allItems(window)) {
                if (item->objectName() == "matchDialogBlur" && shown(item) &&
                    item->property("ready").toBool())
                    return true;
            }
            return false;
        },
        10000);
}

// A shown item with that name, list delegates and popups included.
QQuickItem *itemNamed(QQuickWindow *window, const QString &name)
{
    // Names need not be unique: the first match in allItems order wins. Where rows share a name,
    // as "blockButton" does, the caller has to pick by ancestor instead.
    for (QQuickItem *item : allItems(window)) {
        if (item->objectName() == name && shown(item))
            return item;
    }
    return nullptr;
}

// The waits run the event loop itself: the client's token reads wait for the
// keyring's answers, which a plain wait does not let through.
QQuickItem *waitForItem(QQuickWindow *window, const QString &name, int timeoutMs = 15000)
{
    QQuickItem *found = nullptr;
    // The lambda stores each poll's answer in found, so after a timeout it holds the null of the
    // last look and the caller can test the pointer.
    waitUntil([&] { return (found = itemNamed(window, name)) != nullptr; }, timeoutMs);
    return found;
}

// Compares the whole text, not a part of it, and skips items without a string "text" property. A
// message drawn with markup therefore does not match its plain words; those are found by object
// name.
bool showsText(QQuickWindow *window, const QString &text)
{
    for (QQuickItem *item : allItems(window)) {
        const QVariant shownText = item->property("text");
        if (shownText.typeId() == QMetaType::QString && shownText.toString() == text && shown(item))
            return true;
    }
    return false;
}

bool waitForText(QQuickWindow *window, const QString &text, int timeoutMs = 15000)
{
    return waitUntil([&] { return showsText(window, text); }, timeoutMs);
}

// The runs of a text field drawn in a colour of their own, with that colour.
QList<QPair<QString, QColor>> colouredRuns(QQuickItem *field)
{
    QList<QPair<QString, QColor>> runs;
    const auto *document = qvariant_cast<QQuickTextDocument *>(field->property("textDocument"));
    if (!document)
        return runs;
    // Reads the formats laid over each block's layout, where a syntax highlighter puts its
    // colours, not the character formats stored in the document. Ranges count from the start of
    // their block: in "hi @ana " a range with start 3 and length 4 gives "@ana".
    for (QTextBlock block = document->textDocument()->firstBlock(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                runs.append({block.text().mid(range.start, range.length), range.format.foreground().color()});
        }
    }
    return runs;
}

// True means that the click was sent, not that it had an effect, so callers wait for the result
// themselves. The position is worked out after the popups have settled, because an item inside a
// moving popup would have left a point taken earlier.
bool clickNamed(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = waitForItem(window, name);
    if (!item || !Journey::waitForSettledPopups(window))
        return false;
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

// Accepts the open confirmation and waits until it has faded out: until then
// it takes the next click.
bool answerYes(QQuickWindow *window)
{
    // The accept button is checked with present, not itemNamed: at opacity 0 it no longer counts
    // as shown but can still take the click meant for the page below.
    return clickNamed(window, "confirmAccept") &&
           waitUntil([window] { return !present(window, "confirmAccept"); }, 5000);
}

// Goes on to the end of the list without stopping at a match, so the latest entry wins. An empty
// object means that no such request was made, which callers use both to wait for one and to prove
// there was none. The path must match exactly; the query is kept in a field of its own.
QJsonObject lastRequestTo(Journey &journey, const QByteArray &method, const QString &path)
{
    QJsonObject found;
    for (const QJsonValue &request : journey.service().requests()) {
        const QJsonObject entry = request.toObject();
        if (entry.value("method").toString() == QLatin1String(method) &&
            entry.value("path").toString() == path)
            found = entry;
    }
    return found;
}

// The stand-in keeps a request's body as the text it received.
QJsonObject bodyOf(const QJsonObject &request)
{
    // A body that is not a JSON object gives an empty one, whose fields then read as empty strings
    // and fail the comparison.
    return QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
}

// Counts what the user's own client sent under that event name. Entries of another kind, such as
// "connect", are left out.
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

// How often the user's client has connected to the live channel.
int liveConnections(Journey &journey, const QString &user)
{
    int count = 0;
    for (const QJsonValue &entry : journey.liveLog()) {
        const QJsonObject object = entry.toObject();
        if (object.value("kind").toString() == "connect" && object.value("user").toString() == user)
            ++count;
    }
    return count;
}

// Lists the user's "chat:" events in log order, so last() is the newest. Messages are left out,
// which lets the tests check entering and leaving the room however much was said in between.
QStringList liveCommandsOf(Journey &journey, const QString &user)
{
    QStringList names;
    for (const QJsonValue &entry : journey.liveLog()) {
        const QJsonObject object = entry.toObject();
        if (object.value("kind").toString() == "event" && object.value("user").toString() == user &&
            object.value("name").toString().startsWith("chat:") &&
            object.value("name").toString() != "chat:message")
            names << object.value("name").toString();
    }
    return names;
}

} // namespace

// The match room as its players use it: ana owns a new match, bruno (played by
// the test over the live channel and the stand-in's REST) chats with her, and
// other users join, are refused or are blocked.
class TestMatchRoomJourney : public QObject {
    Q_OBJECT

private slots:
    // One long run in which each part starts from the state the one before left: bruno must still
    // be a player to be blocked, and the match is cancelled last because nothing can follow it.
    // Moving a part means checking what the later ones count on.
    void theOwnerChatsManagesEditsAndCancels()
    {
        // Declared before the journey, so it is destroyed after it and outlives the client whose
        // notices it records.
        NotificationServer notifications;
        QVERIFY(notifications.start());
        Journey journey(QStringLiteral("match_room"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString carla = StandInData::userId(data, "carla");
        // The same token serves twice: for bruno's join over REST and for his connection to the
        // live channel further down.
        const QByteArray brunoToken = journey.service().signIn("bruno");
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Friday night"));
        QVERIFY(!match.isEmpty());
        // Bruno and carla have joined before ana opens the room.
        journey.service().call("PATCH", "/match/join/" + match, {}, brunoToken);
        journey.service().call("PATCH", "/match/join/" + match, {}, journey.service().signIn("carla"));
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // The new room: header, sidebar, an empty chat.
        QVERIFY(waitForItem(window, "matchRoomHeader"));
        QVERIFY(waitForText(window, "Friday night"));
        QVERIFY(waitForItem(window, "matchSidebar"));
        QVERIFY(waitForText(window, "Bring your best"));
        QVERIFY(waitForText(window, textOf("CHAT.SAY_HI")));
        // The client has to be in the channel's room before bruno writes, or his message could go
        // out with nobody there to receive it.
        QVERIFY(waitUntil([&] { return liveCommandsOf(journey, ana).contains("chat:init_chat"); }, 10000));
        journey.screenshot("empty-room");

        // Sharing puts the invitation on the clipboard.
        QVERIFY(clickNamed(window, "matchShareButton"));
        QVERIFY(waitUntil([&] { return QGuiApplication::clipboard()->text().endsWith("/match/" + match); },
                          5000));
        // The line break shows that the invitation has words around the link and is not the bare
        // address.
        QVERIFY(QGuiApplication::clipboard()->text().contains('\n'));
        QVERIFY(waitForText(window, textOf("SHARE.COPIED")));
        // Copying a message has a toast of its own; sharing must not show that one.
        QVERIFY(!showsText(window, textOf("UTILS.MESSAGE_COPIED")));

        // Bruno writes to ana: the mention shows, no desktop notice.
        ChatPeerProcess peer;
        QVERIFY2(peer.start(journey.service().baseUrl(), QString::fromUtf8(brunoToken)),
                 qPrintable(peer.errorText()));
        // Empties the record once, before bruno's first message. It is not emptied again, so the
        // check after the reconnection covers everything from here on.
        notifications.clearCalls();
        // Each message gets a fresh id, so none can be taken for a repeat of an earlier one.
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", match},
                                    {"content", "@ana hi"},
                                    {"type", 2}}});
        QQuickItem *mention = waitForItem(window, "matchMessage:@ana hi");
        QVERIFY(mention);
        // The mention is drawn through a link in the message's markup, so the test looks for
        // "mention:ana" within the item's text; showsText, which compares whole texts, would not
        // find it.
        bool highlighted = false;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "messageText" &&
                item->property("text").toString().contains("mention:ana"))
                highlighted = true;
        }
        QVERIFY(highlighted);
        // A negative check has to wait: the full second must pass without a Notify call, since a
        // notice could come some time after the message is on screen.
        QVERIFY(!waitUntil([&] { return !notifications.callsOf("Notify").isEmpty(); }, 1000));
        journey.screenshot("mention");

        // Ana answers: it reaches bruno.
        QVERIFY(clickNamed(window, "chatInputField"));
        // The keys go to whatever has the focus, which the click on the field has just given it.
        journey.typeText("Welcome bruno");
        journey.press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return liveEvents(journey, "chat:message", ana) == 1; }, 10000));
        // This wait also guards the next line, which calls last() on the list and must not do so
        // while it is empty. The message is the first argument of the event.
        QVERIFY(waitUntil([&] { return !peer.received("chat:message").isEmpty(); }, 10000));
        QCOMPARE(peer.received("chat:message").last().at(0).toObject().value("content").toString(),
                 "Welcome bruno");
        QVERIFY(waitForItem(window, "matchMessage:Welcome bruno"));
        journey.screenshot("answered");

        // The connection drops and comes back by itself: the room stays, sends
        // nothing again and is still the channel's room (no desktop notice).
        const int connections = liveConnections(journey, ana);
        // Disconnects ana alone, so bruno's peer stays connected and can write straight after. Her
        // connections were counted just before: if the count was 1, the wait below needs 2, which
        // an old connection still in the log cannot satisfy.
        journey.service().call("POST", "/__test/live/disconnect",
                               QJsonObject{{"user", ana}, {"transport", true}});
        QVERIFY(waitUntil([&] { return liveConnections(journey, ana) > connections; }, 20000));
        QVERIFY(waitForText(window, "Friday night"));
        QVERIFY(waitForItem(window, "chatInputField"));
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", match},
                                    {"content", "Still here?"},
                                    {"type", 2}}});
        QVERIFY(waitForItem(window, "matchMessage:Still here?"));
        // The earlier message must still be there, so coming back online did not empty the chat.
        QVERIFY(waitForItem(window, "matchMessage:Welcome bruno"));
        QVERIFY(!waitUntil([&] { return !notifications.callsOf("Notify").isEmpty(); }, 1000));
        // Counted over the whole log: the one entry is from opening the room, so the reconnection
        // did not send the command a second time.
        QCOMPARE(liveCommandsOf(journey, ana).count("chat:init_chat"), 1);
        journey.screenshot("reconnected");

        // Reopened from the stand-in's answer: the owner sees both players.
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(waitForItem(window, "matchDialogDetails"));
        QVERIFY(waitForItem(window, "matchOwnerCard"));
        QVERIFY(waitForText(window, "Ana Torres"));
        QVERIFY(dialogBlurShows(window));
        journey.screenshot("dialog-details");
        QVERIFY(clickNamed(window, "matchDialogTab_players"));
        QVERIFY(waitForItem(window, "joinedPlayer_bruno"));
        QVERIFY(waitForItem(window, "joinedPlayer_carla"));
        // The owner is not listed among the joined players. An immediate look is enough, because
        // the two rows awaited above show that the list has been filled.
        QVERIFY(!itemNamed(window, "joinedPlayer_ana"));
        journey.screenshot("players");

        // A refused block puts carla back and shows an error, not a success.
        journey.service().addFault(
            QJsonObject{{"method", "PATCH"},
                        {"path", "/match/block"},
                        {"status", 403},
                        {"body", QJsonObject{{"message", "NOT_MATCH_OWNER"}, {"statusCode", 403}}},
                        {"times", 1}});
        QQuickItem *carlaRow = waitForItem(window, "joinedPlayer_carla");
        QVERIFY(carlaRow);
        // Every row has a button of the same name, so the right one is the one with carla's row
        // among its ancestors. clickNamed would take the first it finds and might block bruno.
        QQuickItem *carlaBlock = nullptr;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "blockButton" && shown(item) && carlaRow->isAncestorOf(item))
                carlaBlock = item;
        }
        QVERIFY(carlaBlock);
        QVERIFY(Journey::waitForSettledPopups(window));
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            carlaBlock->mapToScene(QPointF(carlaBlock->width() / 2, carlaBlock->height() / 2)).toPoint());
        QVERIFY(waitForText(window, textOf("MATCH.BLOCK_USER_QUESTION")));
        QVERIFY(answerYes(window));
        QVERIFY(waitUntil([&] { return !lastRequestTo(journey, "PATCH", "/match/block").isEmpty(); }, 10000));
        // Shows that the click landed in the intended row: the request names carla and not her
        // neighbour.
        QCOMPARE(bodyOf(lastRequestTo(journey, "PATCH", "/match/block")).value("userId").toString(), carla);
        QVERIFY(waitForItem(window, "joinedPlayer_carla"));
        // Waits a second and a half for a toast that must not come, instead of looking once and
        // missing a late one.
        QVERIFY(!waitForText(window, textOf("MATCH.BLOCK_USER_SUCCESS"), 1500));
        journey.screenshot("block-refused");

        // Blocking bruno: confirmed, stored, then the success toast.
        QQuickItem *brunoRow = waitForItem(window, "joinedPlayer_bruno");
        // The row is looked up afresh after the refused block, which changed the list and changed
        // it back; a pointer kept from before might no longer be the row on screen.
        QVERIFY(brunoRow);
        QQuickItem *brunoBlock = nullptr;
        for (QQuickItem *item : allItems(window)) {
            if (item->objectName() == "blockButton" && shown(item) && brunoRow->isAncestorOf(item))
                brunoBlock = item;
        }
        QVERIFY(brunoBlock);
        QVERIFY(Journey::waitForSettledPopups(window));
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            brunoBlock->mapToScene(QPointF(brunoBlock->width() / 2, brunoBlock->height() / 2)).toPoint());
        QVERIFY(answerYes(window));
        QVERIFY(waitForItem(window, "blockedUser_bruno"));
        QVERIFY(waitForText(window, textOf("MATCH.BLOCK_USER_SUCCESS")));
        // The list now holds two block requests: carla's refused one and bruno's. lastRequestTo
        // gives the later, so these comparisons are about bruno.
        const QJsonObject block = lastRequestTo(journey, "PATCH", "/match/block");
        QCOMPARE(bodyOf(block).value("userId").toString(), bruno);
        QCOMPARE(bodyOf(block).value("matchId").toString(), match);
        journey.screenshot("blocked");

        // Editing: the PATCH carries the local choice as milliseconds and the
        // room shows the stored title.
        QVERIFY(clickNamed(window, "matchDialogTab_edit"));
        QVERIFY(waitForItem(window, "editTitleField"));
        // Both fields are required, and their labels say so by leaving "(optional)" out.
        QCOMPARE(waitForItem(window, "editTitleField")->property("label").toString(),
                 textOf("MATCH.NAME_FIELD"));
        QCOMPARE(waitForItem(window, "editDateField")->property("hint").toString(),
                 textOf("MATCH.DATE_FIELD"));
        // A dismissed picker leaves the date empty, which the form refuses.
        QVERIFY(clickNamed(window, "editDateField"));
        QVERIFY(waitForItem(window, "pickerHeadline"));
        QVERIFY(clickNamed(window, "pickerCancel"));
        // Waits until the picker has gone entirely, not just faded, or it would take the click on
        // the update button.
        QVERIFY(waitUntil([&] { return !present(window, "pickerHeadline"); }, 5000));
        QVERIFY(clickNamed(window, "editUpdateButton"));
        QVERIFY(waitForText(window, textOf("FORM.VALIDATIONS.INVALID_DATE")));
        journey.screenshot("invalid-date");
        QVERIFY(clickNamed(window, "editDateField"));
        QVERIFY(waitForItem(window, "pickerHeadline"));
        journey.screenshot("date-picker");
        // Accepts what the picker offers without changing it. The test does not know that date
        // beforehand and reads it from the field below.
        QVERIFY(clickNamed(window, "pickerAccept"));
        QVERIFY(waitUntil([&] { return !present(window, "pickerHeadline"); }, 5000));
        QQuickItem *dateField = waitForItem(window, "editDateField");
        QVERIFY(dateField);
        // The field shows local time to the minute, and fromString reads it as local time too. At
        // one hour ahead of UTC, "2030-01-05 20:30" stands for 19:30 UTC, and the PATCH must carry
        // exactly that moment, with no seconds left over from the picker.
        const QDateTime chosen =
            QDateTime::fromString(dateField->property("text").toString(), "yyyy-MM-dd HH:mm");
        QVERIFY(chosen.isValid());
        QQuickItem *titleField = waitForItem(window, "editTitleField");
        QVERIFY(titleField);
        // The named item wraps the actual text input and hands it out as a property. Clicking the
        // middle of that input gives it the focus for the keys below.
        QQuickItem *titleInput = qvariant_cast<QQuickItem *>(titleField->property("input"));
        QVERIFY(titleInput);
        QTest::mouseClick(
            window, Qt::LeftButton, {},
            titleInput->mapToScene(QPointF(titleInput->width() / 2, titleInput->height() / 2)).toPoint());
        // Selects and deletes the old title first; otherwise the new one would be added to "Friday
        // night".
        journey.press(Qt::Key_A, Qt::ControlModifier);
        journey.press(Qt::Key_Backspace);
        journey.typeText("Saturday night");
        journey.screenshot("edit-form");
        QVERIFY(clickNamed(window, "editUpdateButton"));
        // Waits for the request before reading its body, which would be an empty object until
        // then.
        QVERIFY(waitUntil(
            [&] { return !lastRequestTo(journey, "PATCH", "/match/update/" + match).isEmpty(); }, 10000));
        const QJsonObject edit = bodyOf(lastRequestTo(journey, "PATCH", "/match/update/" + match));
        QCOMPARE(edit.value("title").toString(), "Saturday night");
        // JSON numbers are doubles. Milliseconds since 1970 are around 10 to the 12th, far below
        // the 2 to the 53rd up to which a double holds whole numbers exactly, so the comparison
        // can be strict.
        QCOMPARE(qint64(edit.value("date").toDouble()), chosen.toMSecsSinceEpoch());
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_UPDATED")));
        // Reads the header's own title item, because waitForText would accept the same words
        // anywhere, the edit field included.
        QQuickItem *title = waitForItem(window, "matchRoomTitle");
        QVERIFY(title);
        QVERIFY(waitUntil(
            [&] { return title->property("text").toString() == QStringLiteral("Saturday night"); }, 10000));
        journey.screenshot("edited");

        // Cancelling ends on the match list with the toast.
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(clickNamed(window, "matchDialogTab_edit"));
        QVERIFY(clickNamed(window, "cancelMatchButton"));
        QVERIFY(waitForText(window, textOf("MATCH.CANCELL_MATCH_QUESTION")));
        journey.screenshot("cancel-question");
        // Escape takes the question away with nothing asked; the dialog under it stays.
        QVERIFY(Journey::waitForSettledPopups(window));
        QTest::keyClick(window, Qt::Key_Escape);
        // The question's title going away while the cancel button stays present tells the two
        // popups apart: Escape closed the upper one and left the dialog.
        QVERIFY(waitUntil([&] { return !present(window, "confirmTitle"); }, 5000));
        QVERIFY(present(window, "cancelMatchButton"));
        // Has to come before the question is accepted below, after which a DELETE is expected.
        QVERIFY(lastRequestTo(journey, "DELETE", "/match/cancell/" + match).isEmpty());
        QVERIFY(Journey::waitForSettledPopups(window));
        QVERIFY(clickNamed(window, "cancelMatchButton"));
        QVERIFY(waitForText(window, textOf("MATCH.CANCELL_MATCH_QUESTION")));
        QVERIFY(answerYes(window));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/matches"); },
                          10000));
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_CANCELLED")));
        QVERIFY(!lastRequestTo(journey, "DELETE", "/match/cancell/" + match).isEmpty());
        journey.screenshot("cancelled");

        // Leaving the room told the service (the channel forgets its room by
        // itself: "chat:leave_room" stays in the client).
        QStringList commands;
        // The result of the wait is dropped on purpose of the checks after it: commands keeps the
        // last list polled, so a failing comparison prints the command that was really last.
        waitUntil([&] {
            commands = liveCommandsOf(journey, ana);
            return !commands.isEmpty() && commands.last() == "chat:disconnect_chat";
        });
        // Keeps last() from being called on an empty list.
        QVERIFY(!commands.isEmpty());
        QCOMPARE(commands.last(), QStringLiteral("chat:disconnect_chat"));
        // Compares the newest entry of each kind, so the room was left after it was last entered
        // and not entered again.
        QVERIFY(commands.lastIndexOf("chat:init_chat") < commands.lastIndexOf("chat:disconnect_chat"));
        QCOMPARE(journey.app().router().location(), QStringLiteral("/matches"));
    }

    // Diego is free to join one of ana's matches and blocked from the other, so a single run sees
    // the join button both succeed and fail.
    void aGuestJoinsAndABlockedUserCannot()
    {
        Journey journey(QStringLiteral("match_room_guest"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QByteArray anaToken = journey.service().signIn("ana");
        const QString open = journey.service().createWaitingMatch(anaToken, QStringLiteral("Open doors"));
        const QString closed = journey.service().createWaitingMatch(anaToken, QStringLiteral("Closed doors"));
        // Blocks diego before the client starts. He has never been a player of this match, so the
        // block alone is what turns his join away.
        journey.service().call(
            "PATCH", "/match/block",
            QJsonObject{{"matchId", closed}, {"userId", StandInData::userId(data, "diego")}}, anaToken);
        // Stored a minute in the past and before the launch, so the message can reach his screen
        // as history and not as a live event.
        journey.service().call(
            "POST", "/__test/messages",
            QJsonObject{
                {"messages",
                 QJsonArray{QJsonObject{
                     {"conversation", open},
                     {"creator", StandInData::userId(data, "ana")},
                     {"content", "Doors open at eight"},
                     {"date", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs)},
                     {"type", 2}}}}});
        QVERIFY2(journey.launchSignedInTo("diego", "/match/" + open), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // Not a player: the read-only dialog and the join button.
        QVERIFY(waitForText(window, "Open doors"));
        QVERIFY(waitForItem(window, "matchJoinButton"));
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(waitForItem(window, "matchGuestView"));
        QVERIFY(waitForItem(window, "guestOwnerCard"));
        // The match has just been created, so its owner is the one person in it, and she does not
        // count as a joined user.
        QVERIFY(waitForText(window, textOf("MATCH.NO_JOINED_USERS")));
        journey.screenshot("guest-view");
        QVERIFY(Journey::waitForSettledPopups(window));
        // A click near the window's top left corner falls outside the dialog's box and closes it,
        // unlike the Escape key used in the next test.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(waitUntil([&] { return !present(window, "matchGuestView"); }, 5000));
        journey.screenshot("join-button");

        QVERIFY(clickNamed(window, "matchJoinButton"));
        QVERIFY(waitForItem(window, "chatInputField"));
        QVERIFY(!itemNamed(window, "matchJoinButton"));
        QVERIFY(!lastRequestTo(journey, "PATCH", "/match/join/" + open).isEmpty());
        // The history, kept to players, comes in once the join is confirmed.
        QVERIFY(waitForItem(window, "matchMessage:Doors open at eight"));
        QVERIFY(!showsText(window, textOf("CHAT.ERRORS.LOADING_CHAT")));
        journey.screenshot("joined");

        // A mention chosen in the field is drawn in its colour there.
        QVERIFY(clickNamed(window, "chatInputField"));
        journey.typeText("hi @an");
        // Picking the suggestion replaces the unfinished "@an" with the whole name and a space, so
        // "hi @an" becomes "hi @ana ".
        QVERIFY(clickNamed(window, "mentionSuggestion_ana"));
        QQuickItem *field = waitForItem(window, "chatInputField");
        QVERIFY(field);
        QTRY_COMPARE(field->property("text").toString(), "hi @ana ");
        // Exactly one run is expected: the four characters of "@ana". Colouring "hi" or the space
        // after the name would fail here. Both comparisons retry, as the text and its colours may
        // follow the click a little later.
        QTRY_COMPARE(colouredRuns(field),
                     (QList<QPair<QString, QColor>>{{"@ana", QColor(0xFF, 0xD7, 0x40)}}));
        journey.screenshot("mention-typed");

        // Blocked from the other match: joining fails with its text.
        journey.app().router().push("/match/" + closed);
        // The second match opens in the running client, so its title is awaited before the join
        // button is looked for.
        QVERIFY(waitForText(window, "Closed doors"));
        QVERIFY(clickNamed(window, "matchJoinButton"));
        QVERIFY(waitForText(window, textOf("MATCHES.ERRORS.JOIN_FAILED")));
        // After the refusal the button must not be offered again, although he has not become a
        // player.
        QVERIFY(!itemNamed(window, "matchJoinButton"));
        journey.screenshot("join-failed");
    }

    // The first click after the dialog closed with Escape lands: it reaches
    // the join button as soon as the dialog has gone, and the one given while
    // it still fades out lands too.
    void theFirstClickAfterEscapeLands_data()
    {
        // The test below runs once for each row, with a client of its own each time.
        QTest::addColumn<bool>("waitForTheFade");
        QTest::newRow("once the dialog has gone") << true;
        QTest::newRow("while it fades out") << false;
    }

    void theFirstClickAfterEscapeLands()
    {
        QFETCH(bool, waitForTheFade);
        Journey journey(QStringLiteral("match_room_escape"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QByteArray anaToken = journey.service().signIn("ana");
        const QString open = journey.service().createWaitingMatch(anaToken, QStringLiteral("Open doors"));
        QVERIFY2(journey.launchSignedInTo("diego", "/match/" + open), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        QVERIFY(waitForText(window, "Open doors"));
        // Found while nothing covers it and kept for the click further down. clickNamed cannot be
        // used there: it waits for popups to settle, which would sit out the very fade the second
        // row is about.
        QQuickItem *join = waitForItem(window, "matchJoinButton");
        QVERIFY(join);
        QVERIFY(clickNamed(window, "matchInfoButton"));
        QVERIFY(waitForItem(window, "guestOwnerCard"));
        // Escape has to meet a dialog that is fully open. During the opening animation there would
        // be no full fade to click through.
        QVERIFY(Journey::waitForSettledPopups(window));
        QVERIFY(dialogBlurShows(window));
        journey.screenshot("info-dialog");

        QTest::keyClick(window, Qt::Key_Escape);
        // The second row also checks that the dialog is still present right after Escape. Had it
        // gone at once, the click would prove nothing about the fade and both rows would test the
        // same thing.
        if (waitForTheFade)
            QVERIFY(waitUntil([&] { return !present(window, "matchGuestView"); }, 5000));
        else
            QVERIFY(present(window, "matchGuestView"));
        QTest::mouseClick(window, Qt::LeftButton, {},
                          join->mapToScene(QPointF(join->width() / 2, join->height() / 2)).toPoint());
        // The request is the proof that the click reached the button and was not spent on closing
        // the dialog.
        QVERIFY(waitUntil([&] { return !lastRequestTo(journey, "PATCH", "/match/join/" + open).isEmpty(); },
                          10000));
        QVERIFY(waitForItem(window, "chatInputField"));
    }

    // Invited to carla's private match, ana opens it from her invitation: the
    // match and its join button, and in place of the chat, which the service
    // keeps to players, a note that it opens once she joins; joined, it loads.
    void anInvitedPersonSeesTheChatOpenOnceSheJoins()
    {
        Journey journey(QStringLiteral("match_room_invited"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QJsonObject invitedTo = data.value("matches").toArray().at(3).toObject();
        const QString match = invitedTo.value("_id").toString();
        // Ana's third notice is carla's invitation to it.
        const QJsonObject notice = journey.service().data().value("notifications").toArray().at(2).toObject();
        // Stops the test early if the data has shifted and the notice belongs to someone else. An
        // index past the end gives an empty object, which fails here as well.
        QCOMPARE(notice.value("user").toString(), StandInData::userId(data, "ana"));
        const QString invitation = notice.value("_id").toString();
        QVERIFY(!invitation.isEmpty());
        // Put into the history before ana joins, so seeing it afterwards means that the chat's
        // history was loaded for her.
        journey.service().call(
            "POST", "/__test/messages",
            QJsonObject{
                {"messages",
                 QJsonArray{QJsonObject{
                     {"conversation", match},
                     {"creator", StandInData::userId(data, "carla")},
                     {"content", "Raid starts at nine"},
                     {"date", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs)},
                     {"type", 2}}}}});
        QVERIFY2(journey.launchSignedInTo("ana", "/notifications"), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        QVERIFY(clickNamed(window, "invitationNotification:" + invitation));
        // The path is checked before the items, so a click on the notice that leads elsewhere
        // fails here with the wrong path shown.
        QTRY_COMPARE(journey.app().router().path(), "/match/" + match);
        QVERIFY(waitForItem(window, "matchRoomHeader"));
        QVERIFY(waitForItem(window, "matchJoinButton"));
        QVERIFY(waitForText(window, textOf("MATCH.CHAT_OPENS_ON_JOIN")));
        QVERIFY(!showsText(window, textOf("CHAT.ERRORS.LOADING_CHAT")));
        // The chat's first page: an ask without a cursor. A short first page is
        // followed at once by the ask for the page before it, which finds the end.
        const auto historyRequests = [&journey] {
            int count = 0;
            for (const QJsonValue &request : journey.service().requests()) {
                const QJsonObject entry = request.toObject();
                // The follow-up ask carries a cursor in its query and is left out, so the count is
                // the number of times the chat was loaded from its start.
                if (entry.value("method").toString() == "GET" &&
                    entry.value("path").toString().startsWith("/messages/match") &&
                    !QUrlQuery(entry.value("query").toString()).hasQueryItem("cursor"))
                    ++count;
            }
            return count;
        };
        // The chat must not even be asked for before she joins; a request that failed quietly
        // would otherwise look the same on screen.
        QCOMPARE(historyRequests(), 0);
        journey.screenshot("invited");

        QVERIFY(clickNamed(window, "matchJoinButton"));
        QVERIFY(waitForItem(window, "matchMessage:Raid starts at nine"));
        QVERIFY(waitForItem(window, "chatInputField"));
        QVERIFY(!showsText(window, textOf("MATCH.CHAT_OPENS_ON_JOIN")));
        QVERIFY(!showsText(window, textOf("CHAT.ERRORS.LOADING_CHAT")));
        // Joining loads the chat once. A count of 2 would mean that the page started its history
        // over.
        QCOMPARE(historyRequests(), 1);
        journey.screenshot("invited-joined");
    }

    // Even the owner gets the ended page: the bar takes the place of the chat field and the info
    // button goes, while sharing stays.
    void aFinishedMatchHasEnded()
    {
        Journey journey(QStringLiteral("match_room_ended"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Last week"));
        // Set before the launch, so the client meets the match already in this state and does not
        // see it change.
        journey.service().call("POST", "/__test/match-status", QJsonObject{{"match", match}, {"status", 2}});
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        QVERIFY(waitForText(window, "Last week"));
        QVERIFY(waitForItem(window, "matchEndedBar"));
        QVERIFY(waitForText(window, textOf("MATCH.MATCH_ENDED")));
        // These looks need no wait of their own, because the ended bar awaited above shows that
        // the page has settled into this state.
        QVERIFY(!itemNamed(window, "matchInfoButton"));
        QVERIFY(!itemNamed(window, "chatInputField"));
        QVERIFY(itemNamed(window, "matchShareButton"));
        journey.screenshot("ended");
    }

    // The players' names cannot be had from the service: the chat still takes
    // and sends her text, and the next "@" once the service answers lists them.
    void theMatchChatTakesTextWhileMentionsCannotLoad()
    {
        Journey journey(QStringLiteral("match_room_no_mentions"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Quiet names"));
        // Gives the match a second player, so there is a name for the mention list to show at the
        // end.
        journey.service().call("PATCH", "/match/join/" + match, {}, journey.service().signIn("elena"));
        // Carries no "times", unlike the fault for the refused block, and is lifted by clearFaults
        // further down. It is in place before the launch, so the first load of the names already
        // fails.
        journey.service().addFault(
            QJsonObject{{"method", "POST"}, {"path", "/user/info/multiple"}, {"status", 500}});
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        QVERIFY(waitForItem(window, "matchRoomHeader"));
        // Makes sure that the names were really asked for and refused before she types. Otherwise
        // the message might go out before the failure and the test would miss its case.
        QVERIFY(waitUntil([&] { return !lastRequestTo(journey, "POST", "/user/info/multiple").isEmpty(); }));
        QVERIFY(waitForItem(window, "chatInputField"));
        QVERIFY(clickNamed(window, "chatInputField"));
        journey.typeText("Hola a todos");
        journey.press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return liveEvents(journey, "chat:message", ana) == 1; }, 10000));
        QVERIFY(waitForItem(window, "matchMessage:Hola a todos"));
        journey.screenshot("sent-without-mentions");

        // The names are not loaded by lifting the fault: it takes the "@" typed below to make the
        // client ask again.
        journey.service().clearFaults();
        QVERIFY(clickNamed(window, "chatInputField"));
        journey.typeText("@");
        QVERIFY(waitForItem(window, "mentionSuggestion_elena"));
        journey.screenshot("mentions-back");
    }

    void aMatchThatCannotBeLoadedSaysSo_data()
    {
        // The two rows fail in different ways, by an answer that there is no such match and by no
        // answer at all, and so expect different texts.
        QTest::addColumn<bool>("exists");
        QTest::newRow("an old link to no match") << false;
        QTest::newRow("the service never answers") << true;
    }

    // The link names a match that no longer exists, or the service holds the
    // match's request unanswered: the page ends its wait with what failed, in
    // her language, and offers a retry and a way back.
    void aMatchThatCannotBeLoadedSaysSo()
    {
        QFETCH(bool, exists);
        Journey journey(exists ? QStringLiteral("match_room_unanswered")
                               : QStringLiteral("match_room_missing"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // Bruno's match has to exist for the silent row, so that the retry has something to load.
        // The other row uses an id for which no match was created.
        const QString match = exists ? journey.service().createWaitingMatch(journey.service().signIn("bruno"),
                                                                            QStringLiteral("Held back"))
                                     : QStringLiteral("000000000000000000000000");
        if (exists)
            journey.service().addFault(
                QJsonObject{{"method", "GET"}, {"path", "/match/info/" + match}, {"silent", true}});
        QVERIFY2(journey.launchSignedInTo("ana", "/match/" + match), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();
        const QString failure =
            textOf(exists ? "MATCHES.ERRORS.MATCH_LOADING" : "MATCHES.ERRORS.MATCH_NOT_FOUND");
        // Allows twice the usual 15 seconds: in the silent row no answer ever comes, so the text
        // appears only once the client itself gives up waiting.
        QVERIFY(waitForText(window, failure, 30000));
        // The error replaces the spinner and does not stand beside it, and both ways out are there
        // along with the text.
        QVERIFY(!itemNamed(window, "matchPageSpinner"));
        QVERIFY(itemNamed(window, "matchPageRetry"));
        QVERIFY(itemNamed(window, "matchPageBack"));
        journey.screenshot("failed");

        // Has to come before the retry, or the silent row would be held up again. The other row
        // has no fault to clear and fails a second time on its own.
        journey.service().clearFaults();
        QVERIFY(journey.click("matchPageRetry"));
        // The existing match now loads and its run ends here. The rest is for the missing match,
        // which no retry can bring back.
        if (exists) {
            QVERIFY(waitForText(window, "Held back"));
            QVERIFY(waitForItem(window, "matchRoomHeader"));
            QVERIFY(!itemNamed(window, "matchPageError"));
            journey.screenshot("loaded-on-retry");
            return;
        }
        QVERIFY(waitForText(window, failure, 30000));
        QVERIFY(journey.click("matchPageBack"));
        // The client was launched straight into the match, so there is no earlier page to return
        // to, and the back button leads to the home page.
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/home-user"); }));
        journey.screenshot("back");
    }
};

// Provides the program's entry point for the class. The include below it is needed because a class
// with Q_OBJECT is defined in a .cpp file: its generated meta-object code has to be compiled where
// the class is visible.
QUORVANE_JOURNEY_MAIN(TestMatchRoomJourney)
#include "tst_journey_match_room.moc"
