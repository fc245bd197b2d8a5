/*
 * Drives the whole client through its signed-in start and checks what stands on screen against
 * what the service was asked. The helpers at the top read the window, the service's request and
 * live logs, the translation files and the process's own memory map; the test functions combine
 * them. Each function builds its own Journey, calls prepare() first, then sets up faults,
 * sessions, notices or a relay, and launches only after that, because the client's first requests
 * already depend on them. From there it clicks through the pages, usually calling restAway() after
 * touching the side menu so that the widened menu does not disturb the next step.
 */
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/tcp_forwarder.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A missing item reads as -1, a width no check here expects, so a comparison or a wait on it fails
// instead of dereferencing null.
double numberOf(QQuickItem *item, const char *property)
{
    return item ? item->property(property).toDouble() : -1;
}

// Where the shown page stands in the window.
QRectF pageAreaOf(Journey &journey)
{
    // Scene coordinates start at the window's top left corner, so these edges compare directly
    // with the menu's width and the window's width, however deeply the item is nested.
    QQuickItem *area = journey.find(QStringLiteral("pageSlot"));
    return area ? QRectF(area->mapToScene(QPointF(0, 0)), area->size()) : QRectF();
}

double centreXOf(QQuickItem *item)
{
    // Maps the item's own midpoint instead of adding up x values, so the offsets of all its
    // parents are included. In the folded menu, 80 wide, a centred icon gives 40.
    return item ? item->mapToScene(QPointF(item->width() / 2, 0)).x() : -1;
}

// Counts the entries of the live log that match in kind, name and user alike; the same event sent
// for another user does not count.
int liveEventsOf(Journey &journey, const QString &name, const QString &userId)
{
    int count = 0;
    for (const QJsonValue &entry : journey.liveLog()) {
        count += entry[QStringLiteral("kind")].toString() == QStringLiteral("event") &&
                         entry[QStringLiteral("name")].toString() == name &&
                         entry[QStringLiteral("user")].toString() == userId
                     ? 1
                     : 0;
    }
    return count;
}

// Matches the path exactly and ignores the method. The entries keep the order of the service's
// log, so first() is the earliest request since the log was last cleared.
QList<QJsonObject> requestsTo(Journey &journey, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue &entry : journey.service().requests()) {
        if (entry[QStringLiteral("path")].toString() == path)
            found << entry.toObject();
    }
    return found;
}

// A user with a full first page of notices, so that the bell's page request
// has more to ask for: `count` unread system notices, older than the seeded ones.
bool seedNotices(Journey &journey, const QString &userId, int count)
{
    QJsonArray notices;
    // The notices are dated one minute apart from a point 30 days back, so no two share a date:
    // with a count of 20 the last one lies 19 minutes after the first.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
    for (int index = 0; index < count; ++index) {
        notices.append(QJsonObject{{"user", userId},
                                   {"title", QStringLiteral("Notice %1").arg(index)},
                                   {"date", start.addSecs(index * 60).toString(Qt::ISODate)}});
    }
    const QJsonValue answer = journey.service().call("POST", QStringLiteral("/__test/notifications"),
                                                     QJsonObject{{"notifications", notices}});
    // An answer without an "ids" array counts as zero ids, so a failed call returns false for any
    // count above zero.
    return answer[QStringLiteral("ids")].toArray().size() == count;
}

// Turns nested groups into dotted keys by recursion: {"A": {"B": "x"}} becomes "A.B" with the text
// "x". The prefix is empty only at the top level, which keeps a leading dot off the keys. A value
// that is neither an object nor a string is stored as an empty text.
void flatten(const QJsonObject &group, const QString &prefix, QHash<QString, QString> &into)
{
    for (auto entry = group.begin(); entry != group.end(); ++entry) {
        const QString key = prefix.isEmpty() ? entry.key() : prefix + u'.' + entry.key();
        if (entry->isObject())
            flatten(entry->toObject(), key, into);
        else
            into.insert(key, entry->toString());
    }
}

QHash<QString, QString> table(const QString &language)
{
    // TRANSLATION_TABLES has to be a string literal macro, since it is joined to the file name at
    // compile time. A file that cannot be opened or parsed yields an empty table rather than an
    // error, so callers must check for that.
    QFile file(QStringLiteral(TRANSLATION_TABLES "/%1.json").arg(language));
    QHash<QString, QString> texts;
    if (file.open(QIODevice::ReadOnly))
        flatten(QJsonDocument::fromJson(file.readAll()).object(), {}, texts);
    return texts;
}

