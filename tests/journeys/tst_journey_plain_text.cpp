#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/chat_peer_process.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace {

// Words of other users made to look like markup: drawn as rich text they turn
// bold and fetch a picture from the listener.
QString markup(quint16 port)
{
    return QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/x.png\">").arg(port);
}

// A loopback listener that counts the connections it is offered.
class PictureHost {
public:
    bool start()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->close();
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

bool drawnAsTyped(const QQuickItem *item)
{
    const QVariant format = item->property("textFormat");
    return format.isValid() ? format.toInt() == Qt::PlainText : item->inherits("QQuickTextInput");
}

// Waits until the window shows `words`; empty when every text item that shows
// them draws them as typed, else the items that take them as markup.
QString shownLiterally(const Journey &journey, const QString &words)
{
    if (!waitUntil([&] { return !journey.textItemsShowing(words).isEmpty(); }, 15000))
        return QStringLiteral("not shown: ") + words;
    QStringList markupItems;
    for (const QQuickItem *item : journey.textItemsShowing(words)) {
        if (!drawnAsTyped(item))
            markupItems << QStringLiteral("%1 \"%2\" (format %3)")
                               .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
                                    item->property("textFormat").toString());
    }
    return markupItems.join(QStringLiteral(", "));
}

// A chat message's text is rich text built from the escaped message (its web
// address turned into a link).
bool messageShowsEscaped(const Journey &journey, const QString &content)
{
    const QString beforeAddress = content.left(content.indexOf(QLatin1String("http://"))).toHtmlEscaped();
    return waitUntil(
        [&] {
            for (const QQuickItem *item : journey.textItemsShowing(beforeAddress)) {
                if (item->objectName() == QLatin1String("messageText"))
                    return true;
            }
            return false;
        },
        15000);
}

// No connection reached the listener, not even a moment later, when a screen shown just before
// would still be asking for its picture.
bool stayedUnasked(const PictureHost &host)
{
    return !waitUntil([&] { return host.connections() > 0; }, 1500) && host.connections() == 0;
}

} // namespace

#define VERIFY_SHOWN_AS_TYPED(journey, words)                                                                \
    do {                                                                                                     \
        const QString problem = shownLiterally(journey, words);                                              \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                    \
    } while (false)

