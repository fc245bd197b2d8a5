#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QAccessible>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The words the window shows for that key, in the language it runs in.
QString textOf(const char *key)
{
    return TranslationProvider::instance().text(QString::fromLatin1(key));
}

// The roles a person acts on: each needs a name a screen reader can say.
bool actsOn(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ScrollBar:
    case QAccessible::Dialog:
    case QAccessible::PopupMenu:
        return true;
    default:
        return false;
    }
}

// A Material glyph's ligature name ("arrow_back", "visibility"): one lower-case
// word or words joined by "_", which no text of the tables is.
bool isGlyphName(const QString &name)
{
    static const QRegularExpression glyph(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)*$"));
    return glyph.match(name).hasMatch();
}

QString describe(QAccessibleInterface *face)
{
    QObject *object = face->object();
    const QObject *owner =
        object && object->parent() && object->objectName().isEmpty() ? object->parent() : object;
    return QStringLiteral("%1 %2 (role %3) \"%4\"")
        .arg(QString::fromLatin1(object ? object->metaObject()->className() : "?"),
             owner ? owner->objectName() : QString(), QString::number(face->role(), 16),
             face->text(QAccessible::Name));
}

// Every shown control under `face` without a name, named by its glyph or with
// blanks at an end of its name (read aloud as a pause), and every scroll bar
// that shares its name with another (the reader cannot tell which scrolls what).
void collectFaults(QAccessibleInterface *face, QStringList &faults, QStringList &scrollBars, int depth = 0)
{
    if (!face || !face->isValid() || depth > 80 || face->state().invisible)
        return;
    if (actsOn(face->role()) && !face->state().disabled) {
        const QString name = face->text(QAccessible::Name);
        if (name.trimmed().isEmpty() || isGlyphName(name.trimmed()))
            faults.append(describe(face));
        else if (name != name.trimmed())
            faults.append(describe(face) + QStringLiteral(": blanks at an end of the name"));
        if (face->role() == QAccessible::ScrollBar && scrollBars.contains(name))
            faults.append(describe(face) + QStringLiteral(": a second scroll bar of that name"));
        if (face->role() == QAccessible::ScrollBar)
            scrollBars.append(name);
    }
    for (int index = 0; index < face->childCount(); ++index)
        collectFaults(face->child(index), faults, scrollBars, depth + 1);
}

// Walks the window's accessible tree as a screen reader does, after telling
// the controls that one listens (Qt Quick's controls give their role and name
// only then, also to those built since the last time).
QStringList unnamedControls(QQuickWindow *window)
{
    QAccessible::setActive(true);
    QStringList faults;
    QStringList scrollBars;
    collectFaults(QAccessible::queryAccessibleInterface(window), faults, scrollBars);
    return faults;
}

bool passwordHidden(Journey &journey)
{
    QQuickItem *input = journey.find(QStringLiteral("passwordInput"), 0);
    return input && input->property("echoMode").toInt() != 0;
}

int controlCount(QAccessibleInterface *face, int depth = 0)
{
    if (!face || !face->isValid() || depth > 80 || face->state().invisible)
        return 0;
    int count = actsOn(face->role()) ? 1 : 0;
    for (int index = 0; index < face->childCount(); ++index)
        count += controlCount(face->child(index), depth + 1);
    return count;
}

// The shown faces under `face` in the order a screen reader reads them.
void readInOrder(QAccessibleInterface *face, QList<QAccessibleInterface *> &read, int depth = 0)
{
    if (!face || !face->isValid() || depth > 80 || face->state().invisible)
        return;
    read.append(face);
    for (int index = 0; index < face->childCount(); ++index)
        readInOrder(face->child(index), read, depth + 1);
}

// What a screen reader meets in a message list, in its order: the day headers'
// texts and the bubbles' contents, each with where it stands on screen.
struct Read {
    QString text;
    bool header = false;
    qreal y = 0;
};

// The text of a bubble: its own "content", or its message view's.
QString contentOf(QQuickItem *bubble)
{
    for (QQuickItem *up = bubble; up; up = up->parentItem()) {
        const QVariant content = up->property("content");
        if (content.isValid())
            return content.toString();
    }
    return {};
}

QList<Read> readMessages(QQuickItem *list)
{
    QAccessible::setActive(true);
    QList<QAccessibleInterface *> faces;
    readInOrder(QAccessible::queryAccessibleInterface(list), faces);
    QList<Read> read;
    for (QAccessibleInterface *face : faces) {
        auto *item = qobject_cast<QQuickItem *>(face->object());
        if (!item)
            continue;
        const qreal y = item->mapToScene(QPointF(0, 0)).y();
        if (item->objectName() == QStringLiteral("dayHeader"))
            read.append({item->property("text").toString(), true, y});
        else if (item->objectName() == QStringLiteral("messageBubble"))
            read.append({contentOf(item), false, y});
    }
    return read;
}

