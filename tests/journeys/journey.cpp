#include "journeys/journey.h"

#include "journeys/pointer_reach.h"

#include "cache/repository_manager.h"
#include "core/failures.h"
#include "core/secure_store.h"
#include "peers/offscreen_screens.h"
#include "peers/stand_in_client.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "state/user/known_profile.h"
#include "ui/components/alerts.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <algorithm>

namespace {

// An ApplicationWindow's items are not all under its content item, and the
// items that views and repeaters make for their rows have no object parent:
// walk the object tree and every item's visual children.
QList<QQuickItem *> visibleItems(QQuickWindow *window)
{
    // Works through a list of pending items, taking from its end, so the result follows no reading
    // order. An item can be reached both as an object child and as a visual child; the seen set
    // keeps it from being listed twice. Without a window the result is empty, which lets callers
    // poll before a client exists.
    QList<QQuickItem *> items;
    if (!window)
        return items;
    QList<QQuickItem *> pending = window->findChildren<QQuickItem *>();
    // The root item holds the content item and the popups' overlay.
    pending.prepend(window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                        : window->contentItem());
    QSet<QQuickItem *> seen;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        items.append(item);
        pending.append(item->childItems());
    }
    return items;
}

// Asks for the property by name, so controls with a text property count as well as plain text
// items. A text property of another type, or none, reads as empty.
QString shownText(const QQuickItem *item)
{
    const QVariant text = item->property("text");
    return text.typeId() == QMetaType::QString ? text.toString() : QString();
}

// The database connection has to be ready before its data is cleared.
QCoro::Task<> emptyCache()
{
    co_await RepositoryManager::instance().database().connection()->ready();
    co_await RepositoryManager::instance().clearAllData();
}

// "1600x1000" gives 1600 by 1000. An unset variable splits into a single part and gives an invalid
// size, which launch() takes as leaving the window as it is.
QSize requestedWindowSize()
{
    const QStringList parts = qEnvironmentVariable("QUORVANE_WINDOW_SIZE").split(u'x');
    if (parts.size() != 2)
        return {};
    return {parts.first().toInt(), parts.last().toInt()};
}

} // namespace

void Journey::useScreen()
{
    const QString asked = qEnvironmentVariable("QUORVANE_JOURNEY_SCREEN", QStringLiteral("1920x1200"));
    const OffscreenScreen screen = OffscreenScreens::parse(QStringLiteral("journey"), asked);
    if (screen.width <= 0)
        qFatal("QUORVANE_JOURNEY_SCREEN is not a screen: %s", qPrintable(asked));
    OffscreenScreens::use({screen});
}

Journey::Journey(QString name)
    : m_name(std::move(name))
{
}

// The client goes first, so that nothing of it still uses the keyring while the stored secrets are
// deleted. The members follow in reverse order of declaration: the service object, and last the
// runtime folder with the configuration in it.
Journey::~Journey()
{
    m_app.reset();
    TaskWait::finish(SecureStore().deleteAll());
}

bool Journey::prepare()
{
    // A private runtime folder: the single-instance lock and the knock socket
    // of this journey's client belong to it alone.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    if (const auto emptied = TaskWait::finish(SecureStore().deleteAll()); !emptied) {
        m_error = QStringLiteral("the keyring could not be emptied: ") + emptied.failure();
        return false;
    }
    // The alert service outlives a client started in this process: an alert an
    // earlier case left open would show over this client's first page.
    Alerts::instance().close();
    // As on a fresh install: an earlier journey's stand-in gave the same people
    // other ids, and its rows would show beside this one's.
    if (const auto emptied = TaskWait::finish(emptyCache()); !emptied) {
        m_error = QStringLiteral("the cache could not be emptied: ") + emptied.failure();
        return false;
    }
    // Started last, so a keyring or cache that could not be emptied ends the preparation before
    // there is a service.
    if (!m_service.start()) {
        m_error = m_service.errorText();
        return false;
    }
    return true;
}

// The helper answers with an error text, empty on success, so a successful call also clears an
// earlier error. writeConfiguration() follows the same pattern.
bool Journey::storeSession(const QString &username)
{
    m_error = StandInClient::storeSession(m_service, username);
    return m_error.isEmpty();
}

bool Journey::storeProfile(const QString &username)
{
    const QJsonValue profile =
        m_service.call("GET", QStringLiteral("/user/info"), QJsonValue(), m_service.signIn(username));
    User user;
    try {
        user = User::fromJson(profile);
    } catch (const Exception &error) {
        m_error = QStringLiteral("the stand-in gave no profile of ") + username + QStringLiteral(": ") +
                  error.toString();
        return false;
    }
    const auto kept = TaskWait::finish(KnownProfile().keep(user));
    if (!kept) {
        m_error = QStringLiteral("the profile could not be kept: ") + kept.failure();
        return false;
    }
    return true;
}