// The English texts that no Spanish entry writes alike: one of them on screen
// is a text the language switch has missed.
QSet<QString> englishOnlyTexts()
{
    const QHash<QString, QString> english = table(QStringLiteral("en"));
    const QHash<QString, QString> spanish = table(QStringLiteral("es"));
    // Works on the texts and not on their keys: a word spelled the same in both languages is
    // dropped even if the Spanish one belongs to another key, because on screen the two could not
    // be told apart.
    QSet<QString> texts(english.cbegin(), english.cend());
    for (const QString &text : spanish)
        texts.remove(text);
    return texts;
}

// Compares whole texts, so a name or message that merely contains an English word is not reported.
QStringList englishShown(Journey &journey, const QSet<QString> &englishOnly)
{
    QStringList found;
    for (const QString &text : journey.shownTexts()) {
        if (englishOnly.contains(text))
            found.append(text);
    }
    return found;
}

// The libraries of the media devices (Qt Multimedia, its GStreamer backend,
// the PulseAudio connection) mapped into this process, where the client runs.
QStringList mediaLibrariesLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The failure is returned as if it were a library name, so a check for an empty list fails
    // instead of passing on a file that was never read.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps could not be read")};
    QStringList found;
    // A library is usually mapped in several segments with a line for each, hence the test for
    // names already found. A line without a slash is kept whole, since lastIndexOf gives -1 and
    // mid(0) starts at its beginning; it then starts with an address and matches none of the
    // prefixes.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.mid(line.lastIndexOf('/') + 1));
        if ((name.startsWith(QStringLiteral("libQt6Multimedia")) ||
             name.startsWith(QStringLiteral("libgst")) || name.startsWith(QStringLiteral("libpulse"))) &&
            !found.contains(name))
            found.append(name);
    }
    return found;
}

// Moves the pointer to the middle of the page, away from the side menu, and
// waits for the menu to fold.
bool restAway(Journey &journey)
{
    QTest::mouseMove(journey.window(), QPoint(journey.window()->width() / 2, journey.window()->height() / 2));
    QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
    // Waits for exactly 80, the end of the folding, so that positions are not measured halfway
    // through. If the menu is missing, numberOf stays at -1 and the wait ends false after five
    // seconds.
    return waitUntil([menu] { return numberOf(menu, "width") == 80; }, 5000);
}

} // namespace