// Faults of a read message list: out of screen order, seeded "History N"
// messages out of their order, or a seeded day's first message without its
// header just before it.
QStringList readingFaults(const QList<Read> &read)
{
    QStringList faults;
    int lastNumber = 0;
    for (qsizetype index = 0; index < read.size(); ++index) {
        const Read &at = read.at(index);
        if (index > 0 && at.y < read.at(index - 1).y)
            faults.append(QStringLiteral("\"%1\" is read after \"%2\" but stands above it")
                              .arg(at.text, read.at(index - 1).text));
        if (at.header || !at.text.startsWith(QStringLiteral("History ")))
            continue;
        const int number = at.text.mid(8).toInt();
        if (number < lastNumber)
            faults.append(QStringLiteral("%1 is read after History %2").arg(at.text).arg(lastNumber));
        if ((number == 1 || number == 41) && (index == 0 || !read.at(index - 1).header))
            faults.append(at.text + QStringLiteral(" begins its day without the day's header before it"));
        lastNumber = number;
    }
    return faults;
}

QString describeRead(const QList<Read> &read)
{
    QStringList texts;
    for (const Read &at : read)
        texts.append(at.header ? QLatin1Char('[') + at.text + QLatin1Char(']') : at.text);
    return texts.join(QStringLiteral(" | "));
}

// Sixty messages of ana and bruno on two days long before the stand-in's own:
// "History 1" to "History 40" three days ago, "History 41" to "History 60" two
// days ago, one a minute.
void seedTwoDays(Journey &journey)
{
    const QJsonObject data = journey.service().data();
    const QString ana = StandInData::userId(data, "ana");
    const QString bruno = StandInData::userId(data, "bruno");
    const QString room = StandInData::friendshipId(data, ana, bruno);
    QJsonArray messages;
    const QDate today = QDate::currentDate();
    for (int number = 1; number <= 60; ++number) {
        const QDateTime at = number <= 40 ? QDateTime(today.addDays(-3), QTime(8, 0)).addSecs(number * 60)
                                          : QDateTime(today.addDays(-2), QTime(12, 0)).addSecs(number * 60);
        messages << QJsonObject{{"conversation", room},
                                {"creator", number % 3 == 0 ? ana : bruno},
                                {"content", QStringLiteral("History %1").arg(number)},
                                {"date", at.toUTC().toString(Qt::ISODateWithMs)},
                                {"status", 2}};
    }
    journey.service().call("POST", QStringLiteral("/__test/messages"), QJsonObject{{"messages", messages}});
}

QAccessibleInterface *faceOf(Journey &journey, const QString &objectName)
{
    QAccessible::setActive(true);
    QQuickItem *item = journey.find(objectName);
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

// The accessible name of the popup with that objectName (a popup's item, the
// one the bus reads, is its child), where it is not `name`.
QStringList popupNameFaults(Journey &journey, const QString &objectName, const QString &name)
{
    QAccessible::setActive(true);
    for (QQuickItem *item : journey.window()->findChildren<QQuickItem *>()) {
        if (!item->inherits("QQuickPopupItem") || !item->parent() ||
            item->parent()->objectName() != objectName)
            continue;
        const QString read = QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name);
        return read == name
                   ? QStringList()
                   : QStringList{
                         QStringLiteral("the popup %1 reads \"%2\", not \"%3\"").arg(objectName, read, name)};
    }
    return {QStringLiteral("no popup ") + objectName};
}

// The item's accessible name, where it is not `name`.
QStringList nameFaults(Journey &journey, const QString &objectName, const QString &name)
{
    QAccessibleInterface *face = faceOf(journey, objectName);
    if (!face)
        return {objectName + QStringLiteral(": no accessible face")};
    const QString read = face->text(QAccessible::Name);
    return read == name
               ? QStringList()
               : QStringList{QStringLiteral("%1 reads \"%2\", not \"%3\"").arg(objectName, read, name)};
}

QJsonObject firstGame(Journey &journey)
{
    return journey.service().data().value("games").toArray().at(0).toObject();
}

struct Page {
    QString location;
    // An item the page shows once its content is there.
    QString shows;
};

