#include "cache/chat_message_repository.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "models/shown_text.h"
#include "peers/chat_peer_process.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "ui/chat/chat_message_text.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QUuid>

namespace {

// 90,000 characters of link words, a message that froze the window for 25 s
// each time its chat opened; the benchmark bench/long_message opens a chat
// with one of a million.
const QString longMessage = QStringLiteral("www.a.bc ").repeated(10000);
// A row is named after what the list holds of its message: the start.
const QString longRowName =
    QStringLiteral("message:") + longMessage.left(ChatMessageRepository::listedContentLength);
const QString longName =
    QStringLiteral("Bartholomew Maximiliano Alexander Fitzgerald-Wolfeschlegelsteinhausen "
                   "de la Santísima Trinidad Montgomery-Featherstonehaugh the Third");

bool launchAnaOnline(Journey &journey, const QString &ana)
{
    const auto anaSockets = [&] {
        int count = 0;
        for (const QJsonValue &socket :
             journey.service().call("GET", QStringLiteral("/__test/live/sockets")).toArray())
            count += socket.toObject().value("user").toString() == ana ? 1 : 0;
        return count;
    };
    return journey.launchSignedIn(QStringLiteral("ana")) &&
           waitUntil([&] { return anaSockets() == 1; }, 20000);
}

// Opens Bruno's chat from the chats page, the pointer off the side menu first
// and the menu folded back, so that the chat list no longer moves under it.
bool openBrunosChat(Journey &journey)
{
    if (!journey.click(QStringLiteral("menuChat")) || !journey.hover(QStringLiteral("chatsPageNoSelection")))
        return false;
    QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
    if (!menu || !waitUntil([menu] { return menu->width() == 80.0; }))
        return false;
    return journey.click(QStringLiteral("chatEntry_bruno")) &&
           journey.find(QStringLiteral("message:Joined. See you there."), 15000);
}

QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(item->boundingRect());
}

QQuickItem *childNamed(QQuickItem *within, const QString &name)
{
    QList<QQuickItem *> queue{within};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == name && item->isVisible())
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

// Whether the tool tip of that name has opened.
bool tipOpened(Journey &journey, const QString &name)
{
    QObject *tip = journey.window()->findChild<QObject *>(name);
    return tip && tip->property("opened").toBool();
}

// A text of a million characters that starts with `start`.
QString millionStartingWith(const QString &start)
{
    return start + QString(1000000 - start.size(), QLatin1Char('W'));
}

// Waits until the window shows `start`; empty when every text item that shows
// it holds at most what a one-line text of another person may show, else
// which ones hold more.
QString shownWithinTheBound(const Journey &journey, const QString &start)
{
    if (!waitUntil([&] { return !journey.textItemsShowing(start).isEmpty(); }, 15000))
        return QStringLiteral("not shown: ") + start;
    QStringList tooLong;
    for (const QQuickItem *item : journey.textItemsShowing(start)) {
        // The user name's "@", the page's own words or a "show more" link around it.
        const qsizetype length = item->property("text").toString().size();
        if (length > 2 * ShownText::lineLimit)
            tooLong << QStringLiteral("%1 \"%2\" (%3 characters)")
                           .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
                           .arg(length);
    }
    return tooLong.join(QStringLiteral(", "));
}

} // namespace

#define VERIFY_SHOWN_WITHIN_THE_BOUND(journey, start)                                                        \
    do {                                                                                                     \
        const QString problem = shownWithinTheBound(journey, start);                                         \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                    \
    } while (false)

// Long texts from other people: a message of 90,000 characters, long names,
// and names and match texts of a million characters.
class TestLongTextJourney : public QObject {
    Q_OBJECT

private slots:
    // Bruno sends a long message of link words while Ana's chat with him is
    // open: the bubble shows its start
    // inside the list, and "Show more" opens all of it.
    void aLongMessageArrivesWhileTheChatIsOpen()
    {
        Journey journey(QStringLiteral("long-message"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString brunoRoom = StandInData::friendshipId(data, ana, StandInData::userId(data, "bruno"));
        ChatPeerProcess peer;
        QVERIFY2(
            peer.start(journey.service().baseUrl(), QString::fromUtf8(journey.service().signIn("bruno"))),
            qPrintable(peer.errorText()));
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QVERIFY(openBrunosChat(journey));

        // How long the window stalls meanwhile is measured by bench/long_message.
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", brunoRoom},
                                    {"content", longMessage},
                                    {"type", 0}}});
        QVERIFY(journey.find(longRowName, 60000));
        journey.screenshot(QStringLiteral("long-message"));
        QQuickItem *row = journey.find(longRowName);
        QVERIFY(row);
        QQuickItem *bubble = childNamed(row, QStringLiteral("messageBubble"));
        QVERIFY(bubble);
        QQuickItem *list = journey.find(QStringLiteral("chatHistoryList"));
        QVERIFY(list);
        QVERIFY(sceneRectOf(list).contains(sceneRectOf(bubble)));
        QQuickItem *toggle = childNamed(row, QStringLiteral("messageToggle"));
        QVERIFY(toggle);
        QCOMPARE(toggle->property("text").toString(),
                 QStringLiteral("… ↓ ") +
                     TranslationProvider::instance().text(QStringLiteral("UTILS.SHOW_MORE")));