// The signed-in frame as Ana meets it after a start with her stored session:
// the side menu and the top bar around every page, the bell, the language menu.
class TestSignedInFrameJourney : public QObject {
    Q_OBJECT

private slots:
    void theFrameAppearsWithTheProfileAndKeepsThePageClear()
    {
        Journey journey(QStringLiteral("signed-in-frame"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // The profile comes late: until it has come the page stands bare.
        journey.service().addFault(QJsonObject{{"method", "GET"}, {"path", "/user/info"}, {"delayMs", 5000}});
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        // Once the request is in the log, its answer is still held back by the five-second delay.
        // The absence checks that follow have to run within that time, which is why they use a
        // wait of zero.
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(journey, QStringLiteral("/user/info")).isEmpty(), 10000);
        QVERIFY(!journey.find(QStringLiteral("sideMenuBox"), 0));
        QVERIFY(!journey.find(QStringLiteral("notificationBell"), 0));
        QCOMPARE(pageAreaOf(journey).left(), 0.0);
        journey.screenshot(QStringLiteral("before-the-profile"));

        // The limit has to exceed the five seconds by which the profile is delayed.
        QVERIFY(journey.find(QStringLiteral("sideMenuBox"), 20000));
        QVERIFY(journey.find(QStringLiteral("notificationBell")));
        QVERIFY(journey.find(QStringLiteral("menuAvatar")));
        QVERIFY(restAway(journey));
        journey.screenshot(QStringLiteral("frame"));
        // Every icon of the folded menu stands in its middle, the logout's too.
        for (const QString &icon : {QStringLiteral("menuHomeIcon"), QStringLiteral("menuChatIcon"),
                                    QStringLiteral("menuLogoutIcon")})
            QCOMPARE(centreXOf(journey.find(icon)), 40.0);

        // The folded menu never covers the page: the page area starts right of it,
        // with the padding of the path.
        const QList<QPair<QString, int>> entries{{QStringLiteral("menuMatches"), 16},
                                                 {QStringLiteral("menuChat"), 0},
                                                 {QStringLiteral("menuNew"), 0},
                                                 {QStringLiteral("menuSettings"), 16},
                                                 {QStringLiteral("menuHome"), 16}};
        // With padding 16 the page runs from 96 to the window's width less 16 and starts at 86
        // from the top; with padding 0 it runs from 80 to the window's full width and starts at
        // 70. menuHome comes last on purpose: the hover check after the loop expects its left edge
        // of 96.
        for (const auto &[entry, padding] : entries) {
            QVERIFY2(journey.click(entry), qPrintable(entry));
            QVERIFY(restAway(journey));
            // Only the left edge is retried, because the page changes some time after the click;
            // the other two edges are read once it is right. QRectF's right() is left plus width,
            // without the one-pixel offset of QRect.
            QTRY_COMPARE(pageAreaOf(journey).left(), 80.0 + padding);
            QCOMPARE(pageAreaOf(journey).top(), 70.0 + padding);
            QCOMPARE(pageAreaOf(journey).right(), journey.window()->width() - padding);
        }

        // Hovering widens the menu over the page, which stays where it is.
        QVERIFY(journey.hover(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 250.0);
        QVERIFY(journey.find(QStringLiteral("menuUserName")));
        QCOMPARE(pageAreaOf(journey).left(), 96.0);
        journey.screenshot(QStringLiteral("menu-widened"));
        QVERIFY(restAway(journey));
        QVERIFY(!journey.find(QStringLiteral("menuUserName"), 0));
    }

    // Ana's client ran before; it starts while the service accepts connections and
    // never answers, she goes through every main page, and the service comes back.
    void theListsLoadAgainWhenASilentServiceAnswersAgain()
    {
        Journey journey(QStringLiteral("silent-service"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // The client talks to the relay and the relay to the real port, so the service can fall
        // silent without being stopped. The relay's address has to be set before the launch.
        TcpForwarder relay(quint16(QUrl(journey.service().baseUrl()).port()));
        QVERIFY(relay.listen());
        journey.setServiceUrl(QStringLiteral("http://127.0.0.1:%1").arg(relay.port()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // The first journey stores only a session and so waits bare for its profile; here the
        // stored profile lets the frame appear although no request is answered.
        QVERIFY2(journey.storeProfile(QStringLiteral("ana")), qPrintable(journey.errorText()));
        // Silent before the launch, so that not even the first request of the start gets an
        // answer.
        relay.setSilent(true);
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));

        // The last known profile frames the pages at once.
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));
        QVERIFY(journey.find(QStringLiteral("homeSpinner")));
        QVERIFY(restAway(journey));
        journey.screenshot(QStringLiteral("silent-home"));
        // menuChat comes last because the next click, on addFriendsButton, is made from there.
        for (const QString &entry : {QStringLiteral("menuMatches"), QStringLiteral("menuNew"),
                                     QStringLiteral("menuSettings"), QStringLiteral("menuChat")}) {
            QVERIFY2(journey.click(entry), qPrintable(entry));
            QVERIFY(restAway(journey));
        }
        QVERIFY(journey.click(QStringLiteral("addFriendsButton")));
        QVERIFY(journey.find(QStringLiteral("friendshipsPage")));
        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.click(QStringLiteral("notificationPopupAll")));
        QVERIFY(journey.find(QStringLiteral("notificationsPage")));
        QVERIFY(journey.click(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(journey.app().router().location(), QStringLiteral("/settings/edit-profile"));
        QVERIFY(journey.click(QStringLiteral("menuChat")));
        QVERIFY(restAway(journey));
        // The lists end in their error states within the request limit.
        QVERIFY(journey.find(QStringLiteral("chatListError"), 30000));
        journey.screenshot(QStringLiteral("silent-chats"));

        // The service answers again: no click brings the lists back.
        journey.service().clearRequests();
        // The log was emptied just before, so whatever requestsTo() finds from here on was sent
        // after the silence began to lift, not during the tour of the pages.
        relay.setSilent(false);
        QVERIFY(journey.find(QStringLiteral("chatEntry_bruno"), 30000));
        QVERIFY(!journey.find(QStringLiteral("chatListError"), 0));
        journey.screenshot(QStringLiteral("back-chats"));
        // No page has been changed since the relay went back to work, so this request was made
        // without a visit prompting it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !requestsTo(journey, QStringLiteral("/match/player-games-platforms")).isEmpty(), 10000);
        QVERIFY(journey.click(QStringLiteral("menuHome")));
        QVERIFY(restAway(journey));
        QVERIFY(journey.find(QStringLiteral("carousel4"), 10000));
        QVERIFY(!journey.find(QStringLiteral("homeRetry"), 0));
        journey.screenshot(QStringLiteral("back-home"));
    }

    void theBellAsksForTheNextPageAndMarksTheNoticesRead()
    {
        Journey journey(QStringLiteral("signed-in-bell"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString ana = StandInData::userId(journey.service().data(), QStringLiteral("ana"));
        // Seeded before the launch, so that the notices already count when the client first fills
        // its badge.
        QVERIFY(seedNotices(journey, ana, 20));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QQuickItem *badge = journey.find(QStringLiteral("bellBadge"), 20000);
        QVERIFY(badge);
        // Twenty unread notices are more than the badge spells out, so it shows "9+" instead of
        // the number.
        QTRY_COMPARE_WITH_TIMEOUT(badge->property("text").toString(), QStringLiteral("9+"), 20000);
        QVERIFY(restAway(journey));

        // Drops the requests of the start, so that the count of exactly one below covers only what
        // opening the bell has sent.
        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.find(QStringLiteral("notificationPopupAll")));
        QTRY_COMPARE_WITH_TIMEOUT(liveEventsOf(journey, QStringLiteral("user:read_all_notifications"), ana),
                                  1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(journey, QStringLiteral("/notifications")).size(), 1, 10000);
        const QUrlQuery asked(
            requestsTo(journey, QStringLiteral("/notifications")).first().value("query").toString());
        // The "from" value is what tells a request for a further page from one for the first page.
        QVERIFY(!asked.queryItemValue(QStringLiteral("from")).isEmpty());
        journey.screenshot(QStringLiteral("bell-popup"));
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!journey.find(QStringLiteral("notificationPopupAll"), 0));
    }

    // A start to the home loads nothing of the media devices; opening the media
    // settings loads them and lists the devices.
    void theMediaDevicesLoadOnlyWhenTheMediaSettingsOpen()
    {
        Journey journey(QStringLiteral("signed-in-media-devices"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("menuAvatar"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeProgress"), 0), 20000);
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));
        // Has to come before the media settings open, as libraries tend to stay mapped once
        // loaded. For the same reason, no function run earlier in the same process may open them;
        // those above click menuSettings but never settingCard_media.
        QCOMPARE(mediaLibrariesLoaded(), QStringList());

        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QVERIFY(journey.find(QStringLiteral("microphoneSwitch"), 20000));
        // The ".so" in the searched name matters: a companion library such as
        // libQt6MultimediaQuick.so starts alike but does not satisfy it.
        QTRY_VERIFY2_WITH_TIMEOUT(
            mediaLibrariesLoaded().join(u' ').contains(QStringLiteral("libQt6Multimedia.so")),
            qPrintable(mediaLibrariesLoaded().join(u' ')), 20000);
    }

    void theLanguageMenuTurnsEveryTextIntoSpanish()
    {
        Journey journey(QStringLiteral("signed-in-languages"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("menuAvatar"), 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("homeProgress"), 0), 20000);
        const QSet<QString> englishOnly = englishOnlyTexts();
        // With an empty set every later check for leftover English would pass without looking at
        // anything.
        QVERIFY(!englishOnly.isEmpty());

        // English is chosen explicitly, so the journey does not depend on the language the client
        // starts in.
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEn")));
        // The menu is widened so that the texts it hides while folded are among those compared.
        QVERIFY(journey.hover(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 250.0);
        // The check below sees English where it stands.
        QVERIFY(!englishShown(journey, englishOnly).isEmpty());

        QVERIFY(restAway(journey));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEs")));
        QVERIFY(journey.hover(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 250.0);
        // Retried until the list is empty, since the texts may change over a moment after the
        // click.
        QTRY_COMPARE(englishShown(journey, englishOnly), QStringList());
        journey.screenshot(QStringLiteral("spanish-menu"));

        QVERIFY(restAway(journey));
        // The popup's texts can be compared only while it is open, so the bell gets a check of its
        // own after the menu's.
        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.find(QStringLiteral("notificationPopupAll")));
        QTRY_COMPARE(englishShown(journey, englishOnly), QStringList());
        journey.screenshot(QStringLiteral("spanish-bell"));
    }
};

// The .moc file is included after this because the Q_OBJECT class is defined in a .cpp file: its
// generated code needs the full class definition above it.
QUORVANE_JOURNEY_MAIN(TestSignedInFrameJourney)
#include "tst_journey_signed_in_frame.moc"
