#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "ui/components/alerts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The texts in the language the journey runs in.
QString text(const QString &key)
{
    return TranslationProvider::instance().text(key);
}

QString maxLength(int count)
{
    return TranslationProvider::instance().text(u"FORM.VALIDATIONS.MAX_LENGTH"_s,
                                                {{u"count"_s, QString::number(count)}});
}

// The requests to a path since the last clear, oldest first.
QList<QJsonObject> requestsTo(Journey &journey, const QString &method, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value("method"_L1).toString() == method && request.value("path"_L1).toString() == path)
            found << request;
    }
    return found;
}

QString readProperty(QQuickItem *item, const char *name)
{
    return item ? item->property(name).toString() : QString();
}

// The games-database id of the seeded game with that name.
qint64 gameIdOf(Journey &journey, const QString &name)
{
    for (const QJsonValue &game : journey.service().data().value("games"_L1).toArray()) {
        if (game.toObject().value("name"_L1).toString() == name)
            return game.toObject().value("gameId"_L1).toInteger();
    }
    return 0;
}

void clickAt(Journey &journey, QQuickItem *item, QPointF point)
{
    QTest::mouseClick(journey.window(), Qt::LeftButton, {}, item->mapToScene(point).toPoint());
}

// Types the text into the field with that objectName, one key at a time.
bool typeInto(Journey &journey, const QString &objectName, const QString &text)
{
    if (!journey.click(objectName))
        return false;
    journey.typeText(text);
    return true;
}

bool clearField(Journey &journey, const QString &objectName)
{
    QQuickItem *field = journey.find(objectName);
    if (!field || !journey.click(objectName))
        return false;
    const int length = readProperty(field, "text").size();
    for (int key = 0; key < length; ++key)
        journey.press(Qt::Key_Backspace);
    return readProperty(field, "text").isEmpty();
}

// The wizard's steps slide in over 400 ms, and a step in motion takes no
// clicks: wait, as a person does, until the step stands still.
bool waitUntilStill(Journey &journey, const QString &stepName)
{
    const QPointer<QQuickItem> step = journey.find(stepName);
    if (!step)
        return false;
    return waitUntil([step] {
        const QQuickItem *stack = step ? step->parentItem() : nullptr;
        return stack && !stack->property("busy").toBool() && step->opacity() == 1 && step->x() == 0;
    });
}

// The item lies whole inside the view (and so inside the window, which holds the view).
bool shownWhole(const QQuickItem *view, const QQuickItem *item)
{
    if (!view || !item || !view->window())
        return false;
    const QRectF bounds = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                              .intersected(QRectF(QPointF(0, 0), QSizeF(view->window()->size())));
    return bounds.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

// Turns the wheel over the view until the item shows whole inside it.
bool scrollTo(Journey &journey, const QString &viewName, const QString &objectName)
{
    QQuickItem *view = journey.find(viewName);
    QQuickItem *item = journey.find(objectName);
    if (!view || !item)
        return false;
    const auto shown = [view, item] { return shownWhole(view, item); };
    for (int turn = 0; turn < 20 && !shown(); ++turn) {
        journey.wheel(viewName, 1);
        waitUntil([view] { return !view->property("moving").toBool(); }, 2000);
    }
    return shown();
}

// From the side menu through the platform and a search for Minecraft to the match form.
bool openMatchForm(Journey &journey, int platformId)
{
    if (!journey.click(u"menuNew"_s) || !journey.click(u"neonPlatform"_s + QString::number(platformId)))
        return false;
    if (!waitUntilStill(journey, u"gameStep"_s))
        return false;
    if (!typeInto(journey, u"search_inputInput"_s, u"Min"_s))
        return false;
    return journey.click(u"gameHit_22509"_s) && waitUntilStill(journey, u"detailsStep"_s) &&
           journey.find(u"titleInput"_s);
}

// The stand-in's searches for partners, as texts, oldest first.
QStringList userSearches(Journey &journey)
{
    QStringList texts;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QString path = entry.toObject().value("path"_L1).toString();
        if (path.startsWith("/user/search-to-invite/"_L1))
            texts << path.mid(qsizetype(strlen("/user/search-to-invite/")));
    }
    return texts;
}

bool invite(Journey &journey, const QString &text, const QString &username)
{
    return typeInto(journey, u"search_inputInput"_s, text) && journey.click(u"userResult_"_s + username) &&
           journey.find(u"invitedChip0"_s);
}

} // namespace