        QTest::mouseClick(journey.window(), Qt::LeftButton, {},
                          toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        QQuickItem *whole = journey.find(QStringLiteral("wholeMessageText"));
        QVERIFY(whole);
        // The list holds the start only: the whole text comes from the cache.
        QTRY_COMPARE_WITH_TIMEOUT(whole->property("model").toStringList(),
                                  ChatMessageText::pieces(longMessage), 5000);
        const QStringList pieces = whole->property("model").toStringList();
        QTRY_VERIFY_WITH_TIMEOUT(!journey.textItemsShowing(pieces.first()).isEmpty(), 5000);
        QVERIFY(sceneRectOf(whole).right() <= journey.window()->width());
        journey.screenshot(QStringLiteral("whole-message"));
        QVERIFY(whole->property("contentHeight").toReal() > whole->height());
        QVERIFY(journey.drag(QStringLiteral("wholeMessageText"), -300));
        QTRY_VERIFY_WITH_TIMEOUT(whole->property("contentY").toReal() > 0, 5000);
        journey.screenshot(QStringLiteral("whole-message-scrolled"));
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("wholeMessageText"), 0), 5000);

        // Copying it copies all of it, not the start the bubble holds.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(journey.window(), Qt::RightButton, {},
                          bubble->mapToScene(QPointF(bubble->width() / 2, 20)).toPoint());
        QQuickItem *copyButton = journey.find(QStringLiteral("copyButton"));
        QVERIFY(copyButton);
        QTest::mouseClick(
            journey.window(), Qt::LeftButton, {},
            copyButton->mapToScene(QPointF(copyButton->width() / 2, copyButton->height() / 2)).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), longMessage, 5000);
    }

    // Bruno's and Ana's own long names end in an ellipsis inside the chat's
    // header and the profile pages, and the tool tip shows them whole.
    void aLongNameEndsInAnEllipsisWithItsWholeNameInATip()
    {
        Journey journey(QStringLiteral("long-name"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        for (const char *user : {"ana", "bruno"})
            journey.service().call("PUT", QStringLiteral("/user/update"), QJsonObject{{"name", longName}},
                                   journey.service().signIn(user));
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        QVERIFY2(launchAnaOnline(journey, ana), qPrintable(journey.errorText()));
        QVERIFY(openBrunosChat(journey));
        const QRectF window(0, 0, journey.window()->width(), journey.window()->height());

        QQuickItem *header = journey.find(QStringLiteral("directChatHeaderName"));
        QVERIFY(header);
        QTRY_VERIFY(header->property("truncated").toBool());
        QVERIFY(sceneRectOf(journey.find(QStringLiteral("directChatHeader"))).contains(sceneRectOf(header)));
        QVERIFY(journey.hover(QStringLiteral("directChatHeaderName")));
        QTRY_VERIFY_WITH_TIMEOUT(tipOpened(journey, QStringLiteral("directChatHeaderNameTip")), 5000);
        journey.screenshot(QStringLiteral("chat-header"));

        QVERIFY(journey.click(QStringLiteral("directChatHeader")));
        QQuickItem *name = journey.find(QStringLiteral("profileName"));
        QVERIFY(name);
        QTRY_VERIFY(name->property("truncated").toBool());
        QCOMPARE(name->property("text").toString(), longName);
        QVERIFY(window.contains(sceneRectOf(name)));
        QVERIFY(journey.hover(QStringLiteral("profileName")));
        QTRY_VERIFY_WITH_TIMEOUT(tipOpened(journey, QStringLiteral("profileNameTip")), 5000);
        journey.screenshot(QStringLiteral("profile"));

        journey.app().router().go(QStringLiteral("/settings/edit-profile"));
        QQuickItem *own = journey.find(QStringLiteral("profileCardName"));
        QVERIFY(own);
        QTRY_VERIFY(own->property("truncated").toBool());
        QVERIFY(window.contains(sceneRectOf(own)));
        QVERIFY(journey.hover(QStringLiteral("profileCardName")));
        QTRY_VERIFY_WITH_TIMEOUT(tipOpened(journey, QStringLiteral("profileCardNameTip")), 5000);
        journey.screenshot(QStringLiteral("own-profile"));
    }
    // Bruno's name of a million characters, which froze every window that
    // laid it out for minutes: the chats page, his chat's header, his profile, the
    // friends grid and the user search show its start, and so does the
    // notifications page a notification title of a million characters.
    void aNameOfAMillionCharactersShowsItsStartOnEveryPage()
    {
        Journey journey(QStringLiteral("million-name"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString ana = StandInData::userId(journey.service().data(), "ana");
        const QString nameStart = QStringLiteral("Bruno WWWWWWWWWW");
        const QString titleStart = QStringLiteral("Alert WWWWWWWWWW");
        journey.service().call("PUT", QStringLiteral("/user/update"),
                               QJsonObject{{"name", millionStartingWith(QStringLiteral("Bruno "))}},
                               journey.service().signIn("bruno"));
        journey.service().call(
            "POST", QStringLiteral("/__test/notifications"),
            QJsonObject{
                {"notifications",
                 QJsonArray{QJsonObject{{"user", ana},
                                        {"title", millionStartingWith(QStringLiteral("Alert "))},
                                        {"date", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                        {"type", 0},
                                        {"read", false}}}}});
        QVERIFY2(journey.launchSignedInTo("ana", "/chat"), qPrintable(journey.errorText()));

        QVERIFY(journey.find(QStringLiteral("chatEntry_bruno"), 20000));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, nameStart);
        journey.screenshot(QStringLiteral("chat-list"));
        QVERIFY(openBrunosChat(journey));
        QVERIFY(journey.find(QStringLiteral("directChatHeaderName")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, nameStart);
        QVERIFY(journey.click(QStringLiteral("directChatHeader")));
        QQuickItem *name = journey.find(QStringLiteral("profileName"), 20000);
        QVERIFY(name);
        QTRY_VERIFY(name->property("text").toString().startsWith(nameStart));
        QVERIFY(name->property("text").toString().size() <= ShownText::lineLimit);
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, nameStart);
        journey.screenshot(QStringLiteral("profile"));

        journey.app().router().go(QStringLiteral("/friendships"));
        QVERIFY(journey.find(QStringLiteral("friendCard_bruno")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, nameStart);
        journey.app().router().go(QStringLiteral("/search"));
        QVERIFY(journey.click(QStringLiteral("search_inputInput")));
        journey.typeText(QStringLiteral("bru"));
        QVERIFY(journey.find(QStringLiteral("userRow:bruno")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, nameStart);
        journey.screenshot(QStringLiteral("search"));
        journey.app().router().go(QStringLiteral("/notifications"));
        QVERIFY(journey.find(QStringLiteral("notificationList")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, titleStart);
        journey.screenshot(QStringLiteral("notifications"));
    }

    // A match's title and description of a million characters show their
    // start on the match cards, the game's page, the room and its dialog.
    void aMatchsTextsOfAMillionCharactersShowTheirStart()
    {
        Journey journey(QStringLiteral("million-match"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString titleStart = QStringLiteral("Night WWWWWWWWWW");
        const QString descriptionStart = QStringLiteral("Bring WWWWWWWWWW");
        const QJsonObject game = journey.service().data().value("games").toArray().at(0).toObject();
        const QString match =
            journey.service()
                .call("POST", QStringLiteral("/match/create"),
                      QJsonObject{
                          {"title", millionStartingWith(QStringLiteral("Night "))},
                          {"description", millionStartingWith(QStringLiteral("Bring "))},
                          {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                          {"inviteds", QJsonArray()},
                          {"platform", 4},
                          {"duration", 60},
                          {"lanEnabled", false},
                          {"game", game.value("gameId").toInt()}},
                      journey.service().signIn("ana"))
                .toObject()
                .value("_id")
                .toString();
        QVERIFY(!match.isEmpty());
        journey.service().call("PATCH", QStringLiteral("/match/join/") + match, {},
                               journey.service().signIn("bruno"));
        QVERIFY2(journey.launchSignedInTo("ana", "/matches"), qPrintable(journey.errorText()));

        QVERIFY(journey.find(QStringLiteral("matchCard-") + match, 20000));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, titleStart);
        journey.screenshot(QStringLiteral("match-cards"));
        journey.app().router().go(QStringLiteral("/platform/4/") + game.value("_id").toString());
        QVERIFY(journey.find(QStringLiteral("gameMatch-") + match));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, titleStart);
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, descriptionStart);
        journey.app().router().go(QStringLiteral("/match/") + match);
        QVERIFY(journey.find(QStringLiteral("matchRoomHeader")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, titleStart);
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, descriptionStart);
        journey.screenshot(QStringLiteral("match-room"));
        QVERIFY(journey.click(QStringLiteral("matchInfoButton")));
        QVERIFY(journey.find(QStringLiteral("matchDialogDetails")));
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, titleStart);
        VERIFY_SHOWN_WITHIN_THE_BOUND(journey, descriptionStart);
        journey.screenshot(QStringLiteral("match-dialog"));
    }
};

QUORVANE_JOURNEY_MAIN(TestLongTextJourney)
#include "tst_journey_long_text.moc"
