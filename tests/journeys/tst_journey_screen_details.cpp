#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "ui/components/alerts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The texts in the language the journey runs in.
QString text(const QString &key)
{
    return TranslationProvider::instance().text(key);
}

QString readProperty(const QObject *item, const char *name)
{
    return item ? item->property(name).toString() : QString();
}

double numberOf(const QObject *item, const char *name)
{
    return item ? item->property(name).toDouble() : 0;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The window's root item: it holds the content and the popups' overlay.
QQuickItem *rootItem(Journey &journey)
{
    QQuickItem *content = journey.window()->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

QQuickItem *focusedItem(Journey &journey)
{
    return journey.window()->activeFocusItem();
}

// The item and everything it is drawn within are fully opaque: no transition
// is still fading it in.
bool fullyShown(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() < 1)
            return false;
    }
    return item != nullptr;
}

// The keyboard's focus ring of an item shows.
bool ringShows(QQuickItem *item)
{
    for (QQuickItem *ring : Journey::itemsNamed(item, u"focusRing"_s)) {
        if (ring->parentItem() == item && ring->isVisible())
            return true;
    }
    return false;
}

// Tab until the focus reaches an item whose objectName starts so.
QQuickItem *tabTo(Journey &journey, const QString &namePrefix)
{
    for (int press = 0; press < 80; ++press) {
        journey.press(Qt::Key_Tab);
        QQuickItem *focused = focusedItem(journey);
        if (focused && focused->objectName().startsWith(namePrefix))
            return focused;
    }
    return nullptr;
}

// The popup's panel that an item of it lies in: the item the window's overlay holds.
QQuickItem *panelAround(QQuickItem *item)
{
    while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay"))
        item = item->parentItem();
    return item;
}

bool inside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// What the page shows under the panel changes nothing the panel shows where
// it holds content: the frame as drawn and again with the page's texts under
// the panel hidden are the same inside the panel's content (its rounded
// corners and outline aside). `texts` are the page's texts to look for; the
// answer names the first that shows through, or is empty.
QString showsThrough(Journey &journey, QQuickItem *panel, const QStringList &texts)
{
    QQuickWindow *window = journey.window();
    const auto *content = panel->property("contentItem").value<QQuickItem *>();
    const QRectF panelRect = sceneRect(content ? content : panel);
    QList<QPointer<QQuickItem>> covered;
    QList<QString> names;
    for (const QString &shown : texts) {
        if (shown.isEmpty())
            continue;
        for (QQuickItem *item : journey.textItemsShowing(shown)) {
            if (!inside(item, panel) && sceneRect(item).intersects(panelRect)) {
                covered << item;
                names << shown;
            }
        }
    }
    const QImage drawn = window->grabWindow();
    for (const QPointer<QQuickItem> &item : covered)
        item->setVisible(false);
    const QImage without = window->grabWindow();
    QList<QRectF> areas;
    for (const QPointer<QQuickItem> &item : covered) {
        areas << sceneRect(item).intersected(panelRect);
        item->setVisible(true);
    }
    const qreal ratio = drawn.width() / qreal(window->width());
    for (qsizetype index = 0; index < areas.size(); ++index) {
        const QRect area(QRectF(areas[index].topLeft() * ratio, areas[index].size() * ratio).toAlignedRect());
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (drawn.valid(x, y) && drawn.pixel(x, y) != without.pixel(x, y))
                    return names[index];
            }
        }
    }
    return {};
}

// The frame's corner shows what lies just outside the frame, as a picture cut
// to the rounded frame draws it, and its centre the picture.
bool cutToItsFrame(QQuickWindow *window, QQuickItem *frame, qreal corner)
{
    const QImage shot = window->grabWindow();
    const QRectF rect = sceneRect(frame);
    const qreal ratio = shot.width() / qreal(window->width());
    const auto at = [&shot, ratio](QPointF point) { return shot.pixelColor((point * ratio).toPoint()); };
    const QColor outside = at(rect.topLeft() - QPointF(3, 3));
    return at(rect.topLeft() + QPointF(corner, corner)) == outside && at(rect.center()) != outside;
}

bool pictureLoaded(QQuickItem *frame)
{
    for (QQuickItem *child : frame->childItems()) {
        if (child->inherits("QQuickImage") && child->property("status").toInt() == 1)
            return true;
        if (pictureLoaded(child))
            return true;
    }
    return false;
}