// Opens each page in turn and checks its accessible tree; returns the faults by page.
QStringList faultsOfPages(Journey &journey, const QList<Page> &pages)
{
    QStringList faults;
    for (const Page &page : pages) {
        journey.app().router().push(page.location);
        QQuickItem *shown = journey.find(page.shows, 15000);
        if (!shown) {
            faults.append(page.location + QStringLiteral(": never showed ") + page.shows);
            continue;
        }
        // The page has faded in and its lists are laid out.
        const auto opaque = [shown] {
            qreal opacity = 1;
            for (const QQuickItem *at = shown; at; at = at->parentItem())
                opacity *= at->opacity();
            return opacity == 1.0;
        };
        if (!waitUntil(opaque) || !journey.waitForLayout()) {
            faults.append(page.location + QStringLiteral(": never settled"));
            continue;
        }
        const int controls = controlCount(QAccessible::queryAccessibleInterface(journey.window()));
        if (controls == 0)
            faults.append(page.location + QStringLiteral(": no control in the accessible tree"));
        for (const QString &fault : unnamedControls(journey.window()))
            faults.append(page.location + QStringLiteral(": ") + fault);
        journey.screenshot(QString(page.location).replace(QLatin1Char('/'), QLatin1Char('_')));
    }
    return faults;
}
} // namespace

