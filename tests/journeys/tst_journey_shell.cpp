#include "cache/repository_manager.h"
#include "cache/sql/sql_statement.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/task_wait.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>

namespace {

// Counts entries in the service's running log, so it tells what has happened so far, not what is
// open now. After one stop and restart the log holds two "connect" entries while a single socket
// is open; connectedSockets() gives the latter. An entry without a "kind" reads as an empty string
// and is not counted.
int connectionsOf(const QJsonArray &liveLog, const QString &kind)
{
    int count = 0;
    for (const QJsonValue &entry : liveLog)
        count += entry.toObject().value(QStringLiteral("kind")).toString() == kind ? 1 : 0;
    return count;
}

// Runs against the client's own open database in this process. The table name is put into the text
// because an identifier cannot be a bound value, and the quotes keep a name such as match from
// being read as a keyword; pass only fixed names.
qint64 rowsOf(const QString &table)
{
    const SqlStatement statement{QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table), {}};
    return QTASK_VALUE(RepositoryManager::instance().database().connection()->select(statement))
        .scalar()
        .toLongLong();
}

// The tables that logout has to leave empty. The list is kept by hand: a table missing here is not
// covered by the logout test.
QStringList cacheTables()
{
    return {QStringLiteral("chat_message"), QStringLiteral("conversation"), QStringLiteral("friendship"),
            QStringLiteral("game"),         QStringLiteral("match"),        QStringLiteral("user"),
            QStringLiteral("notification")};
}

// Asks the service for the sockets open at this moment, one array element per socket. Each call is
// a fresh request, so it can be polled by the QTRY macros.
int connectedSockets(Journey &journey)
{
    return journey.service().call("GET", QStringLiteral("/__test/live/sockets")).toArray().size();
}

// Looks a key up in this process's translations, so the expected text follows the language of the
// client running here. It says nothing about a client started as a child process; englishText()
// serves that case.
QString textOf(const char *key)
{
    return TranslationProvider::instance().text(QString::fromLatin1(key));
}