// Uses the room and service addresses as they are at this moment, so setLiveRoomUrl() and
// setServiceUrl() have to be called before launch().
bool Journey::writeConfiguration()
{
    m_error = StandInClient::writeConfiguration(m_service, configurationPath(), QStringLiteral("journey"),
                                                m_liveRoomUrl, m_serviceUrl);
    return m_error.isEmpty();
}

// Expects prepare() to have succeeded. After the launch the router may still be on its way, so up
// to 15 seconds are allowed for it to reach the home page.
bool Journey::launchSignedIn(const QString &username)
{
    if (!storeSession(username) || !launch())
        return false;
    if (!waitUntil([this] { return app().router().location() == QStringLiteral("/home-user"); }, 15000)) {
        m_error =
            QStringLiteral("the signed-in home did not open; the client is at ") + app().router().location();
        return false;
    }
    return true;
}

// Returns as soon as the route is pushed; the caller waits for the page with find() or
// waitForText().
bool Journey::launchSignedInTo(const QString &username, const QString &location)
{
    if (!launchSignedIn(username))
        return false;
    app().router().push(location);
    return true;
}

// Unlike launchSignedIn() it calls prepare() itself and does not wait for the home route. In a
// window of 1600 by 1000 the pointer rests at (800, 500).
bool Journey::launchWithPointerOnPage(const QString &username)
{
    if (!prepare() || !storeSession(username) || !launch())
        return false;
    QTest::mouseMove(window(), QPoint(window()->width() / 2, window()->height() / 2));
    return true;
}

// The configuration is written first because the command line names it. Start-up then runs to its
// end, and the window is sized and activated before any action is sent to it.
bool Journey::launch(const QStringList &arguments, const QString &rootView)
{
    if (!writeConfiguration())
        return false;
    StartupOptions options = StartupOptions::fromArguments(
        QStringList{QStringLiteral("quorvane"), QStringLiteral("--config=") + configurationPath()} +
        arguments);
    if (!rootView.isEmpty())
        options.rootView = rootView;
    // The new client is built before an earlier one still held here is released, so call stop()
    // first when starting a second time.
    m_app = std::make_unique<AppStartup>(options);
    const auto started = TaskWait::finish(m_app->run());
    if (!started) {
        m_error = QStringLiteral("start-up did not finish: ") + started.failure();
        return false;
    }
    // A status means that the process would have ended here, so even status 0 counts as a failed
    // launch; no status means that the client goes on running.
    if (const std::optional<int> exitStatus = *started) {
        m_error = QStringLiteral("start-up ended with status %1").arg(*exitStatus);
        return false;
    }
    if (const QSize size = requestedWindowSize(); size.isValid()) {
        window()->resize(size);
        // As a window maximised on its screen: a size that fills the screen
        // starts at its corner.
        const QRect area = window()->screen()->availableGeometry();
        // The frame is tested, not just the content: a window as large as the screen but placed a
        // few pixels in would stick out, and is moved to the corner.
        if (!area.contains(window()->frameGeometry()))
            window()->setFramePosition(area.topLeft());
    }
    if (!QTest::qWaitForWindowExposed(window()))
        return false;
    // A person's window is the active one; under X without a window manager
    // nothing activates it, and popups then never take the keyboard focus.
    window()->requestActivate();
    return QTest::qWaitForWindowActive(window());
}

void Journey::stop()
{
    m_app.reset();
}

QString Journey::configurationPath() const
{
    return m_runtime.filePath(QStringLiteral("journey.env"));
}

// Lists a match before the matches inside it, and goes on searching below a match. The root itself
// is not tested and must not be null.
QList<QQuickItem *> Journey::itemsNamed(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == objectName)
            found.append(child);
        found += itemsNamed(child, objectName);
    }
    return found;
}

// Null before launch() and after stop(). The searches cope with that, but the pointer and key
// actions need a running client.
QQuickWindow *Journey::window() const
{
    return m_app ? m_app->window().window() : nullptr;
}

// Waits run the event loop itself: the keyring answers the client's token reads
// only then, and every navigation and service call reads the token.
QQuickItem *Journey::find(const QString &objectName, int timeoutMs) const
{
    // Set by the polling function when an item matches, so it is read only after the wait has
    // succeeded. A timeout of 0 asks about the present moment, as dismissAlert() does.
    QQuickItem *found = nullptr;
    const auto shown = [this, &objectName, &found] {
        for (QQuickItem *item : visibleItems(window())) {
            if (item->objectName() == objectName) {
                found = item;
                return true;
            }
        }
        return false;
    };
    return waitUntil(shown, timeoutMs) ? found : nullptr;
}