// The wizard's steps slide in; a step in motion takes no clicks.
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

// From the side menu through PC and a search for Minecraft to the match form.
bool openMatchForm(Journey &journey)
{
    if (!journey.click(u"menuNew"_s) || !journey.click(u"neonPlatform4"_s) ||
        !waitUntilStill(journey, u"gameStep"_s) || !journey.click(u"search_inputInput"_s))
        return false;
    journey.typeText(u"Min"_s);
    return journey.click(u"gameHit_22509"_s) && waitUntilStill(journey, u"detailsStep"_s) &&
           journey.find(u"dateFieldPicker"_s);
}

// Opens the picker from the form's date field and, when tomorrow lies in the
// next month, shows it: every hour and minute of tomorrow can be chosen.
bool openPicker(Journey &journey)
{
    if (!journey.click(u"dateFieldPicker"_s) || !journey.find(u"pickerAccept"_s) ||
        !Journey::waitForSettledPopups(journey.window()))
        return false;
    const QDate tomorrow = QDate::currentDate().addDays(1);
    return tomorrow.month() == QDate::currentDate().month() || journey.click(u"pickerNextMonth"_s);
}

QString tomorrowDay()
{
    return QDate::currentDate().addDays(1).toString(Qt::ISODate);
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

// Details of the screens as they are drawn and used: the date picker in the
// match form, chats opened from search and from the match list, popups over
// the page, pictures in rounded frames, and the bubbles' copy button.
class TestScreenDetailsJourney : public QObject {
    Q_OBJECT

private slots:
    // The toast layer lies over the whole window: the picker's columns still
    // turn under the wheel and take clicks, and the choice reaches the field.
    void theDatePickerTurnsUnderTheWheelInTheMatchForm()
    {
        Journey journey(u"date_picker_wheel"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(openMatchForm(journey));
        QVERIFY(openPicker(journey));
        QVERIFY(journey.click(u"pickerDay_"_s + tomorrowDay()));
        QQuickItem *hours = journey.find(u"pickerHours"_s);
        QQuickItem *minutes = journey.find(u"pickerMinutes"_s);
        QVERIFY(hours && minutes);
        const int hour = hours->property("currentIndex").toInt();
        const int minute = minutes->property("currentIndex").toInt();

        // Three notches towards the person bring the later hours up.
        for (int notch = 1; notch <= 3; ++notch) {
            QVERIFY(journey.wheel(u"pickerHours"_s, 1));
            QTRY_COMPARE(hours->property("currentIndex").toInt(), (hour + notch) % 24);
        }
        QVERIFY(journey.wheel(u"pickerMinutes"_s, -1));
        QTRY_COMPARE(minutes->property("currentIndex").toInt(), (minute + 59) % 60);
        journey.screenshot(u"picker-turned"_s);

        // A click on the minute below the middle chooses it, once the column rests.
        QVERIFY(waitUntil([minutes] {
            const auto *digit = minutes->property("currentItem").value<QQuickItem *>();
            return digit && qAbs(digit->mapToItem(minutes, QPointF(0, digit->height() / 2)).y() -
                                 minutes->height() / 2) < 1;
        }));
        QVERIFY(journey.waitForLayout());
        const qreal row = minutes->height() / minutes->property("visibleItemCount").toInt();
        QTest::mouseClick(
            journey.window(), Qt::LeftButton, {},
            minutes->mapToScene(QPointF(minutes->width() / 2, minutes->height() / 2 + row)).toPoint());
        QTRY_COMPARE(minutes->property("currentIndex").toInt(), minute);

        QVERIFY(journey.click(u"pickerAccept"_s));
        QTRY_COMPARE(readProperty(journey.find(u"dateInput"_s), "text"),
                     tomorrowDay() + u' ' + twoDigits((hour + 3) % 24) + u':' + twoDigits(minute));
    }

    // Tab reaches the days with a ring, the arrows move between them, Return
    // picks one that then shows as picked; the hour and minute columns show
    // the focus too and turn with the arrows.
    void theDatePickerWorksByKeyboard()
    {
        Journey journey(u"date_picker_keyboard"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        QVERIFY(openMatchForm(journey));
        QVERIFY(openPicker(journey));

        QQuickItem *day = tabTo(journey, u"pickerDay_"_s);
        QVERIFY(day);
        QVERIFY(ringShows(day));
        const QDate first = QDate::fromString(day->objectName().mid(10), Qt::ISODate);
        QVERIFY(first.isValid());
        journey.press(Qt::Key_Right);
        QTRY_COMPARE(focusedItem(journey)->objectName(),
                     u"pickerDay_"_s + first.addDays(1).toString(Qt::ISODate));
        journey.press(Qt::Key_Down);
        const QDate chosen = first.addDays(8);
        QTRY_COMPARE(focusedItem(journey)->objectName(), u"pickerDay_"_s + chosen.toString(Qt::ISODate));
        journey.press(Qt::Key_Up);
        journey.press(Qt::Key_Down);
        QTRY_COMPARE(focusedItem(journey)->objectName(), u"pickerDay_"_s + chosen.toString(Qt::ISODate));
        QQuickItem *cell = focusedItem(journey);
        QVERIFY(ringShows(cell));
        const QColor before =
            cell->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        journey.press(Qt::Key_Return);
        // Picked: the cell is drawn as the choice and keeps the focus.
        QTRY_VERIFY(cell->property("background").value<QQuickItem *>()->property("color").value<QColor>() !=
                    before);
        QCOMPARE(focusedItem(journey), cell);
        QVERIFY(ringShows(cell));
        journey.screenshot(u"day-picked"_s);

        QQuickItem *hours = tabTo(journey, u"pickerHours"_s);
        QVERIFY(hours);
        QVERIFY(ringShows(hours));
        const int hour = hours->property("currentIndex").toInt();
        journey.press(Qt::Key_Down);
        journey.press(Qt::Key_Down);
        QTRY_COMPARE(hours->property("currentIndex").toInt(), (hour + 2) % 24);
        QQuickItem *minutes = tabTo(journey, u"pickerMinutes"_s);
        QVERIFY(minutes);
        QVERIFY(ringShows(minutes));
        const int minute = minutes->property("currentIndex").toInt();
        journey.press(Qt::Key_Up);
        QTRY_COMPARE(minutes->property("currentIndex").toInt(), (minute + 59) % 60);
        journey.screenshot(u"time-by-keyboard"_s);

        QVERIFY(tabTo(journey, u"pickerAccept"_s));
        journey.press(Qt::Key_Return);
        QTRY_COMPARE(readProperty(journey.find(u"dateInput"_s), "text"),
                     chosen.toString(Qt::ISODate) + u' ' + twoDigits((hour + 2) % 24) + u':' +
                         twoDigits((minute + 59) % 60));
    }

    // The chat button of a search row opens the conversation, which stays.
    void aSearchRowsChatButtonOpensTheChatToStay()
    {
        Journey journey(u"search_chat"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        journey.app().router().push(u"/search"_s);
        QVERIFY(journey.click(u"search_inputInput"_s));
        QQuickItem *search = journey.find(u"search_inputInput"_s);
        QTRY_VERIFY(search->hasActiveFocus());
        journey.typeText(u"bru"_s);
        QTRY_COMPARE(readProperty(search, "text"), u"bru"_s);
        QVERIFY(journey.click(u"connectionIconMessages:bruno"_s));
        QVERIFY(journey.find(u"message:Joined. See you there."_s));
        QVERIFY(journey.find(u"chatInputField"_s));
        QCOMPARE(journey.app().router().path(), u"/user-chat"_s);
        journey.screenshot(u"chat-from-search"_s);
        // Written and sent, the message shows in the conversation it opened.
        QVERIFY(journey.click(u"chatInputField"_s));
        journey.typeText(u"On my way"_s);
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(u"message:On my way"_s));
        QCOMPARE(journey.app().router().path(), u"/user-chat"_s);
    }

    // Bruno opens Ana's match from his match list: "@" lists the players.
    void aMatchChatOpenedFromTheMatchListSuggestsItsPlayers()
    {
        Journey journey(u"match_list_mentions"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"bruno"_s), qPrintable(journey.errorText()));
        const QString match =
            journey.service().data().value("matches"_L1).toArray().first()[u"_id"_s].toString();
        QVERIFY(journey.click(u"menuMatches"_s));
        QTRY_COMPARE(journey.app().router().location(), u"/matches"_s);
        QVERIFY(journey.click(u"matchCard-"_s + match));
        QTRY_COMPARE(journey.app().router().path(), u"/match/"_s + match);
        QVERIFY(journey.click(u"chatInputField"_s));
        journey.typeText(u"@"_s);
        QVERIFY(journey.find(u"mentionSuggestion_ana"_s));
        journey.screenshot(u"mentions"_s);
        QVERIFY(journey.click(u"mentionSuggestion_ana"_s));
        QTRY_COMPARE(readProperty(journey.find(u"chatInputField"_s), "text"), u"@ana "_s);
    }

    // The availability list over the form's button and the report dialog over
    // the profile: nothing of the page shows through their panels.
    void popupPanelsHideThePageUnderThem()
    {
        Journey journey(u"opaque_popups"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        journey.service().clearRequests();
        journey.app().router().push(u"/settings/edit-profile"_s);
        QVERIFY(journey.find(u"profileSubmit"_s));
        // The page loads the profile again when it opens; the form then stands still.
        QVERIFY(waitUntil([&journey] {
            for (const QJsonValue &request : journey.service().requests()) {
                if (request[u"path"_s].toString() == u"/user/info"_s)
                    return true;
            }
            return false;
        }));
        QVERIFY(journey.waitForLayout());
        QVERIFY(journey.click(u"availabilityCombo"_s));
        QObject *combo = journey.find(u"availabilityCombo"_s);
        QObject *popup = combo->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        QQuickItem *list = panelAround(popup->property("contentItem").value<QQuickItem *>());
        QVERIFY(list);
        QVERIFY(waitUntil([list] { return fullyShown(list); }));
        journey.screenshot(u"availability-list"_s);
        QCOMPARE(showsThrough(journey, list, {text(u"UPDATE.BUTTON"_s)}), QString());
        QVERIFY(popup->property("opened").toBool());
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());

        const QString diego = StandInData::userId(journey.service().data(), u"diego"_s);
        journey.app().router().push(u"/user/"_s + diego);
        QVERIFY(journey.waitForText(u"Diego Ramos"_s));
        QVERIFY(journey.find(u"connectionButtonPending"_s));
        QVERIFY(journey.click(u"reportUserButton"_s));
        QQuickItem *submit = journey.find(u"reportSubmit"_s);
        QVERIFY(submit);
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        QVERIFY(waitUntil([submit] { return fullyShown(submit); }));
        journey.screenshot(u"report-dialog"_s);
        QStringList pageTexts{u"Diego Ramos"_s, u"@diego"_s};
        for (QQuickItem *item : Journey::itemsNamed(rootItem(journey), u"connectionButtonPending"_s))
            pageTexts << readProperty(item, "text");
        QCOMPARE(showsThrough(journey, panelAround(submit), pageTexts), QString());
    }

    // The network failure's alert over the home's Reload button hides it.
    void theAlertHidesThePageUnderIt()
    {
        Journey journey(u"opaque_alert"_s);
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(u"elena"_s), qPrintable(journey.errorText()));
        journey.service().addFault(
            QJsonObject{{"method", "GET"},
                        {"path", "/user/info"},
                        {"status", 500},
                        {"body", QJsonObject{{"message", "BOOM"}, {"statusCode", 500}}}});
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(u"homeRetry"_s, 20000));
        QTRY_VERIFY(Alerts::instance().isOpen());
        QVERIFY(waitUntil([&journey] { return fullyShown(journey.find(u"alertText"_s, 0)); }));
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        journey.screenshot(u"alert"_s);
        QCOMPARE(showsThrough(journey, panelAround(journey.find(u"alertText"_s)), {text(u"UTILS.RELOAD"_s)}),
                 QString());
    }

    // The profile page's picture is round in its round frame; the home's game
    // cards have their frames' rounded corners.
    void picturesAreCutToTheirFrames()
    {
        Journey journey(u"framed_pictures"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"elena"_s), qPrintable(journey.errorText()));
        QQuickItem *card = nullptr;
        // A card whose whole frame is in the window: the lower platforms' cards
        // lie below the fold on a small screen, where the grab has no pixels.
        const QRectF window(QPointF(0, 0), journey.window()->size());
        QVERIFY(waitUntil(
            [&journey, &card, window] {
                for (QQuickItem *item : Journey::itemsNamed(rootItem(journey), u"gameImage"_s)) {
                    QQuickItem *frame = item->parentItem() ? item->parentItem()->parentItem() : nullptr;
                    if (item->isVisible() && item->property("status").toInt() == 1 && frame &&
                        sceneRect(frame).left() > 100 && window.contains(sceneRect(frame))) {
                        card = frame;
                        return true;
                    }
                }
                return false;
            },
            20000));
        QVERIFY(journey.waitForLayout());
        journey.screenshot(u"game-cards"_s);
        QVERIFY(cutToItsFrame(journey.window(), card, 2));

        journey.app().router().push(u"/settings/edit-profile"_s);
        QQuickItem *picture = journey.find(u"profilePicture"_s);
        QVERIFY(picture);
        QVERIFY(waitUntil([picture] { return pictureLoaded(picture); }, 10000));
        QVERIFY(waitUntil([picture] { return fullyShown(picture); }));
        QVERIFY(journey.waitForLayout());
        journey.screenshot(u"profile-picture"_s);
        QVERIFY(cutToItsFrame(journey.window(), picture, 8));
    }

    // A received bubble's copy button stays in the message column, clear of
    // the side menu; the field shows whole lines as a long text scrolls.
    void theCopyButtonAndTheFieldStayInTheirPlaces()
    {
        Journey journey(u"copy_and_field"_s);
        QVERIFY2(journey.launchWithPointerOnPage(u"ana"_s), qPrintable(journey.errorText()));
        journey.app().router().push(u"/friendships"_s);
        QVERIFY(journey.click(u"friendCard_bruno"_s));
        QTRY_COMPARE(journey.app().router().path(), u"/user-chat"_s);
        QQuickItem *row = journey.find(u"message:Hey Ana, up for GTA tomorrow?"_s);
        QVERIFY(row);
        const QList<QQuickItem *> bubbles = Journey::itemsNamed(row, u"messageBubble"_s);
        QVERIFY(!bubbles.isEmpty());
        QQuickItem *bubble = bubbles.first();
        QVERIFY(journey.waitForLayout());
        QTest::mouseClick(journey.window(), Qt::RightButton, {},
                          bubble->mapToScene(QPointF(20, bubble->height() / 2)).toPoint());
        QQuickItem *copy = journey.find(u"copyButton"_s);
        QVERIFY(copy);
        QQuickItem *menu = journey.find(u"sideMenuBox"_s);
        QVERIFY(menu);
        QVERIFY(journey.waitForLayout());
        journey.screenshot(u"copy-button"_s);
        QVERIFY2(
            sceneRect(copy).left() >= sceneRect(menu).right(),
            qPrintable(u"the copy button starts at %1, the side menu ends at %2"_s.arg(sceneRect(copy).left())
                           .arg(sceneRect(menu).right())));
        QTest::mouseClick(journey.window(), Qt::LeftButton, {},
                          QPoint(journey.window()->width() - 20, journey.window()->height() / 2));
        QTRY_VERIFY(!journey.find(u"copyButton"_s, 0));

        QVERIFY(journey.click(u"chatInputField"_s));
        QQuickItem *field = journey.find(u"chatInputField"_s);
        for (int line = 1; line <= 8; ++line) {
            journey.typeText(u"line "_s + QString::number(line));
            if (line < 8)
                journey.press(Qt::Key_Return, Qt::ShiftModifier);
        }
        QTRY_COMPARE(field->property("lineCount").toInt(), 8);
        QVERIFY(journey.waitForLayout());
        journey.screenshot(u"long-field"_s);
        QQuickItem *view = field->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        QVERIFY(view);
        const double line = numberOf(field, "contentHeight") / 8;
        const double shown =
            view->height() - numberOf(field, "topPadding") - numberOf(field, "bottomPadding");
        QVERIFY2(qAbs(shown - 5 * line) < 0.5,
                 qPrintable(u"the field shows %1 pixels of lines %2 high"_s.arg(shown).arg(line)));
        const double scrolled = numberOf(view, "contentY") / line;
        QVERIFY2(qAbs(scrolled - qRound(scrolled)) < 0.05,
                 qPrintable(u"the field is scrolled by %1 lines"_s.arg(scrolled)));
    }
};

QUORVANE_JOURNEY_MAIN(TestScreenDetailsJourney)
#include "tst_journey_screen_details.moc"
