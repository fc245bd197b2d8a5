#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QString textOf(const char *key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(QString::fromLatin1(key), params);
}

// Whether the keyboard focus is on the item with that objectName or inside it.
bool focusIsOn(Journey &journey, const QString &objectName)
{
    for (QQuickItem *item = journey.window()->activeFocusItem(); item; item = item->parentItem()) {
        if (item->objectName() == objectName)
            return true;
    }
    return false;
}

// Whether the focused control shows its focus ring.
bool focusRingShows(Journey &journey)
{
    QQuickItem *focused = journey.window()->activeFocusItem();
    if (!focused)
        return false;
    const QList<QQuickItem *> rings = focused->findChildren<QQuickItem *>(QStringLiteral("focusRing"));
    return std::any_of(rings.cbegin(), rings.cend(), [](QQuickItem *ring) { return ring->isVisible(); });
}

// Presses Tab (Shift+Tab going back) until the focus is on the named item, as a
// person who cannot use a pointer moves through the window. A page may have put
// the focus there itself, where it shows no ring: the person does not see it
// and presses on until the ring comes round to it.
bool tabTo(Journey &journey, const QString &objectName, bool back = false, int limit = 80)
{
    const auto there = [&] { return focusIsOn(journey, objectName); };
    if (waitUntil([&] { return there() && focusRingShows(journey); }, 60))
        return true;
    for (int step = 0; step < limit; ++step) {
        if (back)
            journey.press(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            journey.press(Qt::Key_Tab);
        if (waitUntil(there, 60))
            return true;
    }
    return there();
}

// Whether any focus ring of the window shows.
bool anyRingShows(Journey &journey)
{
    const QList<QQuickItem *> rings =
        journey.window()->findChildren<QQuickItem *>(QStringLiteral("focusRing"));
    return std::any_of(rings.cbegin(), rings.cend(), [](QQuickItem *ring) { return ring->isVisible(); });
}

// Whether the keyboard focus is inside the shell's page area.
bool focusIsInPage(Journey &journey)
{
    QQuickItem *area = journey.find(QStringLiteral("shellPageArea"), 0);
    for (QQuickItem *up = journey.window()->activeFocusItem(); up; up = up->parentItem()) {
        if (up == area)
            return true;
    }
    return false;
}

QAccessible::State accessibleState(QQuickItem *item)
{
    QAccessible::setActive(true);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(item);
    return face ? face->state() : QAccessible::State();
}

bool reachesLocation(Journey &journey, const QString &location, int timeoutMs = 15000)
{
    return waitUntil([&] { return journey.app().router().location() == location; }, timeoutMs);
}

bool reachesPath(Journey &journey, const QString &path, int timeoutMs = 15000)
{
    return waitUntil([&] { return journey.app().router().path() == path; }, timeoutMs);
}

// The accessible faces of the window's password fields, once each holds text.
QList<QQuickItem *> passwordFields(QQuickWindow *window)
{
    QList<QQuickItem *> fields;
    for (QQuickItem *item : window->findChildren<QQuickItem *>()) {
        if (item->inherits("QQuickTextInput") && item->isVisible() && item->property("echoMode").toInt() != 0)
            fields.append(item);
    }
    return fields;
}

// What any program of the session can read of a field over the accessibility bus.
QString readableText(QQuickItem *field)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    if (!face)
        return {};
    QString readable =
        face->text(QAccessible::Value) + face->text(QAccessible::Name) + face->text(QAccessible::Description);
    if (QAccessibleTextInterface *text = face->textInterface())
        readable += text->text(0, std::max(0, text->characterCount())) + text->text(0, 1000);
    return readable;
}

bool isPasswordEdit(QQuickItem *field)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    return face && face->state().passwordEdit && face->role() == QAccessible::EditableText &&
           !face->text(QAccessible::Name).isEmpty();
}

QJsonObject lastRequestTo(Journey &journey, const QString &method, const QString &path)
{
    QJsonObject found;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value(u"method").toString() == method && request.value(u"path").toString() == path)
            found = request;
    }
    return found;
}

QJsonObject firstGame(Journey &journey)
{
    return journey.service().data().value("games").toArray().at(0).toObject();
}