// Names, match titles and descriptions and messages of other users that look
// like markup: every screen shows their characters as typed and fetches nothing.
class TestPlainTextJourney : public QObject {
    Q_OBJECT

private slots:
    void aFriendsNameAndMessageShowAsTyped()
    {
        PictureHost host;
        QVERIFY(host.start());
        Journey journey(QStringLiteral("plain-text-people"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString bruno = StandInData::userId(data, "bruno");
        const QString diego = StandInData::userId(data, "diego");
        const QString brunoName = QStringLiteral("Bruno ") + markup(host.port());
        const QString diegoUsername = QStringLiteral("diego") + markup(host.port());
        const QString message = QStringLiteral("Look ") + markup(host.port());
        journey.service().call("PUT", "/user/update", QJsonObject{{"name", brunoName}},
                               journey.service().signIn("bruno"));
        journey.service().call("PUT", "/user/update", QJsonObject{{"username", diegoUsername}},
                               journey.service().signIn("diego"));
        journey.service().call(
            "POST", "/__test/messages",
            QJsonObject{
                {"messages",
                 QJsonArray{QJsonObject{
                     {"conversation", StandInData::friendshipId(data, ana, bruno)},
                     {"creator", bruno},
                     {"content", message},
                     {"date", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs)}}}}});
        QVERIFY2(journey.launchSignedInTo("ana", "/chat"), qPrintable(journey.errorText()));

        // The chats list and the direct chat.
        QVERIFY(journey.find("chatEntry_bruno", 20000));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        VERIFY_SHOWN_AS_TYPED(journey, message);
        journey.screenshot("chats-list");
        QVERIFY(journey.click("chatEntry_bruno"));
        QVERIFY(journey.find("directChatHeaderName"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        QVERIFY(messageShowsEscaped(journey, message));
        journey.screenshot("direct-chat");

        // The friends grid and the search's list of users.
        journey.app().router().go("/friendships");
        QVERIFY(journey.find("friendCard_bruno"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        journey.screenshot("friends");
        journey.app().router().go("/search");
        QVERIFY(journey.click("search_inputInput"));
        journey.typeText("bru");
        QVERIFY(journey.find("userRow:bruno"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        journey.screenshot("search");

        // Bruno's profile and the title of the report about him.
        journey.app().router().go("/user/" + bruno);
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        QVERIFY(journey.click("reportUserButton"));
        QVERIFY(journey.find("reportSubmit"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        journey.screenshot("report");
        QTest::mouseClick(journey.window(), Qt::LeftButton, {}, QPoint(5, journey.window()->height() - 5));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find("reportSubmit", 0), 5000);

        // Diego's pending request: his profile and the title of its dialog.
        journey.app().router().go("/user/" + diego);
        VERIFY_SHOWN_AS_TYPED(journey, QStringLiteral("@") + diegoUsername);
        QVERIFY(journey.click("connectionButtonPending"));
        QVERIFY(journey.find("connectionDialogTitle"));
        VERIFY_SHOWN_AS_TYPED(journey, diegoUsername);
        journey.screenshot("request-dialog");

        QVERIFY(stayedUnasked(host));
    }

    void aMatchsTitleDescriptionAndChatShowAsTyped()
    {
        PictureHost host;
        QVERIFY(host.start());
        Journey journey(QStringLiteral("plain-text-match"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString title = QStringLiteral("Night ") + markup(host.port());
        const QString description = QStringLiteral("Bring ") + markup(host.port());
        const QString brunoName = QStringLiteral("Bruno ") + markup(host.port());
        const QString message = QStringLiteral("Hi ") + markup(host.port());
        const QJsonObject game = journey.service().data().value("games").toArray().at(0).toObject();
        const QString match =
            journey.service()
                .call("POST", "/match/create",
                      QJsonObject{
                          {"title", title},
                          {"description", description},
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
        const QByteArray brunoToken = journey.service().signIn("bruno");
        journey.service().call("PUT", "/user/update", QJsonObject{{"name", brunoName}}, brunoToken);
        journey.service().call("PATCH", "/match/join/" + match, {}, brunoToken);
        QVERIFY2(journey.launchSignedInTo("ana", "/matches"), qPrintable(journey.errorText()));

        // Ana's list of matches and the game's page.
        QVERIFY(journey.find("matchCard-" + match, 20000));
        VERIFY_SHOWN_AS_TYPED(journey, title);
        journey.screenshot("matches");
        journey.app().router().go("/platform/4/" + game.value("_id").toString());
        QVERIFY(journey.find("gameMatch-" + match));
        VERIFY_SHOWN_AS_TYPED(journey, title);
        VERIFY_SHOWN_AS_TYPED(journey, description);
        journey.screenshot("game-page");

        // The room: header, sidebar and bruno's message under his name.
        journey.app().router().go("/match/" + match);
        QVERIFY(journey.find("matchRoomHeader"));
        VERIFY_SHOWN_AS_TYPED(journey, title);
        VERIFY_SHOWN_AS_TYPED(journey, description);
        // Bruno writes once ana's client has joined the room's chat: the service
        // relays a message only to those in the room.
        const auto joined = [&journey] {
            for (const QJsonValue &entry : journey.liveLog()) {
                if (entry.toObject().value("kind").toString() == "event" &&
                    entry.toObject().value("name").toString() == "chat:init_chat")
                    return true;
            }
            return false;
        };
        QVERIFY(waitUntil(joined, 10000));
        ChatPeerProcess peer;
        QVERIFY2(peer.start(journey.service().baseUrl(), QString::fromUtf8(brunoToken)),
                 qPrintable(peer.errorText()));
        peer.emitEvent("chat:message",
                       {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {"conversation", match},
                                    {"content", message},
                                    {"type", 2}}});
        QVERIFY(journey.find("matchMessageAuthor"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        QVERIFY(messageShowsEscaped(journey, message));
        journey.screenshot("room");

        // The match's dialog: its details and its players.
        QVERIFY(journey.click("matchInfoButton"));
        QVERIFY(journey.find("matchDialogDetails"));
        VERIFY_SHOWN_AS_TYPED(journey, title);
        VERIFY_SHOWN_AS_TYPED(journey, description);
        journey.screenshot("dialog-details");
        QVERIFY(journey.click("matchDialogTab_players"));
        QVERIFY(journey.find("joinedPlayer_bruno"));
        VERIFY_SHOWN_AS_TYPED(journey, brunoName);
        journey.screenshot("dialog-players");

        QVERIFY(stayedUnasked(host));
    }
};

QUORVANE_JOURNEY_MAIN(TestPlainTextJourney)
#include "tst_journey_plain_text.moc"
