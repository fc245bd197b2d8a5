#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QScreen>

namespace {

QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of the item a person sees: inside the window and inside every
// clipping item around it (a scrolled page's viewport).
QRectF seenRectOf(const QQuickItem *item)
{
    QRectF seen = sceneRectOf(item).intersected(QRectF(QPointF(), item->window()->size()));
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at->clip())
            seen = seen.intersected(sceneRectOf(at));
    }
    return seen;
}

bool whollySeen(const QQuickItem *item)
{
    const QRectF whole = sceneRectOf(item);
    const QRectF seen = seenRectOf(item);
    return !whole.isEmpty() && seen.width() >= whole.width() - 1 && seen.height() >= whole.height() - 1;
}

QString describe(const QString &name, const QQuickItem *item)
{
    const QRectF whole = sceneRectOf(item);
    const QRectF seen = seenRectOf(item);
    return QStringLiteral("%1 at %2,%3 %4x%5 shows %6x%7 in a %8x%9 window")
        .arg(name)
        .arg(whole.x())
        .arg(whole.y())
        .arg(whole.width())
        .arg(whole.height())
        .arg(seen.width())
        .arg(seen.height())
        .arg(item->window()->width())
        .arg(item->window()->height());
}

} // namespace

// The client on a laptop's screen (and on scaled screens that leave 1280 x 720
// logical pixels): the window fits the screen, and the controls of each page
// lie inside it, scrolled to where the page scrolls, and take clicks.
class TestSmallScreenJourney : public QObject {
    Q_OBJECT