// A player who has just signed up, on PC, with one match of their own (with an
// empty chat) and nothing else: no chat, friend or notice. Answers the match's id.
QString signUpNewPlayer(Journey &journey)
{
    // The sign-up comes first because its reply carries the token that the match request is sent
    // with.
    const QJsonObject reply = journey.service()
                                  .call("POST", QStringLiteral("/auth/sign-up"),
                                        QJsonObject{{"name", "Frida Nilsson"},
                                                    {"username", "frida"},
                                                    {"email", "frida@quorvane.test"},
                                                    {"password", "frida-demo-pass"},
                                                    {"platforms", QJsonArray{4}}})
                                  .toObject();
    const QByteArray token = reply.value(QStringLiteral("token")).toString().toUtf8();
    // The match request takes the game's numeric gameId, while page routes use its _id string;
    // firstGameId() reads the latter from the same first game.
    const int game =
        journey.service().data().value("games").toArray().at(0).toObject().value("gameId").toInt();
    // The date is reckoned from the current time, two days ahead, so the match still lies in the
    // future whenever the test runs.
    const QJsonObject match =
        journey.service()
            .call(
                "POST", QStringLiteral("/match/create"),
                QJsonObject{{"title", "Quiet night"},
                            {"description", "Nobody yet"},
                            {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                            {"inviteds", QJsonArray()},
                            {"platform", 4},
                            {"duration", 60},
                            {"lanEnabled", false},
                            {"game", game}},
                token)
            .toObject();
    // A reply that is no object, or has no _id, ends here as an empty string, so callers check for
    // that before going on.
    return match.value(QStringLiteral("_id")).toString();
}

QString firstGameId(Journey &journey)
{
    // Reads the same first entry as signUpNewPlayer(), so a route built from this id shows the
    // game that the new player's match belongs to.
    return journey.service().data().value("games").toArray().at(0).toObject().value("_id").toString();
}

// One list screen in one state: where to go, the item that says the state and its text.
struct ListState {
    // Compared with the router's path after the push, so it has to be written exactly as the
    // router reports it.
    QString path;
    // Object name of the item; it also ends the screenshot's name, as in "empty-chatListEmpty".
    QString item;
    // The exact text expected. Some screens use one item for both the empty and the failed state,
    // and then only this text tells them apart.
    QString text;
};

// Goes to each screen and waits for the item that states its list's state, with its text.
void visitEach(Journey &journey, const QList<ListState> &states, const QString &step)
{
    // A failed check returns from this function only, not from the test that called it. Both
    // callers therefore have the visit as their last statement; steps added after it would still
    // run after a failure.
    for (const ListState &state : states) {
        journey.app().router().push(state.path);
        QTRY_COMPARE(journey.app().router().path(), state.path);
        // The search screen has no result to report until something is typed, so the field gets
        // focus by a click and then a query that is meant to match no player.
        if (state.path == QStringLiteral("/search")) {
            QVERIFY(journey.click(QStringLiteral("search_inputInput")));
            journey.typeText(QStringLiteral("zzzz"));
        }
        // Waits up to 20 seconds, since the list's request has to be answered first. The null
        // check comes before the text is read because a missing item yields no object to ask.
        QQuickItem *item = journey.find(state.item, 20000);
        QVERIFY2(item, qPrintable(state.item));
        QCOMPARE(item->property("text").toString(), state.text);
        journey.screenshot(step + QStringLiteral("-") + state.item);
    }
}

// The bus name of the status-notifier item that the client with this process
// id shows in the tray, as the tray host lists it ("name" or "name/path").
QString trayItemOf(qint64 processId)
{
    // The watcher knows items by bus name only, so the match goes through the bus daemon, which
    // knows the process behind each name. With no watcher the property is empty and so is the
    // result; the caller polls until the client has registered.
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (const QString &item : watcher.property("RegisteredStatusNotifierItems").toStringList()) {
        // Keeps what stands before the first slash: ":1.42/StatusNotifierItem" gives ":1.42", and
        // a plain name stays whole.
        const QString service = item.section(u'/', 0, 0);
        // A name that has left the bus in the meantime gives an error reply, whose value is 0 and
        // matches no client.
        if (bus->servicePid(service).value() == processId)
            return service;
    }
    return {};
}

// Reads one node of a menu layout ("(ia{sv}av)") and its children: id and label.
void readMenuNode(const QDBusArgument &node, QList<QPair<int, QString>> &entries)
{
    // The reads must follow the signature in order: id, property map, then the array of children.
    // Each child is a variant wrapping another node, so it is unwrapped and read by recursion. A
    // misplaced begin or end call would put the following reads out of step.
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readMenuNode(qvariant_cast<QDBusArgument>(child.variant()), entries);
    }
    node.endArray();
    node.endStructure();
    // Added after the children, so a root 0 with entries 1 and 2 gives the order 1, 2, 0. A node
    // without a label, such as a separator, is listed with an empty text.
    entries.append({id, properties.value(QStringLiteral("label")).toString()});
}

// The id of the tray menu's entry with that label, as a tray host reads the menu; -1 when none.
int trayMenuEntry(const QString &item, const QString &label)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                       QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Asks for the layout from the root entry 0, to any depth (-1) and with all properties (empty
    // list), so labels in submenus are found too.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // A proper answer has two values, the layout's revision and the layout itself; the second is
    // parsed below. An error, for instance while the menu is not yet exported, counts as no entry,
    // so callers can poll.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    QList<QPair<int, QString>> entries;
    readMenuNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), entries);
    // The label must match exactly, and the first match wins if two entries share it.
    for (const auto &[id, text] : entries) {
        if (text == label)
            return id;
    }
    return -1;
}

