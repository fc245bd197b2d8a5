#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/matches/platform_game_matches_bloc.h"
#include "ui/components/alerts.h"
#include "ui/matches/tile_rules.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace {

QString gameIdOf(Journey &journey, const QString &name)
{
    for (const QJsonValue &game : journey.service().data().value(QStringLiteral("games")).toArray()) {
        if (game.toObject().value(QStringLiteral("name")).toString() == name)
            return game.toObject().value(QStringLiteral("_id")).toString();
    }
    return {};
}

// The requests to a path since the last clear, oldest first.
QList<QJsonObject> requestsTo(Journey &journey, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue &entry : journey.service().requests()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            found << entry.toObject();
    }
    return found;
}

int liveEventsNamed(Journey &journey, const QString &name)
{
    int count = 0;
    for (const QJsonValue &entry : journey.liveLog()) {
        const QJsonObject object = entry.toObject();
        count += object.value(QStringLiteral("kind")).toString() == QStringLiteral("event") &&
                         object.value(QStringLiteral("name")).toString() == name
                     ? 1
                     : 0;
    }
    return count;
}

double numberOf(QQuickItem *item, const char *property)
{
    return item ? item->property(property).toDouble() : -1;
}

// A view still moving or flicking: a press there stops it instead of tapping.
bool settling(QQuickItem *view)
{
    return !view || view->property("moving").toBool() || view->property("flicking").toBool();
}

// Turns the wheel over the view one notch at a time (downwards for a positive
// direction), letting it come to rest after each notch, until `done` holds.
// The wheel's effect depends on how fast the machine runs the view's flick, so
// the turns go on until the view shows what is asked for, and stop at its end.
bool scrollUntil(Journey &journey, const QString &viewName, int direction, const std::function<bool()> &done)
{
    const char *edge = direction > 0 ? "atYEnd" : "atYBeginning";
    for (int turn = 0; turn < 200 && !done(); ++turn) {
        QQuickItem *view = journey.find(viewName);
        if (!view || !waitUntil([view] { return !settling(view); }, 10000))
            return false;
        if (view->property(edge).toBool())
            break;
        journey.wheel(viewName, direction);
    }
    return waitUntil(done, 10000);
}

// Drags the view upwards as a person reading on does, letting it come to rest
// after each drag, until `done`: at the end of the view a drag pulls it past its
// end, which asks again for a page that a list still loading did not ask for.
bool scrollOnUntil(Journey &journey, const QString &viewName, const std::function<bool()> &done)
{
    for (int turn = 0; turn < 60 && !done(); ++turn) {
        QQuickItem *view = journey.find(viewName);
        if (!view || !waitUntil([view] { return !settling(view); }, 10000))
            return false;
        journey.drag(viewName, -200);
        waitUntil(done, 300);
    }
    return waitUntil(done, 10000);
}