    // The item with that name wholly in view, after turning the mouse wheel
    // over `page` (towards the end) while it lies below the fold.
    QQuickItem *reach(Journey &journey, const QString &name, const QString &page = {})
    {
        QQuickItem *item = journey.find(name);
        // Each turn waits for the page to move under it, so that turns given
        // faster than the page scrolls do not carry the item past the fold.
        for (int turn = 0; item && !page.isEmpty() && !whollySeen(item) && turn < 30; ++turn) {
            const QPointF before = item->mapToScene(QPointF(0, 0));
            journey.wheel(page, 1);
            if (!waitUntil([&] { return item->mapToScene(QPointF(0, 0)) != before; }, 5000))
                break;
        }
        if (item && !whollySeen(item))
            qWarning().noquote() << describe(name, item);
        return item && whollySeen(item) ? item : nullptr;
    }

private slots:
    void aSmallScreenKeepsEveryControlInReach()
    {
        Journey journey(QStringLiteral("small-screen"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        const QString match = journey.service().createWaitingMatch(journey.service().signIn("ana"),
                                                                   QStringLiteral("Friday night"));
        QVERIFY(!match.isEmpty());
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QQuickWindow *window = journey.window();

        // The window and its frame inside the screen's free area.
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()), "the window leaves the screen");
        QVERIFY(window->minimumWidth() <= area.width() && window->minimumHeight() <= area.height());
        QVERIFY(reach(journey, QStringLiteral("menuLogout")));
        journey.screenshot(QStringLiteral("home"));

        // A direct chat: the message field and the send button.
        QVERIFY(journey.click(QStringLiteral("menuChat")));
        QVERIFY(journey.click(QStringLiteral("chatEntry_bruno")));
        QVERIFY(reach(journey, QStringLiteral("chatInputField")));
        QVERIFY(journey.click(QStringLiteral("chatInputField")));
        QTRY_VERIFY(journey.find(QStringLiteral("chatInputField"))->hasActiveFocus());
        journey.typeText(QStringLiteral("Sent from a laptop"));
        QVERIFY(reach(journey, QStringLiteral("chatSendButton")));
        QVERIFY(journey.click(QStringLiteral("chatSendButton")));
        QVERIFY(journey.find(QStringLiteral("message:Sent from a laptop")));
        QVERIFY(reach(journey, QStringLiteral("menuLogout")));
        journey.screenshot(QStringLiteral("chat"));

        // The match page: its chat's field and button, and the dialog's tabs and
        // its cancellation with the confirmation's buttons.
        journey.app().router().push(QStringLiteral("/match/") + match);
        QVERIFY(journey.find(QStringLiteral("matchRoomHeader")));
        QVERIFY(journey.find(QStringLiteral("matchChatSayHi")));
        QVERIFY(reach(journey, QStringLiteral("chatInputField")));
        QVERIFY(journey.click(QStringLiteral("chatInputField")));
        journey.typeText(QStringLiteral("Room for one more"));
        QVERIFY(reach(journey, QStringLiteral("chatSendButton")));
        QVERIFY(journey.click(QStringLiteral("chatSendButton")));
        QVERIFY(journey.find(QStringLiteral("matchMessage:Room for one more")));
        journey.screenshot(QStringLiteral("match-page"));
        QVERIFY(journey.click(QStringLiteral("matchInfoButton")));
        QVERIFY(journey.find(QStringLiteral("matchDialogDetails")));
        for (const char *tab : {"matchDialogTab_details", "matchDialogTab_edit", "matchDialogTab_players"})
            QVERIFY2(reach(journey, QLatin1String(tab)), tab);
        journey.screenshot(QStringLiteral("match-dialog"));
        QVERIFY(journey.click(QStringLiteral("matchDialogTab_edit")));
        QVERIFY(reach(journey, QStringLiteral("editUpdateButton"), QStringLiteral("editDescriptionField")));
        QVERIFY(reach(journey, QStringLiteral("cancelMatchButton")));
        journey.screenshot(QStringLiteral("match-dialog-edit"));
        // A click beside the dialog closes it.
        QVERIFY(Journey::waitForSettledPopups(window));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, window->height() - 5));
        QTRY_VERIFY(!journey.find(QStringLiteral("matchEditForm"), 0));
        // The cancellation's question and its answers; "Yes" cancels the match.
        QVERIFY(journey.click(QStringLiteral("matchInfoButton")));
        QVERIFY(journey.click(QStringLiteral("matchDialogTab_edit")));
        QVERIFY(journey.click(QStringLiteral("cancelMatchButton")));
        QVERIFY(reach(journey, QStringLiteral("confirmReject")));
        QVERIFY(reach(journey, QStringLiteral("confirmAccept")));
        journey.screenshot(QStringLiteral("match-cancel-confirmation"));
        QVERIFY(journey.click(QStringLiteral("confirmAccept")));
        QVERIFY(waitUntil([&] { return journey.app().router().location() == QStringLiteral("/matches"); },
                          10000));
        QTRY_VERIFY(!journey.find(QStringLiteral("matchEditForm"), 0));

        // Settings: the hub's cards, the profile page's last button and its dialog.
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        for (const char *card :
             {"settingCard_profile", "settingCard_platforms", "settingCard_media", "settingCard_feedback"})
            QVERIFY2(reach(journey, QLatin1String(card), QStringLiteral("settingsPage")), card);
        // The pointer rests on the page, leaving the side menu folded.
        QVERIFY(journey.hover(QStringLiteral("settingsPage")));
        journey.screenshot(QStringLiteral("settings"));
        QVERIFY(journey.click(QStringLiteral("settingCard_profile")));
        QVERIFY(reach(journey, QStringLiteral("deleteAccountButton"), QStringLiteral("deleteAccountButton")));
        QVERIFY(journey.click(QStringLiteral("deleteAccountButton")));
        QVERIFY(reach(journey, QStringLiteral("deleteAccountCancel")));
        QVERIFY(reach(journey, QStringLiteral("deleteAccountConfirm")));
        journey.screenshot(QStringLiteral("delete-account-dialog"));
        QVERIFY(journey.click(QStringLiteral("deleteAccountCancel")));
        QTRY_VERIFY(!journey.find(QStringLiteral("deleteAccountDialog"), 0));

        // Logout, and the guest pages' buttons.
        QVERIFY(reach(journey, QStringLiteral("menuLogout")));
        QVERIFY(journey.click(QStringLiteral("menuLogout")));
        QVERIFY(
            waitUntil([&] { return journey.app().router().path() == QStringLiteral("/welcome"); }, 15000));
        QVERIFY(reach(journey, QStringLiteral("homeLogin"), QStringLiteral("homePage")));
        QVERIFY(reach(journey, QStringLiteral("homeRegister"), QStringLiteral("homePage")));
        journey.screenshot(QStringLiteral("guest-page"));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(reach(journey, QStringLiteral("loginSubmit"), QStringLiteral("authCard")));
        QVERIFY(reach(journey, QStringLiteral("loginRegister"), QStringLiteral("authCard")));
        journey.screenshot(QStringLiteral("sign-in"));
        QVERIFY(journey.click(QStringLiteral("loginRegister")));
        QVERIFY(
            waitUntil([&] { return journey.app().router().path() == QStringLiteral("/register"); }, 10000));
        // The form fades in before its picture is taken.
        QQuickItem *form = journey.find(QStringLiteral("registerForm"));
        QVERIFY(form);
        QVERIFY(waitUntil([form] {
            qreal shown = 1;
            for (const QQuickItem *at = form; at; at = at->parentItem())
                shown *= at->opacity();
            return shown == 1.0;
        }));
        journey.screenshot(QStringLiteral("register"));
    }
};

QUORVANE_JOURNEY_MAIN(TestSmallScreenJourney)

#include "tst_journey_small_screen.moc"