// Creating a match as Ana (pc, PlayStation 5 and Switch) against the stand-in,
// with the machine's clock three hours behind UTC.
class TestCreateMatchJourney : public QObject {
    Q_OBJECT

private slots:
    void aMatchIsCreatedFromTheSideMenu()
    {
        Journey journey(u"create_match"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(journey.click(u"menuNew"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/new"_s);
        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.WIZARD.STEP1"_s)));
        journey.screenshot(u"platform-step"_s);

        QVERIFY(journey.click(u"neonPlatform4"_s));
        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.WIZARD.STEP2"_s)));
        QVERIFY(waitUntilStill(journey, u"gameStep"_s));
        QVERIFY(journey.find(u"search_inputInput"_s));
        journey.screenshot(u"game-step"_s);

        // Three quick characters send one search of the games database, after the pause.
        journey.service().clearRequests();
        QVERIFY(typeInto(journey, u"search_inputInput"_s, u"Min"_s));
        QVERIFY(!journey.showsText(u"Minecraft"_s));
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(journey, u"GET"_s, u"/api/games"_s).size(), 1, 5000);
        QVERIFY(journey.find(u"gameHit_22509"_s));
        QTest::qWait(1200);
        const QList<QJsonObject> searches = requestsTo(journey, u"GET"_s, u"/api/games"_s);
        QCOMPARE(searches.size(), 1);
        const QUrlQuery query(searches.first().value("query"_L1).toString());
        QCOMPARE(query.queryItemValue(u"search"_s), u"Min"_s);
        QCOMPARE(query.queryItemValue(u"platforms"_s), u"4"_s);
        journey.screenshot(u"game-hits"_s);

        QVERIFY(journey.click(u"gameHit_22509"_s));
        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.WIZARD.STEP3"_s)));
        QVERIFY(waitUntilStill(journey, u"detailsStep"_s));
        QVERIFY(journey.find(u"lanRow"_s));
        QCOMPARE(readProperty(journey.find(u"platformGameLine"_s), "text"), u"PC  •  Minecraft"_s);
        QVERIFY(typeInto(journey, u"titleInput"_s, u"Friday night"_s));
        QVERIFY(typeInto(journey, u"descriptionInput"_s, u"Bring snacks"_s));
        QCOMPARE(readProperty(journey.find(u"titleInput"_s), "text"), u"Friday night"_s);

        // The date: tomorrow, two hours on from now on the clock.
        QVERIFY(journey.click(u"dateFieldPicker"_s));
        QVERIFY(journey.find(u"pickerAccept"_s));
        journey.screenshot(u"picker-open"_s);
        QVERIFY(journey.find(u"pickerAccept"_s));
        const QDate tomorrow = QDate::currentDate().addDays(1);
        if (tomorrow.month() != QDate::currentDate().month())
            QVERIFY(journey.click(u"pickerNextMonth"_s));
        QVERIFY(journey.click(u"pickerDay_"_s + tomorrow.toString(Qt::ISODate)));
        journey.screenshot(u"date-picker"_s);
        QVERIFY(journey.click(u"pickerAccept"_s));
        // The dialog fades out, and holds the clicks until it has gone.
        QTRY_VERIFY(!journey.find(u"pickerAccept"_s, 0));
        QTRY_VERIFY(
            readProperty(journey.find(u"dateInput"_s), "text").startsWith(tomorrow.toString(Qt::ISODate)));
        const QString dateText = readProperty(journey.find(u"dateInput"_s), "text");
        QCOMPARE(dateText.size(), 16);

        // 45 minutes from the drop-down.
        QCOMPARE(readProperty(journey.find(u"minutesCombo"_s), "displayText"), u"30 min"_s);
        QVERIFY(journey.click(u"minutesCombo"_s));
        for (int step = 0; step < 3; ++step)
            journey.press(Qt::Key_Down);
        journey.press(Qt::Key_Return);
        QTRY_COMPARE(readProperty(journey.find(u"minutesCombo"_s), "displayText"), u"45 min"_s);

        // On a window that ends just under the field, the hits below it are scrolled into sight.
        const QSize size = journey.window()->size();
        journey.window()->resize(size.width(), 680);
        QTRY_COMPARE(journey.window()->height(), 680);
        QQuickItem *details = journey.find(u"detailsStep"_s);
        QVERIFY(details);
        QTRY_VERIFY(details->mapRectToScene(QRectF(0, 0, details->width(), details->height())).bottom() <=
                    680);
        QVERIFY(shownWhole(journey.find(u"detailsStep"_s), journey.find(u"search_inputInput"_s)));
        QVERIFY(typeInto(journey, u"search_inputInput"_s, u"br"_s));
        QVERIFY(journey.find(u"userResult_bruno"_s));
        QTRY_VERIFY(shownWhole(journey.find(u"detailsStep"_s), journey.find(u"userResult_bruno"_s)));
        journey.screenshot(u"user-hits-short-window"_s);
        QVERIFY(clearField(journey, u"search_inputInput"_s));
        journey.window()->resize(size);
        QTRY_COMPARE(journey.window()->size(), size);

        // A slow reply to an older text does not replace the newer text's hits.
        journey.service().clearRequests();
        journey.service().addFault(QJsonObject{
            {"method", "GET"}, {"path", "/user/search-to-invite/c"}, {"delayMs", 2500}, {"times", 1}});
        QVERIFY(typeInto(journey, u"search_inputInput"_s, u"c"_s));
        QTRY_COMPARE(userSearches(journey), QStringList{u"c"_s});
        journey.press(Qt::Key_Backspace);
        journey.typeText(u"br"_s);
        QVERIFY(journey.find(u"userResult_bruno"_s));
        journey.screenshot(u"user-hits"_s);
        QTest::qWait(3000);
        QCOMPARE(userSearches(journey), (QStringList{u"c"_s, u"br"_s}));
        QVERIFY(journey.find(u"userResult_bruno"_s, 100));
        QVERIFY(!journey.find(u"userResult_carla"_s, 100));

        QVERIFY(journey.click(u"userResult_bruno"_s));
        QVERIFY(journey.find(u"invitedChip0"_s));
        QVERIFY(invite(journey, u"car"_s, u"carla"_s));
        QVERIFY(journey.find(u"invitedChip1"_s));
        // Bruno again: not listed twice, and the search clears.
        QVERIFY(invite(journey, u"br"_s, u"bruno"_s));
        QVERIFY(!journey.find(u"invitedChip2"_s, 500));
        QCOMPARE(readProperty(journey.find(u"search_inputInput"_s), "text"), QString());
        QVERIFY(journey.waitForText(u"Carla Méndez"_s));
        QVERIFY(journey.showsText(u"Bruno Silva"_s));
        // Removing the second chip removes the second player (Bruno, the older).
        QQuickItem *second = journey.find(u"invitedChip1"_s);
        QVERIFY(second);
        QQuickItem *remove = second->findChild<QQuickItem *>(u"removeChip"_s);
        QVERIFY(remove);
        clickAt(journey, remove, QPointF(remove->width() / 2, remove->height() / 2));
        QTRY_VERIFY(!journey.showsText(u"Bruno Silva"_s));
        QVERIFY(journey.showsText(u"Carla Méndez"_s));
        QVERIFY(invite(journey, u"br"_s, u"bruno"_s));
        QVERIFY(journey.waitForText(u"Bruno Silva"_s));

        QVERIFY(scrollTo(journey, u"detailsStep"_s, u"createMatchButton"_s));
        QVERIFY(journey.click(u"lanSwitch"_s));
        QTRY_VERIFY(journey.find(u"lanSwitch"_s)->property("checked").toBool());
        journey.screenshot(u"form-filled"_s);

        journey.service().clearRequests();
        QVERIFY(journey.click(u"createMatchButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(journey, u"POST"_s, u"/match/create"_s).size(), 1, 10000);
        const QJsonObject body = QJsonDocument::fromJson(requestsTo(journey, u"POST"_s, u"/match/create"_s)
                                                             .first()
                                                             .value("body"_L1)
                                                             .toString()
                                                             .toUtf8())
                                     .object();
        const QDateTime chosen = QDateTime::fromString(dateText, u"yyyy-MM-dd HH:mm"_s);
        QVERIFY(chosen.isValid());
        const QJsonObject expected{
            {"title", "Friday night"},
            {"description", "Bring snacks"},
            {"date", chosen.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s},
            {"inviteds", QJsonArray{StandInData::userId(journey.service().data(), u"bruno"_s),
                                    StandInData::userId(journey.service().data(), u"carla"_s)}},
            {"game", 22509},
            {"platform", 4},
            {"duration", 45},
            {"lanEnabled", true},
        };
        QCOMPARE(body, expected);
        // The local clock is behind UTC here, so the sent hour is not the chosen one.
        QVERIFY(chosen.offsetFromUtc() != 0);

        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.MATCH_CREATED"_s)));
        QTRY_COMPARE(journey.app().router().location(), u"/matches"_s);
        QVERIFY(journey.waitForText(u"Friday night"_s));
        journey.screenshot(u"match-list"_s);

        // The next form starts with 30 minutes and nobody invited.
        QVERIFY(openMatchForm(journey, 4));
        QCOMPARE(readProperty(journey.find(u"minutesCombo"_s), "displayText"), u"30 min"_s);
        QVERIFY(!journey.find(u"invitedChip0"_s, 500));
        QCOMPARE(readProperty(journey.find(u"dateInput"_s), "text"), QString());
    }

    void limitsAndAFailedRequestKeepTheForm()
    {
        // Bruno plays on PlayStation 4, which has no virtual LAN.
        Journey journey(u"create_match_failures"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"bruno"_s), qPrintable(journey.errorText()));
        QVERIFY(openMatchForm(journey, 18));
        QVERIFY(!journey.find(u"lanRow"_s, 500));
        journey.service().clearRequests();

        QVERIFY(typeInto(journey, u"titleInput"_s, QString(21, u't')));
        QVERIFY(journey.waitForText(maxLength(20)));
        QVERIFY(journey.click(u"createMatchButton"_s));
        journey.screenshot(u"title-too-long"_s);
        QVERIFY(clearField(journey, u"titleInput"_s));
        QVERIFY(typeInto(journey, u"titleInput"_s, QString(20, u't')));
        QTRY_VERIFY(!journey.showsText(maxLength(20)));

        QVERIFY(typeInto(journey, u"descriptionInput"_s, QString(101, u'd')));
        QVERIFY(journey.waitForText(maxLength(100)));
        journey.press(Qt::Key_Return);
        // Refused by the form, it sends nothing: the refused request below is the only one.
        QVERIFY(journey.click(u"createMatchButton"_s));
        QVERIFY(requestsTo(journey, u"POST"_s, u"/match/create"_s).isEmpty());
        journey.press(Qt::Key_Backspace);
        QTRY_VERIFY(!journey.showsText(maxLength(100)));

        // A refused request: the network alert, and the form keeps its values.
        journey.service().addFault(
            QJsonObject{{"method", "POST"}, {"path", "/match/create"}, {"status", 500}});
        QVERIFY(journey.click(u"createMatchButton"_s));
        QVERIFY(journey.waitForText(text(u"ERRORS.SERVER.NETWORK_ERROR"_s)));
        journey.screenshot(u"network-alert"_s);
        QCOMPARE(requestsTo(journey, u"POST"_s, u"/match/create"_s).size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(requestsTo(journey, u"POST"_s, u"/match/create"_s)
                                                             .first()
                                                             .value("body"_L1)
                                                             .toString()
                                                             .toUtf8())
                                     .object();
        QCOMPARE(body.value("lanEnabled"_L1), QJsonValue(false));
        QCOMPARE(body.value("duration"_L1), QJsonValue(30));
        QCOMPARE(journey.app().router().location(), u"/new"_s);
        QCOMPARE(readProperty(journey.find(u"titleInput"_s), "text"), QString(20, u't'));
        QCOMPARE(readProperty(journey.find(u"descriptionInput"_s), "text"), QString(100, u'd'));
    }

    void aRecommendationOnTheGameSearchPageOpensTheForm()
    {
        // The home's button of a platform without matches pushes the page so.
        Journey journey(u"search_game"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(journey.find(u"menuNew"_s));
        const int platformId = 4;
        journey.app().router().push(u"/search-game"_s, platformId);
        QTRY_COMPARE(journey.app().router().location(), u"/search-game"_s);
        QQuickItem *grid = journey.find(u"recommendedGames"_s);
        QVERIFY(grid);
        QTRY_VERIFY(grid->height() > 0);
        // An alert of the home's start may still stand over the page; Escape
        // without one would go back.
        if (Alerts::instance().isOpen())
            journey.press(Qt::Key_Escape);
        QVERIFY(Journey::waitForSettledPopups(journey.window()) && journey.waitForLayout());
        journey.screenshot(u"recommendations"_s);

        const double cellWidth = (grid->width() - 32) / 3;
        clickAt(journey, grid, QPointF(cellWidth / 2, cellWidth / 1.8 / 2));
        QTRY_COMPARE(journey.app().router().location(), u"/new/match"_s);
        const QVariantMap extra = journey.app().router().extra().toMap();
        QCOMPARE(extra.value(u"platformId"_s).toInt(), platformId);
        const QVariantMap game = extra.value(u"game"_s).toMap();
        QVERIFY(journey.find(u"matchFormHeading"_s));
        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.MATCH_DETAILS"_s)));
        QVERIFY(!journey.showsText(text(u"CREATE_MATCH.WIZARD.STEP3"_s)));
        journey.screenshot(u"match-form-page"_s);

        // The game handed over carries the recommendation's games-database id.
        const QString name = game.value(u"name"_s).toString();
        QVERIFY(!name.isEmpty());
        QCOMPARE(game.value(u"id"_s).toLongLong(), gameIdOf(journey, name));
        QVERIFY(readProperty(journey.find(u"platformGameLine"_s), "text").endsWith(name));
    }
    // Two steps chosen and the details begun; the bell's notifications page and
    // Back lead to the same step with the same fields.
    void theWizardKeepsItsStepUnderTheNotificationsPage()
    {
        Journey journey(u"create_match_back"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(openMatchForm(journey, 4));
        QVERIFY(typeInto(journey, u"titleInput"_s, u"Friday night"_s));
        QVERIFY(typeInto(journey, u"descriptionInput"_s, u"Bring snacks"_s));
        journey.screenshot(u"details-begun"_s);

        QVERIFY(journey.click(u"notificationBell"_s));
        QVERIFY(journey.click(u"notificationPopupAll"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/notifications"_s);
        QVERIFY(journey.find(u"notificationsPage"_s));
        QVERIFY(!journey.find(u"titleInput"_s, 0));
        journey.screenshot(u"notifications"_s);

        QVERIFY(journey.click(u"topBarBack"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/new"_s);
        QVERIFY(journey.waitForText(text(u"CREATE_MATCH.WIZARD.STEP3"_s)));
        QVERIFY(journey.find(u"detailsStep"_s));
        QCOMPARE(readProperty(journey.find(u"platformGameLine"_s), "text"), u"PC  •  Minecraft"_s);
        QCOMPARE(readProperty(journey.find(u"titleInput"_s), "text"), u"Friday night"_s);
        QCOMPARE(readProperty(journey.find(u"descriptionInput"_s), "text"), u"Bring snacks"_s);
        QVERIFY(!journey.find(u"notificationsPage"_s, 0));
        journey.screenshot(u"back-at-details"_s);

        // A link that opens a page while the date picker is open (a notification's,
        // say) closes the picker, which would otherwise lie over the page on top.
        QVERIFY(journey.click(u"dateFieldPicker"_s));
        QVERIFY(journey.find(u"pickerHeadline"_s));
        journey.app().router().push(u"/notifications"_s);
        QTRY_COMPARE(journey.app().router().location(), u"/notifications"_s);
        QTRY_VERIFY(!journey.find(u"pickerHeadline"_s, 0));
        QVERIFY(journey.click(u"topBarBack"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/new"_s);
        QCOMPARE(readProperty(journey.find(u"titleInput"_s), "text"), u"Friday night"_s);
        QVERIFY(!journey.find(u"pickerHeadline"_s, 0));
    }

    // The service fails the recommendations once: the page says so instead of
    // waiting, and its retry lists them.
    void failedRecommendationsOfferARetry()
    {
        Journey journey(u"search_game_failed"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(journey.find(u"menuNew"_s));
        journey.service().addFault(
            QJsonObject{{"method", "GET"}, {"path", "/match/latest-games/4"}, {"status", 500}, {"times", 1}});
        journey.app().router().push(u"/search-game"_s, 4);
        QTRY_COMPARE(journey.app().router().location(), u"/search-game"_s);
        QVERIFY(journey.waitForText(text(u"RECOMMENDATIONS.ERRORS.LOADING"_s), 15000));
        QVERIFY(!journey.showsText(text(u"CREATE_MATCH.LOADING_RECOMENDATIONS"_s)));
        if (Alerts::instance().isOpen())
            journey.press(Qt::Key_Escape);
        QVERIFY(Journey::waitForSettledPopups(journey.window()) && journey.waitForLayout());
        journey.screenshot(u"recommendations-failed"_s);

        QVERIFY(journey.click(u"recommendationsRetry"_s));
        QQuickItem *grid = journey.find(u"recommendedGames"_s);
        QVERIFY(grid);
        QTRY_VERIFY(grid->height() > 0);
        QVERIFY(!journey.showsText(text(u"RECOMMENDATIONS.ERRORS.LOADING"_s)));
        journey.screenshot(u"recommendations-again"_s);
    }
};

QUORVANE_JOURNEY_MAIN(TestCreateMatchJourney)
#include "tst_journey_create_match.moc"