// A click on a tray menu entry, as the tray host sends it.
bool clickTrayMenuEntry(const QString &item, int id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The argument types have to give the signature the method expects: the data is wrapped in
    // QDBusVariant so that it travels as a variant and not as a plain string, and the time is an
    // unsigned 0.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    // True means only that the call was answered. What the entry does has to be checked
    // separately, as the exit test does by waiting for the process to end.
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// Reads the label from the source tree's English file, since the client under test runs in another
// process that is set to English. A missing file, group or key gives an empty string, which the
// caller must rule out before it looks for the label.
QString englishText(const QString &group, const QString &key)
{
    QFile file(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/src/i18n/en.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(group).toObject().value(key).toString();
}

// The route and which of the named objects the main window holds as its
// first frame is drawn: caught on the window's last step before the scene
// goes to the renderer.
class FirstFrameWatch : public QObject {
public:
    // Has to be built after the application object and before launch(): it filters the events of
    // the whole application and would otherwise miss the window's Show event.
    explicit FirstFrameWatch(QStringList names)
        : m_names(std::move(names))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Turns true last in record(), so path() and present() are to be read only after this has been
    // seen true.
    bool drawn() const { return m_drawn; }
    QString path() const { return m_path; }
    QStringList present() const { return m_present; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of every object in the application pass here; the cast leaves null for those that
        // are not Quick windows. Only the first window shown is taken, so later ones cannot
        // replace the record.
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (window && event->type() == QEvent::Show && !m_window) {
            m_window = window;
            // The signal comes on the GUI thread before the scene is handed over for rendering, so
            // items can be looked up directly. It is emitted for each frame; the single-shot
            // connection keeps the record to the first.
            connect(window, &QQuickWindow::afterAnimating, this, &FirstFrameWatch::record,
                    Qt::SingleShotConnection);
        }
        // False lets the event go on to its receiver; the watch must not change how the window
        // shows.
        return false;
    }

private:
    void record()
    {
        m_path = ServiceLocator::instance().get<Router>().path();
        // Names are added in the order given to the constructor, so an expected list has to keep
        // that order to compare equal.
        for (const QString &name : std::as_const(m_names)) {
            if (m_window->findChild<QObject *>(name))
                m_present.append(name);
        }
        m_drawn = true;
    }

    QStringList m_names;
    // Also the mark that a window has been taken; it turns null if that window is destroyed.
    QPointer<QQuickWindow> m_window;
    QString m_path;
    QStringList m_present;
    bool m_drawn = false;
};

} // namespace

// Start-up, the route by the stored session, the window's close button, a
// second launch and logout, as a person meets them.
class TestShellJourney : public QObject {
    Q_OBJECT

private slots:
    void aFreshStartLandsOnTheGuestLandingPage()
    {
        // No session is stored, so the start has to choose the guest route, and at the end the
        // service must have logged no live connection at all.
        Journey journey(QStringLiteral("shell-guest"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        journey.screenshot(QStringLiteral("guest-landing"));
        QCOMPARE(connectionsOf(journey.liveLog(), QStringLiteral("connect")), 0);
    }

    void aStoredSessionLandsOnTheSignedInHomeAndConnectsTheChannel()
    {
        Journey journey(QStringLiteral("shell-signed-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // The side menu shows once the profile is in, the carousels once the platforms are.
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        // A timeout of 0 makes find() look once without waiting; the macro does the repeating
        // until the spinner is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeSpinner"), 0), 20000);
        journey.screenshot(QStringLiteral("signed-in-home"));
        // The comparison is with exactly 1, so a client that connected twice by then would fail.
        QTRY_COMPARE_WITH_TIMEOUT(connectionsOf(journey.liveLog(), QStringLiteral("connect")), 1, 20000);
    }

    // The start decides its route before the window shows: the first frame is
    // the page itself in its own frame, and the update dialogs come after it.
    void theFirstFrameIsTheFirstPage_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("present");
        // The expected list is complete: any other watched name found in the first frame fails the
        // row.
        QTest::newRow("guest") << false << "/welcome" << QStringList{QStringLiteral("homePage")};
        QTest::newRow("signed in") << true << "/home-user"
                                   << QStringList{QStringLiteral("shellPageArea"),
                                                  QStringLiteral("homeScroll")};
    }

    void theFirstFrameIsTheFirstPage()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(QStringList, present);
        Journey journey(QStringLiteral("shell-first-frame"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        if (signedIn)
            QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // Watches more names than either row expects. Finding placeholderPage or
        // updateDialogListener in the first frame would lengthen the list and fail the comparison.
        FirstFrameWatch firstFrame({QStringLiteral("homePage"), QStringLiteral("shellPageArea"),
                                    QStringLiteral("homeScroll"), QStringLiteral("placeholderPage"),
                                    QStringLiteral("updateDialogListener")});
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_VERIFY(firstFrame.drawn());
        QCOMPARE(firstFrame.path(), path);
        QCOMPARE(firstFrame.present(), present);
        // The listener was required to be absent from the first frame; here it must turn up
        // afterwards, which shows that it is loaded late and not left out.
        QTRY_VERIFY(journey.window()->findChild<QObject *>(QStringLiteral("updateDialogListener")));
    }

    // The press lands on a list's entry, which the page's own handlers see first.
    void theMouseBackButtonOverAListEntryGoesBack()
    {
        Journey journey(QStringLiteral("shell-back-button"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        const QList<QPair<QString, QString>> pages = {
            {QStringLiteral("/chat"), QStringLiteral("chatEntry_bruno")},
            {QStringLiteral("/notifications"), QStringLiteral("requestNotification:diego")},
            {QStringLiteral("/friendships"), QStringLiteral("friendCard_bruno")}};
        // Each round ends back on /home-user, which is the page the next push starts from; that is
        // why the expected route is the same for every page.
        for (const auto &[path, entryName] : pages) {
            journey.app().router().push(path);
            QTRY_COMPARE(journey.app().router().path(), path);
            QQuickItem *entry = journey.find(entryName, 20000);
            QVERIFY2(entry, qPrintable(entryName));
            // Mouse events take window coordinates, so the entry's middle is mapped from its own.
            // An entry of 300 by 60 is pressed at its own point (150, 30), wherever the list has
            // placed it.
            const QPoint centre =
                entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint();
            // The pointer is moved there first, so that the entry's hover handling sees it before
            // the press, as with a real mouse.
            QTest::mouseMove(journey.window(), centre);
            QTest::mouseClick(journey.window(), Qt::BackButton, {}, centre);
            QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().path(), QStringLiteral("/home-user"), 5000);
        }
    }

    void everyListOfANewPlayerShowsItsEmptyState()
    {
        Journey journey(QStringLiteral("shell-empty-lists"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // The account has to exist before launchSignedIn() can use it, and the match id is needed
        // for the match page's route.
        const QString match = signUpNewPlayer(journey);
        QVERIFY(!match.isEmpty());
        // Platform 4 is the one the player signed up with and the match was created for, so the
        // page, the match and the replaced reply below all concern the same platform and game.
        const QString gamePage = QStringLiteral("/platform/4/") + firstGameId(journey);
        // The player's own match and the game's public ones are left out of their lists.
        for (const QString &path : {QStringLiteral("/match/player-matches"),
                                    QStringLiteral("/match/by-platform-and-game/4/") + firstGameId(journey)})
            journey.service().addFault(
                QJsonObject{{"method", "GET"}, {"path", path}, {"status", 200}, {"body", QJsonArray()}});
        QVERIFY2(journey.launchSignedIn(QStringLiteral("frida")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        // The new match has no messages, so its chat page shows the invitation to write. The chat
        // list's text is compared as a literal, the others through their translation keys.
        visitEach(
            journey,
            {{QStringLiteral("/chat"), QStringLiteral("chatListEmpty"), QStringLiteral("No messages")},
             {QStringLiteral("/friendships"), QStringLiteral("friendsEmpty"), textOf("FRIENDS.EMPTY")},
             {QStringLiteral("/notifications"), QStringLiteral("notificationsEmpty"),
              textOf("NOTIFICATIONS.EMPTY")},
             {QStringLiteral("/matches"), QStringLiteral("matchesMessage"),
              textOf("MATCHES.ERRORS.NO_MATCHES")},
             {gamePage, QStringLiteral("gameMatchesMessage"), textOf("MATCHES.ERRORS.NO_MATCHES")},
             {QStringLiteral("/match/") + match, QStringLiteral("matchChatSayHi"), textOf("CHAT.SAY_HI")},
             {QStringLiteral("/search"), QStringLiteral("userSearchEmpty"), textOf("SEARCH.NO_USERS_FOUND")}},
            QStringLiteral("empty"));
    }

    void everyListShowsItsErrorWhenTheServiceRefusesIt()
    {
        Journey journey(QStringLiteral("shell-failed-lists"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = signUpNewPlayer(journey);
        QVERIFY(!match.isEmpty());
        const QString gamePage = QStringLiteral("/platform/4/") + firstGameId(journey);
        for (const QString &path : {QStringLiteral("/messages/users"), QStringLiteral("/friendship/all"),
                                    QStringLiteral("/notifications"), QStringLiteral("/match/player-matches"),
                                    QStringLiteral("/match/by-platform-and-game/4/") + firstGameId(journey),
                                    QStringLiteral("/messages/match")}) {
            // Set before launch, so that lists loaded during the start are refused as well and
            // cannot be shown from an earlier good reply.
            journey.service().addFault(
                QJsonObject{{"method", "GET"},
                            {"path", path},
                            {"status", 500},
                            {"body", QJsonObject{{"message", "NETWORK_ERROR"}, {"statusCode", 500}}}});
        }
        QVERIFY2(journey.launchSignedIn(QStringLiteral("frida")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        // Notifications, matches and the game page use the same items as in the empty state, so
        // only the text proves that the failure was reported and not taken for an empty list.
        visitEach(
            journey,
            {{QStringLiteral("/chat"), QStringLiteral("chatListError"), textOf("CHAT.ERRORS.LOADING_CHAT")},
             {QStringLiteral("/friendships"), QStringLiteral("friendsError"),
              textOf("FRIENDS.ERROR_LOADING")},
             {QStringLiteral("/notifications"), QStringLiteral("notificationsEmpty"),
              textOf("NOTIFICATIONS.ERROR_LOADING")},
             {QStringLiteral("/matches"), QStringLiteral("matchesMessage"),
              textOf("MATCHES.ERRORS.LOADING_ERROR")},
             {gamePage, QStringLiteral("gameMatchesMessage"), textOf("MATCHES.ERRORS.LOADING_ERROR")},
             {QStringLiteral("/match/") + match, QStringLiteral("matchChatError"),
              textOf("CHAT.ERRORS.LOADING_CHAT")}},
            QStringLiteral("failed"));
    }

    void closingTheWindowHidesItAndKeepsTheChannel()
    {
        Journey journey(QStringLiteral("shell-close"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);

        journey.window()->close();
        QVERIFY(!journey.window()->isVisible());
        // A fixed wait, because this checks that something does not happen: a QTRY comparison
        // would pass at once, as the count is already 1.
        QTest::qWait(500);
        QCOMPARE(connectedSockets(journey), 1);
        // The socket count alone would miss a drop followed by a quick reconnect; the log would
        // still hold the disconnect.
        QCOMPARE(connectionsOf(journey.liveLog(), QStringLiteral("disconnect")), 0);
    }

    void aSecondLaunchKnocksAndEndsWhileTheFirstWindowComesForward()
    {
        Journey journey(QStringLiteral("shell-second-launch"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        // Hidden first, so that the window being visible at the end can only follow from the
        // second launch.
        journey.window()->hide();

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        // The same configuration path as the running client's, so that the second process meets
        // the first one.
        second.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                     {QStringLiteral("--config=") + journey.configurationPath()});
        QVERIFY(second.waitForStarted());
        // Polling keeps this process's event loop running, which the first client needs to answer
        // the knock; a blocking waitForFinished() would hold it up.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(journey.window()->isVisible(), 5000);
    }

    // The client stops as at the end of its process and starts again in the same
    // process, with the same keyring, runtime folder and stand-in.
    void aSecondStartAfterAFullStopRunsAsTheFirst()
    {
        Journey journey(QStringLiteral("shell-second-start"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));

        journey.stop();
        // Waits for the old socket to go before starting again, so that the single socket counted
        // later belongs to the second run.
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 0, 10000);

        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/home-user"), 10000);
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeSpinner"), 0), 20000);
        journey.screenshot(QStringLiteral("second-start-home"));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        // The service's log spans both runs: one connect from each start makes 2, and a third
        // would mean an extra reconnect.
        QCOMPARE(connectionsOf(journey.liveLog(), QStringLiteral("connect")), 2);
    }

    // Needs a desktop tray: the "tray" test runs this under Xvfb (xcb) inside the
    // status-notifier watcher of tests/peers; elsewhere Qt shows no tray icon.
    void exitInTheTrayMenuEndsTheClient()
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("no desktop tray: run under xcb with a status-notifier watcher on the session bus");
        Journey journey(QStringLiteral("shell-exit"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // The client is not launched through Journey here, so the configuration file that the
        // child process reads has to be written explicitly.
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        const QString exitLabel = englishText(QStringLiteral("GENERAL"), QStringLiteral("SYSTEM_TRAY_EXIT"));
        QVERIFY(!exitLabel.isEmpty());

        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sets the child's language to English, so that its menu shows the label read from the
        // English file whatever the machine's own locale is.
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        client.setProcessEnvironment(environment);
        client.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                     {QStringLiteral("--config=") + journey.configurationPath()});
        QVERIFY(client.waitForStarted());
        QString item;
        // The assignment is evaluated anew at each poll, so item holds the name from the
        // successful try when the macro ends.
        QTRY_VERIFY_WITH_TIMEOUT(!(item = trayItemOf(client.processId())).isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        int exitEntry = -1;
        // The tray item can be registered before its menu answers, so the lookup is repeated until
        // it gives an id; -1 means not there yet.
        QTRY_VERIFY_WITH_TIMEOUT((exitEntry = trayMenuEntry(item, exitLabel)) >= 0, 10000);

        // The tray's exit ends the client and with it the live channel.
        QVERIFY(clickTrayMenuEntry(item, exitEntry));
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        // Together with the exit status this tells a regular end from a crash or an error exit.
        QCOMPARE(client.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 0, 10000);
    }

    void logoutEndsOnTheGuestPagesWithNothingStored()
    {
        Journey journey(QStringLiteral("shell-logout"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 1, 20000);
        // The home has loaded the profile and its first pages.
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeSpinner"), 0), 20000);
        // The channel's chat catch-up has written its messages.
        QTRY_VERIFY_WITH_TIMEOUT(rowsOf(QStringLiteral("chat_message")) > 0, 20000);

        // Read before logout, since logout is expected to remove it; the result is optional and is
        // checked before use.
        const auto userId = QTASK_VALUE(SecureStore().read(QStringLiteral("userId")));
        QVERIFY(userId);
        // Fetches the player's own profile so that the user table holds a row. Without one,
        // finding it empty after logout would prove nothing.
        QVERIFY_TASK(RepositoryManager::instance().user.getUserById(*userId));
        QVERIFY(rowsOf(QStringLiteral("user")) >= 1);

        // The task is waited for before the route changes, so the start route is decided after the
        // session has been cleared.
        QVERIFY_TASK(logoutApp());
        journey.app().router().go(QStringLiteral("/"));
        QTRY_COMPARE(journey.app().router().path(), QStringLiteral("/welcome"));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        journey.screenshot(QStringLiteral("after-logout"));
        // Compares with nullopt, so the entry has to be absent; a stored empty string would fail.
        QCOMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("token"))), std::nullopt);
        QCOMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("userId"))), std::nullopt);
        // The table's name is the failure message, so a leftover row shows where it was found.
        for (const QString &table : cacheTables())
            QVERIFY2(rowsOf(table) == 0, qPrintable(table));
        QTRY_COMPARE_WITH_TIMEOUT(connectedSockets(journey), 0, 10000);
    }
};

// The generated moc file is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QUORVANE_JOURNEY_MAIN(TestShellJourney)
#include "tst_journey_shell.moc"