// A popup is visible from the start of its opening to the end of its closing, but opened only
// while it stands fully open. Visible without opened therefore means a transition is running; both
// true or both false means it rests. Popups are not items, so the search goes over plain objects,
// and without a window there is nothing to wait for.
bool Journey::waitForSettledPopups(QQuickWindow *window, int timeoutMs)
{
    const auto settled = [window] {
        const QList<QObject *> objects = window ? window->findChildren<QObject *>() : QList<QObject *>();
        return std::none_of(objects.begin(), objects.end(), [](const QObject *object) {
            return object->inherits("QQuickPopup") &&
                   object->property("visible").toBool() != object->property("opened").toBool();
        });
    };
    return waitUntil(settled, timeoutMs);
}

// An item that has just been shown may not have its place yet: the layouts
// and positioners around it place it when the window polishes them, before the
// next frame. A press at its place of the moment would land on whatever was
// there before.
bool Journey::waitForLayout() const
{
    return QQuickTest::qWaitForPolish(window());
}

QQuickItem *Journey::findPlaced(const QString &objectName) const
{
    QQuickItem *item = find(objectName);
    return item && waitForLayout() ? item : nullptr;
}

// Popups are given time to settle before the point is worked out, since an open dialog can cover
// the item or hold it. When the point cannot be reached nothing is pressed.
bool Journey::click(const QString &objectName)
{
    QQuickItem *item = findPlaced(objectName);
    if (!item || !waitForSettledPopups(window()))
        return false;
    const std::optional<QPoint> centre = reach(item, QStringLiteral("a click"), 0.5);
    if (!centre)
        return false;
    QTest::mouseClick(window(), Qt::LeftButton, {}, *centre);
    return true;
}

bool Journey::dismissAlert()
{
    if (!waitForSettledPopups(window()))
        return false;
    // Five pixels in from the lower left corner, (5, 995) in a window 1000 high, which lies
    // outside the alert's box. Success is judged by the alert's text going away, not by the click
    // itself.
    QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, window()->height() - 5));
    return waitUntil([this] { return find(QStringLiteral("alertText"), 0) == nullptr; }, 5000);
}

bool Journey::hover(const QString &objectName)
{
    QQuickItem *item = findPlaced(objectName);
    return item && reach(item, QStringLiteral("the pointer"), 0.5);
}

bool Journey::wheel(const QString &objectName, int steps)
{
    QQuickItem *item = findPlaced(objectName);
    if (!item)
        return false;
    const std::optional<QPoint> centre = reach(item, QStringLiteral("the wheel"), 0.5);
    if (!centre)
        return false;
    // One notch of a wheel is 120 units, and a negative value scrolls towards the end: 3 steps
    // send -360.
    const QPoint angle(0, -120 * steps);
    QWheelEvent event(*centre, window()->mapToGlobal(*centre), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window(), &event);
    return true;
}

// Presses a quarter of the way down the item and moves in steps of ten pixels with a short pause
// between them, as views start to follow a drag only after some distance. With dy 25 the loop runs
// at 0, 10 and 20, so the pointer travels 30 pixels; with dy 0 it is pressed and released in
// place.
bool Journey::drag(const QString &objectName, int dy)
{
    QQuickItem *item = findPlaced(objectName);
    if (!item)
        return false;
    const std::optional<QPoint> start = reach(item, QStringLiteral("a drag"), 0.25);
    if (!start)
        return false;
    QPoint at = *start;
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
    const int step = dy > 0 ? 10 : -10;
    for (int moved = 0; std::abs(moved) < std::abs(dy); moved += step) {
        at.ry() += step;
        QTest::mouseMove(window(), at, 16);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at, 16);
    return true;
}