// Presses on the resting view near its top and drags down in small moves until
// the view shows a full pull, then lets go: how far the hand must go depends on
// how the view follows it, so the drag goes on until the pull is armed.
bool pullDown(Journey &journey, const QString &viewName)
{
    QQuickItem *view = journey.find(viewName);
    if (!view || !waitUntil([view] { return !settling(view); }, 10000))
        return false;
    QQuickWindow *window = journey.window();
    QPoint at = view->mapToScene(QPointF(view->width() / 2, view->height() / 4)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    while (view->property("pull").toDouble() < 1 && at.y() < window->height() - 20) {
        at.ry() += 10;
        QTest::mouseMove(window, at, 16);
    }
    const bool armed = view->property("pull").toDouble() >= 1;
    QTest::mouseRelease(window, Qt::LeftButton, {}, at, 16);
    return armed;
}

// The card drawn last: the right-most of the lowest row.
QQuickItem *lastCard(QQuickItem *cards)
{
    QQuickItem *last = nullptr;
    for (QQuickItem *card : cards ? cards->childItems() : QList<QQuickItem *>()) {
        if (!card->objectName().startsWith(QStringLiteral("matchCard-")) || !card->isVisible())
            continue;
        if (!last || card->y() > last->y() || (card->y() == last->y() && card->x() > last->x()))
            last = card;
    }
    return last;
}

// The whole item lies inside the view's visible area.
bool inView(QQuickItem *item, QQuickItem *view)
{
    if (!item || !view)
        return false;
    const QRectF shown = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    return shown.top() >= -0.5 && shown.bottom() <= view->height() + 0.5;
}

// The first picture inside the item has been drawn from its loaded image.
bool pictureLoaded(QQuickItem *item)
{
    for (QQuickItem *child : item ? item->childItems() : QList<QQuickItem *>()) {
        if (child->inherits("QQuickImage"))
            return child->property("status").toInt() == 1;
    }
    return false;
}

// The avatar's square frame holds a round picture: its corner shows what lies
// just outside the frame, its centre the picture.
bool drawnRound(QQuickWindow *window, QQuickItem *avatar)
{
    const QImage shot = window->grabWindow();
    const QRectF frame = avatar->mapRectToScene(QRectF(0, 0, avatar->width(), avatar->height()));
    const qreal ratio = shot.width() / qreal(window->width());
    const auto at = [&shot, ratio](QPointF point) { return shot.pixelColor((point * ratio).toPoint()); };
    const QColor outside = at(frame.topLeft() - QPointF(3, 3));
    return at(frame.topLeft() + QPointF(3, 3)) == outside && at(frame.center()) != outside;
}

// A text of the client's current language: the screenshot runs start in Spanish too.
QString translated(const char *key)
{
    return TranslationProvider::instance().text(QString::fromLatin1(key));
}

// The item and everything it is drawn within are fully opaque: no transition
// is still fading it in.
bool fullyShown(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() < 1)
            return false;
    }
    return item != nullptr;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The home has shown its carousels and its bootstrap has ended: nothing on it
// is rebuilt or still moving under the pointer.
bool homeSettled(Journey &journey)
{
    return journey.find(QStringLiteral("platformCard1"), 20000) &&
           waitUntil([&journey] { return !journey.find(QStringLiteral("homeProgress"), 0); }, 20000) &&
           waitUntil([&journey] { return !settling(journey.find(QStringLiteral("carousel1"), 0)); }, 10000);
}

// From the settled home through the widened side menu to "My Matches", the
// pointer then resting off the menu, at the page's right edge.
bool openMatchesFromTheMenu(Journey &journey)
{
    if (!homeSettled(journey) || !journey.hover(QStringLiteral("menuMatches")) ||
        !waitUntil(
            [&journey] { return numberOf(journey.find(QStringLiteral("sideMenuBox")), "width") == 250.0; },
            5000) ||
        !journey.click(QStringLiteral("menuMatches")) ||
        !waitUntil([&journey] { return journey.app().router().location() == QStringLiteral("/matches"); },
                   5000))
        return false;
    QTest::mouseMove(journey.window(),
                     QPoint(journey.window()->width() - 20, journey.window()->height() / 2));
    return true;
}

QJsonObject fault(const QString &path, int status, bool silent = false)
{
    QJsonObject planned{{"method", "GET"},
                        {"path", path},
                        {"status", status},
                        {"body", QJsonObject{{"message", "BOOM"}, {"statusCode", status}}}};
    if (silent)
        planned.insert("silent", true);
    return planned;
}

} // namespace