// The accessible tree of each main page as a screen reader walks it: every
// control a person can act on has a name, and none is named by its icon.
class TestAccessibleJourney : public QObject {
    Q_OBJECT

private slots:
    void theGuestPagesNameEveryControl()
    {
        Journey journey(QStringLiteral("accessible-guest"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        QStringList faults = unnamedControls(journey.window());
        faults += faultsOfPages(journey, {{QStringLiteral("/login"), QStringLiteral("loginSubmit")},
                                          {QStringLiteral("/register"), QStringLiteral("registerNext")}});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void theSignedInPagesNameEveryControl()
    {
        Journey journey(QStringLiteral("accessible-signed-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Named night"));
        QVERIFY(!match.isEmpty());
        QVERIFY2(journey.launchSignedIn(QStringLiteral("diego")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));
        QStringList faults = unnamedControls(journey.window());
        faults += faultsOfPages(journey,
                                {{QStringLiteral("/chat"), QStringLiteral("chatsPage")},
                                 {QStringLiteral("/match/") + match, QStringLiteral("matchJoinButton")},
                                 {QStringLiteral("/platform/4/") + firstGame(journey).value("_id").toString(),
                                  QStringLiteral("gameMatch-") + match},
                                 {QStringLiteral("/matches"), QStringLiteral("matchesFilter0")},
                                 {QStringLiteral("/notifications"), QStringLiteral("notificationBell")},
                                 {QStringLiteral("/settings"), QStringLiteral("settingCard_platforms")}});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The language menu, the match dialog with its tabs' fields and buttons, and
    // the registration's link read with their names.
    void theMenusAndTheMatchDialogAreNamed()
    {
        Journey journey(QStringLiteral("accessible-dialogs"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        // A reader listens before the menu opens.
        QAccessible::setActive(true);
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.find(QStringLiteral("languageEs")));
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        QStringList faults = unnamedControls(journey.window());
        faults += popupNameFaults(journey, QStringLiteral("languageMenu"), textOf("GENERAL.CHANGE_LANGUAGE"));
        journey.screenshot(QStringLiteral("language-menu"));
        journey.press(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !journey.find(QStringLiteral("languageEs"), 0); }));
        QVERIFY(journey.click(QStringLiteral("homeRegister")));
        QVERIFY(journey.find(QStringLiteral("registerLogin")));
        faults +=
            nameFaults(journey, QStringLiteral("registerLogin"), textOf("REGISTER.SUB_LOGIN").trimmed());
        journey.stop();

        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Named night"));
        QVERIFY(!match.isEmpty());
        QVERIFY2(journey.launchSignedInTo(QStringLiteral("ana"), QStringLiteral("/match/") + match),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("matchInfoButton")));
        QVERIFY(journey.find(QStringLiteral("matchDialogDetails")));
        QVERIFY(Journey::waitForSettledPopups(journey.window()));
        faults += unnamedControls(journey.window());
        faults += popupNameFaults(journey, QStringLiteral("matchDialog"), textOf("A11Y.MATCH_DETAILS"));
        QVERIFY(journey.click(QStringLiteral("matchDialogTab_edit")));
        QVERIFY(journey.find(QStringLiteral("cancelMatchButton")));
        QVERIFY(journey.waitForLayout());
        faults += unnamedControls(journey.window());
        journey.screenshot(QStringLiteral("match-dialog-edit"));
        faults += nameFaults(journey, QStringLiteral("cancelMatchButton"), textOf("MATCH.CANCEL_MATCH"));
        faults += nameFaults(journey, QStringLiteral("editDateField"), textOf("MATCH.DATE_FIELD"));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The sign-in page's two links are links, and the eye is a toggle whose
    // press action checks it.
    void theSignInLinksAreLinksAndTheEyeIsAToggle()
    {
        Journey journey(QStringLiteral("accessible-sign-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch({QStringLiteral("--open"), QStringLiteral("/login")}),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("loginSubmit"), 15000));
        for (const char *link : {"loginForgotPassword", "loginRegister"}) {
            QAccessibleInterface *face = faceOf(journey, QString::fromLatin1(link));
            QVERIFY2(face, link);
            QCOMPARE(face->role(), QAccessible::Link);
            QVERIFY(face->state().focusable);
            QVERIFY(!face->text(QAccessible::Name).isEmpty());
        }
        QCOMPARE(faceOf(journey, QStringLiteral("loginForgotPassword"))->text(QAccessible::Name),
                 textOf("LOGIN.FORGOT_PASSWORD"));
        QCOMPARE(faceOf(journey, QStringLiteral("loginRegister"))->text(QAccessible::Name),
                 textOf("LOGIN.SUB_REGISTER"));

        QAccessibleInterface *eye = faceOf(journey, QStringLiteral("passwordEye"));
        QVERIFY(eye);
        QVERIFY(eye->state().checkable);
        QVERIFY(!eye->state().checked);
        QAccessibleActionInterface *actions = eye->actionInterface();
        QVERIFY(actions);
        const QStringList names = actions->actionNames();
        const QString press = names.contains(QAccessibleActionInterface::toggleAction())
                                  ? QAccessibleActionInterface::toggleAction()
                                  : QAccessibleActionInterface::pressAction();
        actions->doAction(press);
        QTRY_VERIFY(faceOf(journey, QStringLiteral("passwordEye"))->state().checked);
        QTRY_VERIFY(!passwordHidden(journey));
        QVERIFY(unnamedControls(journey.window()).isEmpty());
    }

    // A conversation reads oldest first, as it stands on screen, each day's header
    // before its messages; so after an older page and after a message is sent.
    void aConversationReadsInTheOrderItShows()
    {
        Journey journey(QStringLiteral("accessible-reading-order"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        seedTwoDays(journey);
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));
        QVERIFY(journey.click(QStringLiteral("menuChat")));
        QVERIFY(journey.click(QStringLiteral("chatEntry_bruno")));
        QQuickItem *history = journey.find(QStringLiteral("chatHistoryList"), 15000);
        QVERIFY(history);
        QVERIFY(journey.find(QStringLiteral("message:Joined. See you there."), 15000));
        QList<Read> read;
        QTRY_VERIFY2((read = readMessages(history)).size() >= 5, qPrintable(describeRead(read)));
        QTRY_VERIFY2(
            readingFaults(read = readMessages(history)).isEmpty(),
            qPrintable(readingFaults(read).join(QLatin1Char('\n')) + QLatin1Char('\n') + describeRead(read)));
        QCOMPARE(faceOf(journey, QStringLiteral("chatHistoryList"))->text(QAccessible::Name),
                 textOf("A11Y.MESSAGE_LIST"));

        // Up to the first message: the older page joins above and reads first.
        for (int step = 0; step < 60 && !journey.find(QStringLiteral("message:History 1"), 0); ++step) {
            QVERIFY(journey.drag(QStringLiteral("chatHistoryList"), int(history->height() / 3)));
            QVERIFY(waitUntil([&] { return !history->property("moving").toBool(); }, 5000));
        }
        QVERIFY2(journey.find(QStringLiteral("message:History 1"), 5000),
                 qPrintable(describeRead(readMessages(history))));
        QTRY_VERIFY2(
            readingFaults(read = readMessages(history)).isEmpty(),
            qPrintable(readingFaults(read).join(QLatin1Char('\n')) + QLatin1Char('\n') + describeRead(read)));
        QVERIFY2(!read.isEmpty() && read.first().header, qPrintable(describeRead(read)));
        journey.screenshot(QStringLiteral("oldest"));

        // A sent message, pending and then confirmed, is read last.
        QQuickItem *field = journey.find(QStringLiteral("chatInputField"));
        QVERIFY(field);
        QAccessibleInterface *panel = nullptr;
        for (QQuickItem *up = field->parentItem(); up && !panel; up = up->parentItem()) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(up);
            if (face && face->role() == QAccessible::Pane)
                panel = face;
        }
        QVERIFY(panel);
        QCOMPARE(panel->text(QAccessible::Name), textOf("A11Y.MESSAGE_PANEL"));
        QVERIFY(journey.click(QStringLiteral("chatInputField")));
        journey.typeText(QStringLiteral("Read me last"));
        journey.press(Qt::Key_Return);
        QVERIFY(journey.find(QStringLiteral("message:Read me last"), 15000));
        QTRY_VERIFY2((read = readMessages(history)).size() > 1 &&
                         read.last().text == QStringLiteral("Read me last"),
                     qPrintable(describeRead(read)));
        QTRY_VERIFY2(readingFaults(read = readMessages(history)).isEmpty(),
                     qPrintable(readingFaults(read).join(QLatin1Char('\n'))));
        QVERIFY(unnamedControls(journey.window()).isEmpty());
    }

    // A match's group chat reads oldest first too, as it stands on screen.
    void aMatchChatReadsInTheOrderItShows()
    {
        Journey journey(QStringLiteral("accessible-match-chat"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QJsonObject data = journey.service().data();
        const QString match = data.value("matches").toArray().at(0).toObject().value("_id").toString();
        QVERIFY(!match.isEmpty());
        // Four older messages two days before the stand-in's own two.
        QJsonArray messages;
        for (int number = 1; number <= 4; ++number) {
            const QDateTime at(QDate::currentDate().addDays(-2), QTime(18, number));
            messages << QJsonObject{{"conversation", match},
                                    {"creator", StandInData::userId(data, number % 2 ? "bruno" : "ana")},
                                    {"content", QStringLiteral("Plan %1").arg(number)},
                                    {"date", at.toUTC().toString(Qt::ISODateWithMs)},
                                    {"status", 2},
                                    {"type", 2}};
        }
        journey.service().call("POST", QStringLiteral("/__test/messages"),
                               QJsonObject{{"messages", messages}});
        QVERIFY2(journey.launchSignedInTo(QStringLiteral("ana"), QStringLiteral("/match/") + match),
                 qPrintable(journey.errorText()));
        QQuickItem *list = journey.find(QStringLiteral("matchChatList"), 15000);
        QVERIFY(list);
        QVERIFY(journey.find(QStringLiteral("matchMessage:@bruno you do!"), 15000));
        QList<Read> read;
        QTRY_VERIFY2((read = readMessages(list)).size() >= 8, qPrintable(describeRead(read)));
        QTRY_VERIFY2(
            readingFaults(read = readMessages(list)).isEmpty(),
            qPrintable(readingFaults(read).join(QLatin1Char('\n')) + QLatin1Char('\n') + describeRead(read)));
        QVERIFY2(read.first().header, qPrintable(describeRead(read)));
        QStringList contents;
        for (const Read &at : read) {
            if (!at.header)
                contents.append(at.text);
        }
        QCOMPARE(contents,
                 (QStringList{QStringLiteral("Plan 1"), QStringLiteral("Plan 2"), QStringLiteral("Plan 3"),
                              QStringLiteral("Plan 4"), QStringLiteral("Who brings the snacks?"),
                              QStringLiteral("@bruno you do!")}));
        QCOMPARE(faceOf(journey, QStringLiteral("matchChatList"))->text(QAccessible::Name),
                 textOf("A11Y.MESSAGE_LIST"));
    }

    // A conversation's bubbles read as their author, text and time.
    void aConversationNamesItsBubbles()
    {
        Journey journey(QStringLiteral("accessible-chat"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("sideMenuBox")));
        QVERIFY(journey.click(QStringLiteral("menuChat")));
        QVERIFY(journey.click(QStringLiteral("chatEntry_bruno")));
        QQuickItem *history = journey.find(QStringLiteral("chatHistoryList"), 15000);
        QVERIFY(history);
        QVERIFY(waitUntil(
            [&] { return !Journey::itemsNamed(history, QStringLiteral("messageBubble")).isEmpty(); }));
        QAccessible::setActive(true);
        const QList<QQuickItem *> bubbles = Journey::itemsNamed(history, QStringLiteral("messageBubble"));
        for (QQuickItem *bubble : bubbles) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(bubble);
            QVERIFY(face);
            const QString content = bubble->property("content").toString();
            const QString name = face->text(QAccessible::Name);
            QVERIFY2(name.contains(content) &&
                         name.contains(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}"))),
                     qPrintable(name));
            QVERIFY2(name.startsWith(QStringLiteral("Bruno Silva: ")) ||
                         name.startsWith(QStringLiteral("You: ")) || name.startsWith(QStringLiteral("Tú: ")),
                     qPrintable(name));
        }
        QVERIFY(unnamedControls(journey.window()).isEmpty());
    }
};

QUORVANE_JOURNEY_MAIN(TestAccessibleJourney)
#include "tst_journey_accessible.moc"