// Goes from the innermost view outwards and scrolls vertically. The item's box is measured anew
// for each view, because scrolling an inner one has moved it.
void Journey::bringIntoView(QQuickItem *item)
{
    const QRectF shownArea(0, 0, window()->width(), window()->height());
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        // The part of the view that lies inside the window. If that is empty, scrolling this view
        // cannot show the item yet, and an outer one gets its turn.
        const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())) & shownArea;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (shown.isEmpty() || (box.top() >= shown.top() && box.bottom() <= shown.bottom()))
            continue;
        // With a view shown from 100 to 500, an item from 560 to 600 gives 100 and its bottom
        // meets the view's bottom; an item starting at 60 gives -40. An item taller than the
        // visible part is aligned by its top.
        const qreal by = box.top() < shown.top() || box.height() > shown.height()
                             ? box.top() - shown.top()
                             : box.bottom() - shown.bottom();
        // The content need not start at 0, so the limits are counted from its origin. Content of
        // 300 in a view of 400 leaves no room to scroll, and the maximum with 0 keeps the lower
        // limit from exceeding the upper one.
        const qreal origin = view->property("originY").toReal();
        const qreal end =
            origin + std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
        // A flick still running would go on moving the content after the new position is set.
        QMetaObject::invokeMethod(view, "cancelFlick");
        view->setProperty("contentY", std::clamp(view->property("contentY").toReal() + by, origin, end));
        waitForLayout();
    }
}

// For an item of 200 by 40, a down of 0.5 gives its point (100, 20) and 0.25 gives (100, 10),
// mapped to the window. The point is worked out at each use, since the item may move between the
// checks.
std::optional<QPoint> Journey::reach(QQuickItem *item, const QString &action, qreal down)
{
    bringIntoView(item);
    const auto point = [item, down] {
        return item->mapToScene(QPointF(item->width() / 2, item->height() * down)).toPoint();
    };
    const auto missed = [this, item, &point] { return PointerReach::missReason(window(), item, point()); };
    // What lies over it may be moving away (a menu narrowing, a list coming to
    // rest): a person waits until they see the item free.
    if (waitForLayout() && waitUntil([&missed] { return missed().isEmpty(); }, 5000)) {
        // Moving the pointer can itself change the page, for instance by opening something on
        // hover, so the point is checked once more before it is handed out.
        QTest::mouseMove(window(), point());
        if (const QString reason = missed(); reason.isEmpty())
            return point();
    }
    m_error = action + QStringLiteral(" on ") + PointerReach::describe(item) +
              QStringLiteral(" cannot reach it: ") + missed();
    qWarning("%s", qPrintable(m_error));
    return std::nullopt;
}

// Sends one key click per character to whatever holds the focus, so a field has to be focused
// first. The characters must belong to Latin-1.
void Journey::typeText(const QString &text)
{
    for (const QChar character : text)
        QTest::keyClick(window(), character.toLatin1());
}

void Journey::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window(), key, modifiers);
}

// Looks once, without waiting, and needs the whole text to match; waitForText() repeats it until
// the time is up.
bool Journey::showsText(const QString &text) const
{
    for (QQuickItem *item : visibleItems(window())) {
        if (shownText(item) == text)
            return true;
    }
    return false;
}

// The order is that of the item walk, and a text can appear twice when a control and the text item
// inside it both report it.
QStringList Journey::shownTexts() const
{
    QStringList texts;
    for (QQuickItem *item : visibleItems(window())) {
        const QString text = shownText(item);
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Limited to real text items and what derives from them, so a button is found through the label
// inside it and not through its own text property.
QList<QQuickItem *> Journey::textItemsShowing(const QString &part) const
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : visibleItems(window())) {
        const bool textItem = item->inherits("QQuickText") || item->inherits("QQuickTextEdit") ||
                              item->inherits("QQuickTextInput");
        if (textItem && shownText(item).contains(part))
            found.append(item);
    }
    return found;
}

bool Journey::waitForText(const QString &text, int timeoutMs) const
{
    return waitUntil([this, &text] { return showsText(text); }, timeoutMs);
}

void Journey::screenshot(const QString &step)
{
    const QString root = qEnvironmentVariable("QUORVANE_SCREENSHOTS");
    // Counted before the folder is looked at, so a step has the same number whether or not
    // pictures are written.
    ++m_step;
    if (root.isEmpty())
        return;
    // Let bindings, images and animations settle before the frame is taken.
    QTest::qWait(400);
    const QString folder = QDir(root).filePath(m_name);
    QDir().mkpath(folder);
    const QString variant = qEnvironmentVariable("QUORVANE_SCREEN_VARIANT");
    // Step 3 named "home" with the variant "dark" gives "03-home-dark.png"; without a variant it
    // is "03-home.png". The two-digit number keeps the files in step order up to 99.
    const QString file = QStringLiteral("%1-%2%3.png")
                             .arg(m_step, 2, 10, QLatin1Char('0'))
                             .arg(step, variant.isEmpty() ? QString() : QLatin1Char('-') + variant);
    window()->grabWindow().save(QDir(folder).filePath(file));
}

// An answer that is not a JSON array comes back as an empty one.
QJsonArray Journey::liveLog()
{
    return m_service.call("GET", QStringLiteral("/__test/live/log")).toArray();
}
