#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/stand_in_data.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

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
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(object ? object->metaObject()->className() : "?"),
             object ? object->objectName() : QString(), face->text(QAccessible::Name));
}

// Every shown control under `face` without a name, or named by its glyph.
void collectFaults(QAccessibleInterface *face, QStringList &faults, int depth = 0)
{
    if (!face || !face->isValid() || depth > 80 || face->state().invisible)
        return;
    if (actsOn(face->role()) && !face->state().disabled) {
        const QString name = face->text(QAccessible::Name).trimmed();
        if (name.isEmpty() || isGlyphName(name))
            faults.append(describe(face));
    }
    for (int index = 0; index < face->childCount(); ++index)
        collectFaults(face->child(index), faults, depth + 1);
}

// Walks the window's accessible tree as a screen reader does, after telling
// the controls that one listens (Qt Quick's controls give their role and name
// only then, also to those built since the last time).
QStringList unnamedControls(QQuickWindow *window)
{
    QAccessible::setActive(true);
    QStringList faults;
    collectFaults(QAccessible::queryAccessibleInterface(window), faults);
    return faults;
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
        if (!journey.find(page.shows, 15000)) {
            faults.append(page.location + QStringLiteral(": never showed ") + page.shows);
            continue;
        }
        // Let lists and fading fields settle.
        QTest::qWait(1500);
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
