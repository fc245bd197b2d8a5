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

// Presses Tab (Shift+Tab going back) until the focus is on the named item, as a
// person who cannot use a pointer moves through the window.
bool tabTo(Journey &journey, const QString &objectName, bool back = false, int limit = 80)
{
    for (int step = 0; step < limit; ++step) {
        if (waitUntil([&] { return focusIsOn(journey, objectName); }, 60))
            return true;
        if (back)
            journey.press(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            journey.press(Qt::Key_Tab);
    }
    return focusIsOn(journey, objectName);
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

        // The eye is the next stop: Space shows the password, and the bus still reads nothing.
        QVERIFY(tabTo(journey, QStringLiteral("passwordEye")));
        QVERIFY(focusRingShows(journey));
        journey.press(Qt::Key_Space);
        QTRY_COMPARE(fields.first()->property("echoMode").toInt(), 0);
        QVERIFY(!readableText(fields.first()).contains(QStringLiteral("demo")));
        journey.press(Qt::Key_Return);
        QTRY_VERIFY(fields.first()->property("echoMode").toInt() != 0);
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
        QVERIFY(journey.find(QStringLiteral("chatInputField"), 15000));

        QVERIFY(tabTo(journey, QStringLiteral("chatInputField")));
        journey.typeText(QStringLiteral("Joined by keyboard"));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(QStringLiteral("matchMessage:Joined by keyboard"), 15000));
        journey.screenshot(QStringLiteral("joined-and-wrote"));
    }
};

QUORVANE_JOURNEY_MAIN(TestKeyboardJourney)
#include "tst_journey_keyboard.moc"