// Presses Tab once round the window (until the focus is back on `from`, at most
// `limit` presses) and gives the objectNames of the stops that lie inside the
// item named `outside`: none, where Tab keeps to what the screen shows.
QStringList stopsInside(Journey &journey, const QString &from, const QString &outside, int limit = 40)
{
    QStringList inside;
    for (int step = 0; step < limit; ++step) {
        journey.press(Qt::Key_Tab);
        QQuickItem *focused = journey.window()->activeFocusItem();
        if (focusIsOn(journey, outside))
            inside.append(focused
                              ? focused->objectName() + QLatin1Char(' ') + focused->metaObject()->className()
                              : QStringLiteral("?"));
        if (focusIsOn(journey, from))
            break;
    }
    return inside;
}
} // namespace

// The main roads of the client with the keyboard alone: Tab and Shift+Tab to
// move, Return or Space to press, Escape to close, and typed text.
class TestKeyboardJourney : public QObject {
    Q_OBJECT

private slots:
    void aVisitorSignsInWithTheKeyboardAlone()
    {
        Journey journey(QStringLiteral("keyboard-sign-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homePage")));

        QVERIFY(tabTo(journey, QStringLiteral("homeLogin")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("landing-sign-in-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/login")));
        // The new page's first field has the focus: typing goes into it.
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("usernameInput")); }));

        // The links are Tab stops that Space and Return follow; Escape goes back
        // where the page shows its back bar, also from inside a field.
        QVERIFY(tabTo(journey, QStringLiteral("loginForgotPassword")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("forgot-password-focused"));
        journey.press(Qt::Key_Space);
        QVERIFY(reachesPath(journey, QStringLiteral("/recover-password")));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("forgotPasswordPage")); }));
        journey.press(Qt::Key_Escape);
        QVERIFY(reachesPath(journey, QStringLiteral("/login")));
        QVERIFY(tabTo(journey, QStringLiteral("loginRegister")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/register")));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("registerPage")); }));
        journey.press(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome")));
        QVERIFY(tabTo(journey, QStringLiteral("homeLogin")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/login")));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("usernameInput")); }));
        journey.typeText(QStringLiteral("ana"));
        journey.press(Qt::Key_Tab);
        QVERIFY(focusIsOn(journey, QStringLiteral("passwordInput")));
        journey.typeText(QStringLiteral("ana-demo-pass"));

        // What the accessibility bus can read of the field: its name, not the password.
        const QList<QQuickItem *> fields = passwordFields(journey.window());
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first()->property("text").toString(), QStringLiteral("ana-demo-pass"));
        QVERIFY(isPasswordEdit(fields.first()));
        QVERIFY(!readableText(fields.first()).contains(QStringLiteral("demo")));
        QCOMPARE(QAccessible::queryAccessibleInterface(fields.first())->text(QAccessible::Name),
                 textOf("REGISTER.PASSWORD"));

        // The eye is the next stop, a toggle: Space shows the password and checks it,
        // and the bus reads what the screen now shows; Return hides it again, from
        // the screen and from the bus.
        QVERIFY(tabTo(journey, QStringLiteral("passwordEye")));
        QVERIFY(focusRingShows(journey));
        QQuickItem *eye = journey.window()->activeFocusItem();
        QVERIFY(accessibleState(eye).checkable);
        QVERIFY(!accessibleState(eye).checked);
        journey.press(Qt::Key_Space);
        QTRY_COMPARE(fields.first()->property("echoMode").toInt(), 0);
        QVERIFY(accessibleState(eye).checked);
        QVERIFY(readableText(fields.first()).contains(QStringLiteral("ana-demo-pass")));
        QVERIFY(!accessibleState(fields.first()).passwordEdit);
        journey.press(Qt::Key_Return);
        QTRY_VERIFY(fields.first()->property("echoMode").toInt() != 0);
        QVERIFY(!accessibleState(eye).checked);
        QVERIFY(!readableText(fields.first()).contains(QStringLiteral("demo")));
        QVERIFY(isPasswordEdit(fields.first()));
        journey.screenshot(QStringLiteral("sign-in-eye-focused"));

        // Return on the focused submit button signs her in; the home's first control takes the focus.
        QVERIFY(tabTo(journey, QStringLiteral("loginSubmit")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesLocation(journey, QStringLiteral("/home-user")));
        QVERIFY(waitUntil([&] {
            QQuickItem *focused = journey.window()->activeFocusItem();
            QQuickItem *area = journey.find(QStringLiteral("shellPageArea"), 0);
            for (QQuickItem *up = focused; up; up = up->parentItem()) {
                if (up == area)
                    return true;
            }
            return false;
        }));
        journey.screenshot(QStringLiteral("home-first-focus"));
    }

    void theSideMenuTheBellAndSettingsWithTheKeyboard()
    {
        Journey journey(QStringLiteral("keyboard-shell"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));

        // The bell opens its popup on Return and Escape closes it.
        QVERIFY(tabTo(journey, QStringLiteral("notificationBell")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("bell-focused"));
        journey.press(Qt::Key_Return);
        QQuickItem *popupAll = journey.find(QStringLiteral("notificationPopupAll"));
        QVERIFY(popupAll);
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        journey.screenshot(QStringLiteral("bell-open"));
        journey.press(Qt::Key_Escape);
        QTRY_VERIFY(!popupAll->isVisible());

        // The popup's own button reached with Tab goes to the notifications page.
        QVERIFY(tabTo(journey, QStringLiteral("notificationBell"), true));
        journey.press(Qt::Key_Space);
        QVERIFY(journey.find(QStringLiteral("notificationPopupAll")));
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        QVERIFY(tabTo(journey, QStringLiteral("notificationPopupAll")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/notifications")));

        // The side menu's entries, the avatar and logout are Tab stops.
        QVERIFY(tabTo(journey, QStringLiteral("menuSettings")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("menu-settings-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));
        QVERIFY(tabTo(journey, QStringLiteral("settingCard_platforms")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("setting-card-focused"));
        journey.press(Qt::Key_Space);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings/platforms")));
        // Back with the keyboard: the hub gives the focus back to the card it left.
        QVERIFY(tabTo(journey, QStringLiteral("topBarBack"), true));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("settingCard_platforms")); }));
        QVERIFY(focusRingShows(journey));
        // Escape and Alt+Left go back too, wherever the focus is on the page.
        journey.press(Qt::Key_Space);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings/platforms")));
        QVERIFY(waitUntil([&] { return focusIsInPage(journey); }));
        journey.press(Qt::Key_Escape);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("settingCard_platforms")); }));
        journey.press(Qt::Key_Space);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings/platforms")));
        QVERIFY(waitUntil([&] { return focusIsInPage(journey); }));
        journey.press(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));

        QVERIFY(tabTo(journey, QStringLiteral("menuAvatar")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings/edit-profile")));
        QVERIFY(tabTo(journey, QStringLiteral("menuLogout")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("logout-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesLocation(journey, QStringLiteral("/welcome"), 20000) ||
                reachesLocation(journey, QStringLiteral("/"), 1000));
    }

    void aChatIsOpenedAndWrittenWithTheKeyboard()
    {
        Journey journey(QStringLiteral("keyboard-chat"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));

        QVERIFY(tabTo(journey, QStringLiteral("menuChat")));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/chat")));
        QVERIFY(journey.find(QStringLiteral("chatEntry_bruno"), 15000));
        QVERIFY(tabTo(journey, QStringLiteral("chatEntry_bruno")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("chat-entry-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(QStringLiteral("directChatHeader"), 15000));

        QVERIFY(tabTo(journey, QStringLiteral("chatInputField")));
        const QString content = QStringLiteral("Typed without a mouse");
        journey.typeText(content);
        // Tab leaves the field for the send button, writing no tab into the text.
        journey.press(Qt::Key_Tab);
        QQuickItem *field = journey.find(QStringLiteral("chatInputField"));
        QCOMPARE(field->property("text").toString(), content);
        QVERIFY(focusIsOn(journey, QStringLiteral("chatSendButton")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("send-focused"));
        journey.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(focusIsOn(journey, QStringLiteral("chatInputField")));
        QCOMPARE(field->property("text").toString(), content);
        journey.press(Qt::Key_Return);

        // The sent bubble reads as its author, its text and its time.
        QQuickItem *row = journey.find(QStringLiteral("message:") + content, 15000);
        QVERIFY(row);
        QTRY_COMPARE(field->property("text").toString(), QString());
        QQuickItem *bubble = Journey::itemsNamed(row, QStringLiteral("messageBubble")).value(0);
        QVERIFY(bubble);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(bubble);
        QVERIFY(face);
        const QString name = face->text(QAccessible::Name);
        QVERIFY2(name.startsWith(textOf("A11Y.YOU") + QStringLiteral(": ") + content + QStringLiteral(", ")),
                 qPrintable(name));
        QVERIFY2(name.contains(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}"))), qPrintable(name));
        journey.screenshot(QStringLiteral("sent"));
    }

    void aMatchIsOpenedAndJoinedWithTheKeyboard()
    {
        Journey journey(QStringLiteral("keyboard-match"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Keyboard night"));
        QVERIFY(!match.isEmpty());
        QVERIFY2(
            journey.launchSignedInTo(QStringLiteral("diego"), QStringLiteral("/platform/4/") +
                                                                  firstGame(journey).value("_id").toString()),
            qPrintable(journey.errorText()));

        QVERIFY(journey.find(QStringLiteral("gameMatch-") + match, 15000));
        QVERIFY(tabTo(journey, QStringLiteral("gameMatch-") + match));
        // The page opened without a key: its first focus has no ring until a key moves it.
        journey.press(Qt::Key_Tab);
        QVERIFY(tabTo(journey, QStringLiteral("gameMatch-") + match, true));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("game-match-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(reachesPath(journey, QStringLiteral("/match/") + match));

        QVERIFY(journey.find(QStringLiteral("matchJoinButton"), 15000));
        QVERIFY(tabTo(journey, QStringLiteral("matchJoinButton")));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("join-focused"));
        journey.press(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !lastRequestTo(journey, "PATCH", "/match/join/" + match).isEmpty(); },
                          15000));
        // The message field that replaced the button has its focus, ring and all.
        QVERIFY(journey.find(QStringLiteral("chatInputField"), 15000));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("chatInputField")); }));
        journey.typeText(QStringLiteral("Joined by keyboard"));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(QStringLiteral("matchMessage:Joined by keyboard"), 15000));
        journey.screenshot(QStringLiteral("joined-and-wrote"));
    }

    // A page opened with the mouse gives its first control the focus without a
    // ring; the first key that moves the focus shows it.
    void aPageOpenedByTheMouseShowsNoRingUntilTheKeyboardMoves()
    {
        Journey journey(QStringLiteral("keyboard-mouse-page"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));

        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_platforms")));
        QVERIFY(waitUntil([&] { return focusIsInPage(journey); }));
        QVERIFY2(!anyRingShows(journey), qPrintable(journey.window()->activeFocusItem()->objectName()));
        journey.screenshot(QStringLiteral("settings-by-mouse"));
        // A click on a card opens it and the new page's focus has no ring either.
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QVERIFY(reachesPath(journey, QStringLiteral("/settings/platforms")));
        QVERIFY(waitUntil([&] { return focusIsInPage(journey); }));
        QVERIFY(!anyRingShows(journey));

        journey.press(Qt::Key_Tab);
        QVERIFY(waitUntil([&] { return focusRingShows(journey); }));
        journey.screenshot(QStringLiteral("then-tab"));
        // The keyboard's Back comes back to the control the hub had, ringed now.
        journey.press(Qt::Key_Escape);
        QVERIFY(reachesPath(journey, QStringLiteral("/settings")));
        QVERIFY(waitUntil([&] { return focusIsInPage(journey) && focusRingShows(journey); }));
        // On the shell's first page nothing is popped: Escape leaves it be.
        journey.press(Qt::Key_Escape);
        QVERIFY(reachesPath(journey, QStringLiteral("/home-user")));
        journey.press(Qt::Key_Escape);
        QVERIFY(
            !waitUntil([&] { return journey.app().router().path() != QStringLiteral("/home-user"); }, 1000));
    }

    // The chat list's current row is the open conversation's: the focus starts
    // there when the page opens on a chosen conversation and follows a click.
    void theChatListsFocusFollowsTheOpenConversation()
    {
        Journey journey(QStringLiteral("keyboard-chat-list"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString ana = StandInData::userId(data, "ana");
        const QString carla = StandInData::userId(data, "carla");
        const QString carlaRoom = StandInData::friendshipId(data, ana, carla);
        QVERIFY(!carlaRoom.isEmpty());
        journey.service().call(
            "POST", QStringLiteral("/__test/messages"),
            QJsonObject{
                {"messages",
                 QJsonArray{QJsonObject{
                     {"conversation", carlaRoom},
                     {"creator", carla},
                     {"content", "Hola Ana"},
                     {"date", QDateTime::currentDateTimeUtc().addDays(-20).toString(Qt::ISODateWithMs)},
                     {"status", 2}}}}});
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));

        QVERIFY(journey.click(QStringLiteral("menuChat")));
        // The hand leaves the widened side menu, which lies over the list's left part.
        QTest::mouseMove(journey.window(),
                         QPoint(journey.window()->width() - 20, journey.window()->height() / 2));
        QQuickItem *bruno = journey.find(QStringLiteral("chatEntry_bruno"), 15000);
        QQuickItem *carlaEntry = journey.find(QStringLiteral("chatEntry_carla"), 15000);
        QVERIFY(bruno && carlaEntry);
        // Whichever stands lower is the row the page's first focus would miss.
        const bool carlaLower = carlaEntry->mapToScene({}).y() > bruno->mapToScene({}).y();
        QQuickItem *lower = carlaLower ? carlaEntry : bruno;
        QQuickItem *upper = carlaLower ? bruno : carlaEntry;
        QVERIFY(waitUntil([&] { return focusIsInPage(journey); }));

        // A click on the lower row opens its conversation and takes the focus there, ringless.
        QVERIFY(journey.click(lower->objectName()));
        QVERIFY(journey.find(QStringLiteral("directChatHeader"), 15000));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, lower->objectName()); }));
        QVERIFY(accessibleState(lower).selected);
        QVERIFY(!accessibleState(upper).selected);
        QVERIFY(!anyRingShows(journey));
        journey.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(focusIsOn(journey, upper->objectName()));
        QVERIFY(focusRingShows(journey));
        journey.screenshot(QStringLiteral("after-click-and-backtab"));

        // Opened on a chosen conversation, the page starts its focus on that row.
        journey.app().router().push(
            QStringLiteral("/chat"),
            QVariantMap{{"id", carlaLower ? carla : StandInData::userId(data, "bruno")},
                        {"name", lower->property("user").toMap().value("name")},
                        {"username", carlaLower ? "carla" : "bruno"}});
        QVERIFY(waitUntil([&] {
            QQuickItem *page = journey.find(QStringLiteral("chatsPageConversation"), 0);
            return page && page->isVisible();
        }));
        QVERIFY(waitUntil([&] {
            QQuickItem *focused = journey.window()->activeFocusItem();
            return focused && focused->objectName() == lower->objectName() && focused != lower;
        }));
        QVERIFY(accessibleState(journey.window()->activeFocusItem()).selected);
        journey.screenshot(QStringLiteral("opened-on-the-lower-row"));
    }

    // The registration's two steps lie side by side on a pager: Tab keeps to the
    // step on screen, before step one is verified and after.
    void theRegistrationStepOutOfViewTakesNoKeyboard()
    {
        Journey journey(QStringLiteral("keyboard-register-steps"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch({QStringLiteral("--open"), QStringLiteral("/register")}),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("registerNext"), 15000));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("nameInput")); }));

        QVERIFY(tabTo(journey, QStringLiteral("registerLogin")));
        const QStringList onStepTwo =
            stopsInside(journey, QStringLiteral("registerLogin"), QStringLiteral("selectPlatform"));
        QVERIFY2(onStepTwo.isEmpty(), qPrintable(onStepTwo.join(QStringLiteral(", "))));
        QVERIFY(focusIsOn(journey, QStringLiteral("registerLogin")));

        // Step one verified with the keyboard: the platform step takes the focus,
        // and Tab goes round it without touching step one.
        QVERIFY(tabTo(journey, QStringLiteral("nameInput")));
        journey.typeText(QStringLiteral("Teclado Nuevo"));
        journey.press(Qt::Key_Tab);
        journey.typeText(QStringLiteral("teclado"));
        journey.press(Qt::Key_Tab);
        journey.typeText(QStringLiteral("teclado@quorvane.test"));
        journey.press(Qt::Key_Tab);
        QVERIFY(focusIsOn(journey, QStringLiteral("passwordInput")));
        journey.typeText(QStringLiteral("secret"));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(QStringLiteral("registerSignUp"), 15000));
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("registerStepBack")); }));
        QQuickItem *pager = journey.find(QStringLiteral("registerPager"));
        QVERIFY(pager);
        QTRY_COMPARE(pager->property("contentX").toReal(), pager->width());
        journey.screenshot(QStringLiteral("register-step-two-focused"));
        const QStringList onStepOne =
            stopsInside(journey, QStringLiteral("registerStepBack"), QStringLiteral("registerForm"));
        QVERIFY2(onStepOne.isEmpty(), qPrintable(onStepOne.join(QStringLiteral(", "))));

        // Back returns to step one, whose first control takes the focus.
        QVERIFY(tabTo(journey, QStringLiteral("registerStepBack")));
        journey.press(Qt::Key_Space);
        QVERIFY(waitUntil([&] { return focusIsOn(journey, QStringLiteral("registerForm")); }));
        const QStringList backOnStepTwo =
            stopsInside(journey, QStringLiteral("registerLogin"), QStringLiteral("selectPlatform"));
        QVERIFY2(backOnStepTwo.isEmpty(), qPrintable(backOnStepTwo.join(QStringLiteral(", "))));
    }
};

QUORVANE_JOURNEY_MAIN(TestKeyboardJourney)
#include "tst_journey_keyboard.moc"