// The signed-in home, the match list and the game page, as Elena (who plays on
// Xbox One, mobile and Xbox 360) meets them.
class TestMatchesJourney : public QObject {
    Q_OBJECT

private slots:
    void theHomeShowsTheShellAndOneCarouselPerPlatform()
    {
        Journey journey(QStringLiteral("home"));
        QVERIFY2(journey.launchWithPointerOnPage(QStringLiteral("elena")), qPrintable(journey.errorText()));

        // The shell shows once the profile has loaded.
        QQuickItem *avatar = journey.find(QStringLiteral("menuAvatar"));
        QVERIFY(avatar);
        QVERIFY(journey.find(QStringLiteral("notificationBell")));
        // The stand-in's avatar is a flat-coloured square; the menu shows it round.
        QVERIFY(waitUntil([avatar] { return pictureLoaded(avatar); }, 10000));
        QVERIFY(drawnRound(journey.window(), avatar));
        journey.screenshot(QStringLiteral("signed-in"));
        QVERIFY(homeSettled(journey));
        QVERIFY(journey.find(QStringLiteral("platformCard21")));
        QVERIFY(journey.find(QStringLiteral("platformCard14")));
        const QString minecraft = gameIdOf(journey, QStringLiteral("Minecraft"));
        const QString terraria = gameIdOf(journey, QStringLiteral("Terraria"));
        const QString portal = gameIdOf(journey, QStringLiteral("Portal"));
        QCOMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + minecraft)),
                 QStringLiteral("24 ") + translated("HOME.MATCHES"));
        QTRY_COMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + terraria)),
                     QStringLiteral("1 ") + translated("HOME.MATCH"));
        QCOMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + portal)),
                 translated("HOME.NO_MATCHES_FOR"));
        journey.screenshot(QStringLiteral("home"));

        QQuickItem *carousel = journey.find(QStringLiteral("carousel1"));
        QVERIFY(carousel);
        // Back at the start stays there: the forward press after it lands one
        // item on, where a carousel moved by the back press would not.
        QVERIFY(journey.click(QStringLiteral("carouselBack1")));
        QCOMPARE(numberOf(carousel, "contentX"), 0.0);
        const double itemExtent = TileRules::carouselItemExtent(numberOf(carousel, "width"));
        QVERIFY(journey.click(QStringLiteral("carouselForward1")));
        QTRY_COMPARE(numberOf(carousel, "contentX"), itemExtent);
        // A press slides the carousel one item on, up to the end; a press that
        // comes before the slide has got there goes on from the item it is going
        // to. A slide to the end of the first page goes on to the item's edge when
        // the next page moves the end away.
        const auto offset = [carousel] {
            return numberOf(carousel, "contentX") - numberOf(carousel, "originX");
        };
        const auto maxOffset = [carousel] {
            return numberOf(carousel, "contentWidth") - numberOf(carousel, "width");
        };
        double heading = itemExtent;
        const auto rest = [&] { return TileRules::carouselRest(heading, itemExtent, maxOffset()); };
        QString slid;
        const auto pressForward = [&] {
            heading = TileRules::carouselTarget(heading, itemExtent, true, maxOffset());
            if (!journey.click(QStringLiteral("carouselForward1"))) {
                slid = QStringLiteral("the forward arrow took no click");
                return false;
            }
            if (waitUntil([&] { return qAbs(offset() - rest()) < 1; }))
                return true;
            slid = QStringLiteral("contentX %1, not %2 (origin %3, width %4, content width %5)")
                       .arg(numberOf(carousel, "contentX"))
                       .arg(numberOf(carousel, "originX") + rest())
                       .arg(numberOf(carousel, "originX"))
                       .arg(numberOf(carousel, "width"))
                       .arg(numberOf(carousel, "contentWidth"));
            return false;
        };
        // The slide ends on the item it went to, not a pixel short.
        const auto restsThere = [&] {
            if (waitUntil([&] { return qAbs(offset() - rest()) < 0.01; }))
                return true;
            slid = QStringLiteral("resting at %1, not %2").arg(offset()).arg(rest());
            return false;
        };

        // Nine games came with the platform list; moving to their end asks for the
        // next page, which may arrive while the carousel slides.
        journey.service().clearRequests();
        for (int press = 0; press < 5; ++press)
            QVERIFY2(pressForward(), qPrintable(slid));
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(journey, QStringLiteral("/match/platform")).isEmpty(), 10000);
        const QUrlQuery asked(
            requestsTo(journey, QStringLiteral("/match/platform")).first().value("query").toString());
        QCOMPARE(asked.queryItemValue(QStringLiteral("platform")), QStringLiteral("1"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("skip")), QStringLiteral("1"));
        QTRY_COMPARE(numberOf(carousel, "count"), 12.0);
        QVERIFY2(restsThere(), qPrintable(slid));
        // At the end the forward arrow stays clamped.
        const double end = maxOffset();
        for (int press = 0; press < 6; ++press)
            QVERIFY2(pressForward(), qPrintable(slid));
        QVERIFY2(restsThere(), qPrintable(slid));
        QTRY_VERIFY(qAbs(offset() - end) < 1);
        journey.screenshot(QStringLiteral("carousel-end"));

        // A full pull of the home loads it again, starting with the profile.
        journey.service().clearRequests();
        QVERIFY(pullDown(journey, QStringLiteral("homeScroll")));
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(journey, QStringLiteral("/user/info")).isEmpty(), 10000);
        QVERIFY(homeSettled(journey));

        // Hovering the side menu widens it and shows the user's name.
        QVERIFY(journey.hover(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 250.0);
        QVERIFY(journey.waitForText(QStringLiteral("Elena Vidal")));
        journey.screenshot(QStringLiteral("side-menu-open"));
        QTest::mouseMove(journey.window(),
                         QPoint(journey.window()->width() - 10, journey.window()->height() - 10));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 80.0);

        // The bell's popup opens; Elena's notifications are all loaded and none is
        // unread, so the holder asks for no page and the channel drops the command
        // that marks them read instead of sending it.
        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("notificationBell")));
        QVERIFY(journey.find(QStringLiteral("notificationPopupAll")));
        QTest::qWait(500);
        QCOMPARE(liveEventsNamed(journey, QStringLiteral("user:read_all_notifications")), 0);
        journey.screenshot(QStringLiteral("bell-popup"));
        journey.press(Qt::Key_Escape);

        // The top bar's language menu turns the texts into Spanish.
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEs")));
        QVERIFY(journey.waitForText(QStringLiteral("24 Partidas creadas")));
        QVERIFY(journey.waitForText(QStringLiteral("1 Partida creada")));
        journey.screenshot(QStringLiteral("home-spanish"));
    }

    void aRefusedProfileSignsOut()
    {
        Journey journey(QStringLiteral("home-refused"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 401));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/login"), 20000);
        QCOMPARE(QTASK_VALUE(SecureStore().read(QStringLiteral("token"))), std::nullopt);
        QVERIFY(waitUntil([&journey] { return fullyShown(journey.find(QStringLiteral("loginSubmit"), 0)); }));
        journey.screenshot(QStringLiteral("signed-out"));
    }

    void aServerErrorAlertsAndStaysUntilARetry()
    {
        Journey journey(QStringLiteral("home-error"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 500));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homeRetry"), 20000));
        QTRY_VERIFY(Alerts::instance().isOpen());
        QVERIFY(waitUntil([&journey] { return fullyShown(journey.find(QStringLiteral("alertText"), 0)); }));
        journey.screenshot(QStringLiteral("alert"));
        QCOMPARE(Alerts::instance().text(), translated("ERRORS.SERVER.NETWORK_ERROR"));
        QVERIFY(journey.find(QStringLiteral("homeRetry")));
        QCOMPARE(journey.app().router().location(), QStringLiteral("/home-user"));
        QVERIFY(QTASK_VALUE(SecureStore().read(QStringLiteral("token"))).has_value());

        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!Alerts::instance().isOpen());
        journey.service().clearFaults();
        QVERIFY(journey.click(QStringLiteral("homeRetry")));
        QVERIFY(homeSettled(journey));
        journey.screenshot(QStringLiteral("after-retry"));
    }

    void aSilentServiceShowsTheRetryViewAfterTheLimit()
    {
        Journey journey(QStringLiteral("home-silent"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 200, true));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homeSpinner")));
        journey.screenshot(QStringLiteral("waiting"));
        QVERIFY(journey.find(QStringLiteral("homeRetry"), 25000));
        journey.screenshot(QStringLiteral("retry"));
    }

    void theMatchListFiltersPagesAndRefreshes()
    {
        Journey journey(QStringLiteral("matches"));
        QVERIFY2(journey.launchWithPointerOnPage(QStringLiteral("elena")), qPrintable(journey.errorText()));
        QVERIFY(openMatchesFromTheMenu(journey));
        journey.screenshot(QStringLiteral("opened"));
        QVERIFY(journey.waitForText(translated("MATCHES.PAGE_TITLE")));
        QVERIFY(journey.waitForText(QStringLiteral("Rocket League with Bruno")));

        // Four cards to a row.
        QQuickItem *cards = journey.find(QStringLiteral("matchCards"));
        QVERIFY(cards);
        QList<double> rows;
        for (QQuickItem *card : cards->childItems()) {
            if (card->objectName().startsWith(QStringLiteral("matchCard-")))
                rows << card->y();
        }
        QCOMPARE(rows.size(), 10);
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows.count(rows.first()), 4);
        QCOMPARE(rows.count(rows.at(4)), 4);
        QVERIFY(rows.at(4) > rows.first());
        journey.screenshot(QStringLiteral("all"));

        // The created tab shows only Elena's own matches and stays selected.
        QVERIFY(journey.click(QStringLiteral("matchesFilter1")));
        QTRY_VERIFY(!journey.showsText(QStringLiteral("Rocket League with Bruno")));
        QVERIFY(journey.waitForText(QStringLiteral("Apex casual")));
        QTRY_COMPARE(journey.find(QStringLiteral("matchesFilter1"))->property("selected").toBool(), true);
        journey.screenshot(QStringLiteral("created"));

        // Scrolling to the end asks for the page after the last card shown.
        QVERIFY(journey.click(QStringLiteral("matchesFilter0")));
        QVERIFY(journey.waitForText(QStringLiteral("Rocket League with Bruno")));
        QTRY_VERIFY(lastCard(cards));
        const QString lastShown = lastCard(cards)->objectName();
        journey.service().clearRequests();
        // Only a request with a cursor asks for a next page: a reload of the
        // created tab asked before the switch may still arrive after the clear.
        const auto nextPagesAsked = [&journey] {
            QList<QUrlQuery> pages;
            for (const QJsonObject &request : requestsTo(journey, QStringLiteral("/match/player-matches"))) {
                const QUrlQuery query(request.value("query").toString());
                if (query.hasQueryItem(QStringLiteral("cursor")))
                    pages << query;
            }
            return pages;
        };
        const auto pageAsked = [&nextPagesAsked] { return !nextPagesAsked().isEmpty(); };
        const auto listAsked = [&journey] {
            return !requestsTo(journey, QStringLiteral("/match/player-matches")).isEmpty();
        };
        QVERIFY(scrollUntil(journey, QStringLiteral("matchesScroll"), 1, [&journey, &lastShown] {
            return inView(journey.find(lastShown, 0), journey.find(QStringLiteral("matchesScroll"), 0));
        }));
        journey.screenshot(QStringLiteral("list-end"));
        QVERIFY(scrollUntil(journey, QStringLiteral("matchesScroll"), 1, pageAsked));
        const QUrlQuery asked = nextPagesAsked().first();
        QCOMPARE(asked.queryItemValue(QStringLiteral("type")), QStringLiteral("all"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("cursor")),
                 lastShown.mid(QStringLiteral("matchCard-").size()));
        // The next page's cards follow the ones shown.
        QVERIFY(journey.waitForText(QStringLiteral("Terraria on the go")));
        QTRY_VERIFY(lastCard(cards)->objectName() != lastShown);
        journey.screenshot(QStringLiteral("paged"));

        // Back at the top, the joined tab; a pull from there reloads the first page of "all".
        QVERIFY(scrollUntil(journey, QStringLiteral("matchesScroll"), -1, [&journey] {
            return journey.find(QStringLiteral("matchesScroll"))->property("atYBeginning").toBool();
        }));
        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("matchesFilter2")));
        QTRY_VERIFY(journey.find(QStringLiteral("matchesFilter2"))->property("selected").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(listAsked(), 10000);
        QCOMPARE(QUrlQuery(requestsTo(journey, QStringLiteral("/match/player-matches"))
                               .first()
                               .value("query")
                               .toString())
                     .queryItemValue(QStringLiteral("type")),
                 QStringLiteral("joined"));
        QVERIFY(journey.waitForText(QStringLiteral("Rocket League with Bruno")));
        journey.screenshot(QStringLiteral("joined"));
        journey.service().clearRequests();
        QVERIFY(pullDown(journey, QStringLiteral("matchesScroll")));
        // The joined tab may ask for its first page a second time after the
        // clear: the reload is the ask of the first page of "all".
        const auto firstPagesOfAllAsked = [&journey] {
            int asked = 0;
            for (const QJsonObject &request : requestsTo(journey, QStringLiteral("/match/player-matches"))) {
                const QUrlQuery query(request.value("query").toString());
                if (query.queryItemValue(QStringLiteral("type")) == QStringLiteral("all") &&
                    !query.hasQueryItem(QStringLiteral("cursor")))
                    ++asked;
            }
            return asked;
        };
        QTRY_VERIFY_WITH_TIMEOUT(firstPagesOfAllAsked() > 0, 10000);
        QTRY_VERIFY(journey.find(QStringLiteral("matchesFilter0"))->property("selected").toBool());
    }

    // Three pages of the list down, a match opened and Back: the list stands
    // where it was, with the same cards, and asks the service for nothing.
    void backFromAMatchReturnsToTheListAsItWas()
    {
        Journey journey(QStringLiteral("matches_back"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QByteArray token = journey.service().signIn(QStringLiteral("elena"));
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(2);
        for (int number = 1; number <= 8; ++number) {
            const QJsonValue created = journey.service().call(
                "POST", QStringLiteral("/match/create"),
                QJsonObject{{"title", QStringLiteral("Evening %1").arg(number)},
                            {"description", ""},
                            {"date", start.addSecs(number * 3600).toString(Qt::ISODateWithMs)},
                            {"inviteds", QJsonArray{}},
                            {"platform", 1},
                            {"duration", 30},
                            {"lanEnabled", false},
                            {"game", 3498}},
                token);
            QVERIFY2(created.isObject(), qPrintable(QString::number(number)));
        }
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTest::mouseMove(journey.window(),
                         QPoint(journey.window()->width() / 2, journey.window()->height() / 2));
        QVERIFY(openMatchesFromTheMenu(journey));
        // A page built anew would leave these behind.
        const QPointer<QQuickItem> cards = journey.find(QStringLiteral("matchCards"));
        QVERIFY(cards);
        const auto cardCount = [cards] {
            if (!cards)
                return -1;
            int count = 0;
            for (QQuickItem *card : cards->childItems())
                count += card->objectName().startsWith(QStringLiteral("matchCard-")) ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(cardCount(), 10);

        // Down to the third page.
        journey.service().clearRequests();
        // The cursors of the pages asked for, in order.
        const auto cursorsAsked = [&journey] {
            QStringList cursors;
            for (const QJsonObject &request : requestsTo(journey, QStringLiteral("/match/player-matches")))
                cursors
                    << QUrlQuery(request.value("query").toString()).queryItemValue(QStringLiteral("cursor"));
            return cursors;
        };
        // Elena's own matches and these fill three pages, the last one short: at
        // its end the list asks for no more, so nothing moves it after this.
        const QPointer<QQuickItem> moreSpinner = journey.find(QStringLiteral("matchesMoreSpinner"));
        QVERIFY(moreSpinner);
        QVERIFY(scrollOnUntil(journey, QStringLiteral("matchesScroll"), [&] {
            return cardCount() > 20 && moreSpinner && !moreSpinner->property("running").toBool();
        }));
        QCOMPARE(cursorsAsked().size(), 2);
        const QPointer<QQuickItem> scroll = journey.find(QStringLiteral("matchesScroll"));
        QVERIFY(scroll);
        QVERIFY(scrollOnUntil(journey, QStringLiteral("matchesScroll"), [&] {
            return scroll && !settling(scroll) && inView(lastCard(cards), scroll);
        }));
        // No page is asked for twice.
        const QStringList cursors = cursorsAsked();
        QCOMPARE(QSet<QString>(cursors.begin(), cursors.end()).size(), cursors.size());
        const int shownCards = cardCount();
        QQuickItem *opened = lastCard(cards);
        QVERIFY(inView(opened, scroll));
        const QString openedName = opened->objectName();
        journey.screenshot(QStringLiteral("third-page"));

        QVERIFY(journey.click(openedName));
        QTRY_COMPARE(journey.app().router().location(),
                     QStringLiteral("/match/") + openedName.mid(QStringLiteral("matchCard-").size()));
        QVERIFY(journey.find(QStringLiteral("matchPage")));
        QVERIFY(!journey.find(QStringLiteral("matchesScroll"), 0));
        // Where the list stood when the match page covered it.
        const double position = numberOf(scroll, "contentY");
        QVERIFY(position > 0);
        journey.screenshot(QStringLiteral("match-opened"));

        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QTRY_COMPARE(journey.app().router().location(), QStringLiteral("/matches"));
        QVERIFY(journey.find(QStringLiteral("matchesScroll")));
        QVERIFY(!journey.find(QStringLiteral("matchPage"), 0));
        QVERIFY(waitUntil([&scroll] { return !settling(scroll); }, 10000));
        QVERIFY(journey.waitForLayout());
        QCOMPARE(cardCount(), shownCards);
        QCOMPARE(numberOf(scroll, "contentY"), position);
        QVERIFY(inView(journey.find(openedName, 0), scroll));
        QCOMPARE(cursorsAsked(), QStringList());
        journey.screenshot(QStringLiteral("back-at-third-page"));
    }

    void aGamePageListsItsMatchesAndPagesUntilAShortPage()
    {
        Journey journey(QStringLiteral("game"));
        QVERIFY2(journey.launchWithPointerOnPage(QStringLiteral("elena")), qPrintable(journey.errorText()));
        const QString minecraft = gameIdOf(journey, QStringLiteral("Minecraft"));
        const QString apex = gameIdOf(journey, QStringLiteral("Apex Legends"));
        QVERIFY(homeSettled(journey));
        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("carouselGame-") + minecraft));
        // Newest first: the latest build opens the list, the first one ends it.
        QVERIFY(journey.waitForText(QStringLiteral("Minecraft build 23")));
        QVERIFY(journey.find(QStringLiteral("gamePlatformBadge")));
        const QString path = QStringLiteral("/match/by-platform-and-game/1/") + minecraft;
        QCOMPARE(requestsTo(journey, path).size(), 1);
        journey.screenshot(QStringLiteral("game-page"));

        // How far the wheel turns a view depends on how fast the machine runs
        // its flick; a drag moves it as far as the hand goes. The hand reads on
        // until the next page is asked for.
        QVERIFY(scrollOnUntil(journey, QStringLiteral("gameScroll"),
                              [&journey, &path] { return requestsTo(journey, path).size() == 2; }));
        QCOMPARE(QUrlQuery(requestsTo(journey, path).last().value("query").toString()).queryItemValue("skip"),
                 QStringLiteral("20"));
        QVERIFY(journey.waitForText(QStringLiteral("Minecraft build 1")));
        // The second page was short: the list knows it has all, and going back
        // up and down to its end asks for nothing (counted once the home has
        // loaded after it, below).
        const PlatformGameMatchesBloc &gameMatches =
            ServiceLocator::instance().get<PlatformGameMatchesBloc>();
        QTRY_VERIFY(gameMatches.hasReachedMax());
        QVERIFY(journey.drag(QStringLiteral("gameScroll"), 200));
        QVERIFY(scrollOnUntil(journey, QStringLiteral("gameScroll"), [&journey] {
            QQuickItem *view = journey.find(QStringLiteral("gameScroll"), 0);
            return view && view->property("atYEnd").toBool() && !settling(view);
        }));
        journey.screenshot(QStringLiteral("game-page-end"));

        // Another game shows its spinner, not the previous game's matches.
        journey.service().addFault(
            QJsonObject{{"method", "GET"},
                        {"path", QStringLiteral("/match/by-platform-and-game/1/") + apex},
                        {"silent", true},
                        {"times", 1}});
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QVERIFY(homeSettled(journey));
        QCOMPARE(requestsTo(journey, path).size(), 2);
        QQuickItem *carousel = journey.find(QStringLiteral("carousel1"));
        QVERIFY(carousel);
        QVERIFY(journey.click(QStringLiteral("carouselGame-") + apex));
        const QString apexPath = QStringLiteral("/match/by-platform-and-game/1/") + apex;
        QVERIFY2(journey.find(QStringLiteral("gameMatchesSpinner")),
                 qPrintable(QStringLiteral("no spinner: the client is at %1, asked for the game's "
                                           "first page %2 times and shows: %3")
                                .arg(journey.app().router().location())
                                .arg(requestsTo(journey, apexPath).size())
                                .arg(journey.shownTexts().join(QStringLiteral(" | ")))));
        QVERIFY(!journey.showsText(QStringLiteral("Minecraft build 23")));
        journey.screenshot(QStringLiteral("other-game-loading"));
    }
};

QUORVANE_JOURNEY_MAIN(TestMatchesJourney)
#include "tst_journey_matches.moc"
