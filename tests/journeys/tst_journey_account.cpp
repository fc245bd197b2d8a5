/*
 * Drives the client's guest pages as a visitor would, by clicks, keys, wheel turns and D-Bus
 * calls, and checks the outcome on screen, in the requests the service recorded and in the secure
 * store. Each test makes its own Journey and calls prepare() before using the service or
 * launching. In most tests the client then runs inside this process, so waits have to keep the
 * event loop turning; the command-line and bus-activation tests run it as a separate program
 * instead. The helpers at the top turn polling into yes-or-no answers for QVERIFY. The reset-link
 * tests also search log lines, logger histories and /proc for the token.
 */
#include "core/application_id.h"
#include "core/debug_output.h"
#include "core/routing_logger.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "peers/command_line_watch.h"
#include "peers/private_session_bus.h"
#include "peers/stand_in_data.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Looks the text up at the moment of the call, in the same process-wide provider the in-process
// client can use. Call it after the language has been picked: an expectation computed earlier
// would be in the former language.
QString textOf(const char *key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(QString::fromLatin1(key), params);
}

QString routerPath(Journey &journey)
{
    return journey.app().router().path();
}

// Returns the router's location as it stands and checks no session itself; a test that wants proof
// of a session also reads the stored token.
QString signedInLocation(Journey &journey)
{
    return journey.app().router().location();
}

// The waits below run the event loop itself: every navigation reads the
// session from the keyring, whose answers QTest's waits can hold back.
bool reachesLocation(Journey &journey, const QString &location, int timeoutMs = 15000)
{
    // The predicate is evaluated again on each poll, so it reads the router's current location and
    // not a copy taken at the start. Capturing by reference works because the wait ends before
    // this function returns.
    return waitUntil([&journey, &location] { return signedInLocation(journey) == location; }, timeoutMs);
}

bool reachesPath(Journey &journey, const QString &path, int timeoutMs = 15000)
{
    return waitUntil([&journey, &path] { return routerPath(journey) == path; }, timeoutMs);
}

// Filters the service's request log by exact method and path and keeps the log's order, so size()
// counts attempts and first() is the earliest one. Tests that count a single step call
// clearRequests() just before it. No match gives an empty array, on which first() must not be
// called.
QJsonArray requestsTo(Journey &journey, const QString &method, const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QJsonObject request = entry.toObject();
        // An entry without one of these fields reads as an empty string there, so it simply does
        // not match.
        if (request.value(u"method").toString() == method && request.value(u"path").toString() == path)
            found.append(request);
    }
    return found;
}

// Where a journey that did not arrive stands: the client's location, what it
// asked the service and what it shows (an alert says why a step was refused).
QString whereTheClientStands(Journey &journey)
{
    return QStringLiteral("the client is at %1 after %2 sign-up and %3 sign-in requests and shows: %4")
        .arg(signedInLocation(journey))
        .arg(requestsTo(journey, "POST", QStringLiteral("/auth/sign-up")).size())
        .arg(requestsTo(journey, "POST", QStringLiteral("/auth/sign-in")).size())
        .arg(journey.shownTexts().join(QStringLiteral(" | ")));
}

QJsonObject bodyOf(const QJsonValue &request)
{
    // The log keeps a body as text, so it is parsed here. Text that is not a JSON object gives an
    // empty object, and a later comparison then fails on the missing value.
    return QJsonDocument::fromJson(request.toObject().value(u"body").toString().toUtf8()).object();
}

QString fieldText(Journey &journey, const QString &field)
{
    // Fields are addressed by a base name: "username" becomes the item "usernameInput". An item
    // that is not found gives a null string.
    QQuickItem *input = journey.find(field + QStringLiteral("Input"));
    return input ? input->property("text").toString() : QString();
}

// The item and all its ancestors are fully opaque: the pages and fields fade
// in, and a person waits until they can see the field.
bool fullyShown(const QQuickItem *item)
{
    // Opacity multiplies down the item tree, but each item reports only its own: a field at 1
    // inside a page at 0.5 is still half faded. Hence the walk up to the root. A null item would
    // count as shown, so callers check for null first.
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 1)
            return false;
    }
    return true;
}

bool waitUntilShown(Journey &journey, const QString &objectName)
{
    // The item is looked up once and then polled through the same pointer, so it has to stay alive
    // while it fades in. A missing item fails here without the ten-second wait.
    QQuickItem *item = journey.find(objectName);
    return item && waitUntil([item] { return fullyShown(item); }, 10000);
}

// Turns the wheel over `over` until the item's centre rests inside the window
// (the wheel scrolls smoothly, so it waits for the view to stop).
bool scrollIntoView(Journey &journey, const QString &objectName, const QString &over)
{
    QQuickItem *item = journey.find(objectName);
    // Only the vertical position matters for scrolling, so x is left at 0. The lambda uses the
    // item without a check; the loop condition tests the pointer before the body first calls it.
    const auto centre = [item] { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
    for (int turn = 0; item && turn < 20; ++turn) {
        // Two equal readings 100 ms apart count as standing still. Measuring during the smooth
        // scroll would accept a position the item is about to leave, and the click that follows
        // would miss it.
        qreal before = centre();
        QTest::qWait(100);
        // qFuzzyCompare works relative to the size of its arguments and is useless near 0. Adding
        // 1 to both sides keeps it meaningful when the centre rests at the window's top edge: 0
        // and 0.0000000000001 then compare as equal.
        while (!qFuzzyCompare(1 + before, 1 + centre())) {
            before = centre();
            QTest::qWait(100);
        }
        // Both bounds are strict. In a window 800 high a centre at 799 is accepted, while 0 or 800
        // lies on the edge and takes another turn.
        if (before > 0 && before < journey.window()->height())
            return true;
        // At this point a positive centre can only be at or past the bottom edge, so the item is
        // below the view; otherwise it is above. The sign of the turn follows from that, and an
        // overshoot is corrected by the next turn.
        journey.wheel(over, before > 0 ? 2 : -2);
    }
    // Reached when the item does not exist or when twenty turns did not bring it into view.
    return false;
}

// Clicks into the field once it shows, empties it as a person selecting all
// would, and types.
bool typeInto(Journey &journey, const QString &field, const QString &text)
{
    const QString input = field + QStringLiteral("Input");
    // The order matters: a click during the fade could land before a person would see the field,
    // and typing without a successful click would go to whatever has the focus.
    if (!waitUntilShown(journey, input) || !journey.click(input))
        return false;
    // Without emptying the field first, a second call would add to what is there: "nuevo" typed
    // after "ana" would give "ananuevo". On an empty field the two key presses change nothing.
    journey.press(Qt::Key_A, Qt::ControlModifier);
    journey.press(Qt::Key_Backspace);
    journey.typeText(text);
    return true;
}

// The item is drawn whole inside the window, nothing of it cut off at an edge.
bool wholeInWindow(Journey &journey, const QString &objectName)
{
    const QQuickItem *item = journey.find(objectName);
    if (!item)
        return false;
    // The rectangle is taken in scene coordinates, so the position, scale and scroll offset of
    // every ancestor are already in it and it can be compared with the window directly.
    const QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF window(0, 0, journey.window()->width(), journey.window()->height());
    if (window.contains(drawn))
        return true;
    // A window too low for the item and what is above it: its page scrolls,
    // and at the end of the scroll the item's end shows.
    QQuickItem *view = item->parentItem();
    // The class is matched by name because QQuickFlickable is private to Qt Quick and has no
    // public header. inherits() also accepts subclasses, so a ListView or GridView counts as the
    // scrolling view too.
    while (view && !view->inherits("QQuickFlickable"))
        view = view->parentItem();
    // With nothing to scroll, the part outside the window cannot be reached, so the item counts as
    // cut off.
    if (!view)
        return false;
    // Kept so that the view can be put back below; the check must leave the page as the next step
    // expects to find it.
    const qreal start = view->property("contentY").toReal();
    // Jumps to the end of the scroll range. With originY 0, a content height of 900 and a view
    // height of 600, contentY becomes 300, and everything in the content moves up by 300 compared
    // with contentY 0.
    view->setProperty("contentY", view->property("originY").toReal() +
                                      view->property("contentHeight").toReal() - view->height());
    const qreal end = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).bottom();
    view->setProperty("contentY", start);
    // The two edges come from different moments: the top from before the scroll, the bottom from
    // its end. An item starting at 100 and ending at 850 in a window 600 high passes if the scroll
    // brings its end to 600 or less.
    return end <= window.bottom() && drawn.top() >= window.top();
}

bool submitEnabled(Journey &journey, const QString &button)
{
    // The 0 asks for the button as things stand now, since callers poll this function themselves.
    // A button that is not there counts as not enabled.
    QQuickItem *item = journey.find(button, 0);
    return item && item->isEnabled();
}

// Picks a language in the landing page's menu and waits for its title.
bool pickLanguage(Journey &journey, const QString &entry, const QString &title)
{
    // The chain stops at the first step that fails, so the menu entry is not clicked unless the
    // menu was. The title is passed in literally and proves that the language really changed.
    return journey.find(QStringLiteral("homePage")) && journey.click(QStringLiteral("languageSelector")) &&
           journey.click(entry) && journey.waitForText(title);
}

// Reads the entry through a SecureStore of its own, not through the client's objects, and hands
// back the finished result so that tests can compare it directly. std::nullopt means there is no
// entry under the key, which is how the tests recognise that no session was kept.
std::optional<QString> stored(const char *key)
{
    return QTASK_VALUE(SecureStore().read(QString::fromLatin1(key)));
}

// Every line the client writes while this lives: the debug output and Qt's own
// messages (which still reach the handler that was there before).
class WrittenLines {
public:
    // The target list is set before either hook is installed, because both write through s_lines
    // and a line may arrive as soon as a hook is in place. The hooks share static state, so only
    // one instance may live at a time.
    WrittenLines()
    {
        s_lines = &m_lines;
        m_previousSink = DebugOutput::setSink([](const QString &line) { s_lines->append(line); });
        s_previousHandler = qInstallMessageHandler(&WrittenLines::capture);
    }
    // Undoes the constructor in reverse. s_lines is cleared last because the sink appends through
    // it without a null check, so the former sink has to be back in place by then.
    ~WrittenLines()
    {
        DebugOutput::setSink(m_previousSink);
        // The error reporter may have put its own handler over this one; it
        // then goes on forwarding here, where nothing is kept any more.
        const QtMessageHandler current = qInstallMessageHandler(s_previousHandler);
        // qInstallMessageHandler tells which handler was active only by replacing it. If that was
        // not capture, another handler has been laid over it since and is put back, so that it
        // goes on working after the test.
        if (current != &WrittenLines::capture)
            qInstallMessageHandler(current);
        s_lines = nullptr;
    }
    // s_lines points at this object's own list, and the destructor restores global hooks. A copy
    // would restore them a second time.
    WrittenLines(const WrittenLines &) = delete;
    WrittenLines &operator=(const WrittenLines &) = delete;

    // Searches each line separately for the exact substring, so text that is split over two lines
    // or written in another encoding is not found.
    bool mention(const QString &secret) const
    {
        return std::any_of(m_lines.cbegin(), m_lines.cend(),
                           [&secret](const QString &line) { return line.contains(secret); });
    }

private:
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &line)
    {
        // The pointer is null once the object is gone, yet a handler installed on top may still
        // forward to this function.
        if (s_lines)
            s_lines->append(line);
        if (s_previousHandler)
            s_previousHandler(type, context, line);
    }

    // A Qt message handler is a plain function pointer with no room for user data, so the list and
    // the handler to forward to have to be static.
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;
    QStringList m_lines;
    DebugOutput::Sink m_previousSink;
};

bool historyMentions(const Logger &logger, const QString &secret)
{
    // Searches the formatted text of each entry the logger keeps in memory. This covers entries
    // that never reached the debug output and so would be missed by WrittenLines.
    const QList<LogEntry> &history = logger.history();
    return std::any_of(history.cbegin(), history.cend(),
                       [&secret](const LogEntry &entry) { return entry.formatted().contains(secret); });
}

// A desktop's call to the client's org.freedesktop.Application, answered
// while the event loop runs (the client may be this very process).
QDBusMessage callApplication(QDBusConnection &bus, const QString &method, const QVariantList &arguments,
                             int timeoutMs = 20000)
{
    QDBusMessage call = QDBusMessage::createMethodCall(ApplicationId::name, ApplicationId::objectPath,
                                                       QStringLiteral("org.freedesktop.Application"), method);
    call.setArguments(arguments);
    // The call is asynchronous because a blocking one would stop the event loop that a client in
    // this process needs in order to answer.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    // Waits five seconds longer than the call's own limit: with 20000 ms the watcher gets 25000
    // ms. A call nobody answers therefore ends with D-Bus's timeout error and not with an
    // unfinished watcher. The default message returned otherwise is of type InvalidMessage, so a
    // comparison with ReplyMessage fails in both cases.
    waitUntil([&watcher] { return watcher.isFinished(); }, timeoutMs + 5000);
    return watcher.isFinished() ? watcher.reply() : QDBusMessage();
}

QByteArray procFile(const QString &pid, const char *name)
{
    // A process may end between being listed and being read, or belong to another user. Either way
    // the file does not open and the result is empty, which matches nothing.
    QFile file(QStringLiteral("/proc/") + pid + u'/' + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every process of the machine whose arguments or environment hold `secret`,
// as any local user could read them.
QStringList processesHolding(const QByteArray &secret)
{
    QStringList found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        bool number = false;
        // /proc also holds directories such as "sys" and links such as "self". Only names that are
        // numbers are processes, and skipping "self" keeps this process from being listed twice.
        pid.toInt(&number);
        if (!number)
            continue;
        const QByteArray commandLine = procFile(pid, "cmdline");
        // The environment is read only if the arguments did not match. The kernel separates
        // arguments with NUL bytes, which would cut the text short when printed, so they become
        // spaces. A match in the environment is also reported by pid and command line.
        if (commandLine.contains(secret) || procFile(pid, "environ").contains(secret))
            found.append(pid + u' ' + QString::fromUtf8(QByteArray(commandLine).replace('\0', ' ')));
    }
    return found;
}

} // namespace

// The guest pages as a visitor meets them: the landing page, sign-up, sign-in,
// password recovery and the password-reset link, from the command line and from
// a later launch.
class TestAccountJourney : public QObject {
    Q_OBJECT

private slots:
    // Step one is refused twice, first for the user name and then for the address, each time with
    // the other value free, so each message can come from one cause only. Step two is then refused
    // for lack of a platform before the sign-up goes through.
    void signingUpChecksTheNameThenCreatesTheAccountWithItsPlatforms()
    {
        Journey journey(QStringLiteral("account-sign-up"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("homeRegister")));
        QVERIFY(journey.find(QStringLiteral("registerForm")));
        QVERIFY(reachesPath(journey, QStringLiteral("/register")));

        QVERIFY(typeInto(journey, QStringLiteral("name"), QStringLiteral("Nuevo Jugador")));
        QVERIFY(typeInto(journey, QStringLiteral("username"), QStringLiteral("ana")));
        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("nuevo@quorvane.test")));
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("secret")));
        journey.screenshot(QStringLiteral("step-one"));
        QVERIFY(journey.click(QStringLiteral("registerNext")));
        QVERIFY(journey.waitForText(textOf("ERRORS.SERVER.USERNAME_IN_USE")));
        journey.screenshot(QStringLiteral("name-taken"));
        QVERIFY(journey.dismissAlert());
        // A refusal must not cost the visitor what they typed, so the fields are compared after
        // the alert has been closed.
        QCOMPARE(fieldText(journey, QStringLiteral("username")), QStringLiteral("ana"));
        QCOMPARE(fieldText(journey, QStringLiteral("email")), QStringLiteral("nuevo@quorvane.test"));

        QVERIFY(typeInto(journey, QStringLiteral("username"), QStringLiteral("nuevo")));
        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("ana@quorvane.test")));
        QVERIFY(journey.click(QStringLiteral("registerNext")));
        QVERIFY(journey.waitForText(textOf("ERRORS.SERVER.EMAIL_IN_USE")));
        QVERIFY(journey.dismissAlert());
        QCOMPARE(fieldText(journey, QStringLiteral("email")), QStringLiteral("ana@quorvane.test"));
        QCOMPARE(fieldText(journey, QStringLiteral("name")), QStringLiteral("Nuevo Jugador"));

        // A swipe towards step two before step one passed stays on step one.
        QQuickItem *pager = journey.find(QStringLiteral("registerPager"));
        QVERIFY(pager);
        // The swipe starts near the right edge, at 90 % of the width and half the height, to leave
        // room for a long move to the left.
        QPoint at = pager->mapToScene(QPointF(pager->width() * 0.9, pager->height() / 2)).toPoint();
        QTest::mousePress(journey.window(), Qt::LeftButton, {}, at);
        // Forty moves of 15 pixels drag 600 pixels to the left, with 16 ms between them so that
        // the pager sees a drag and not a jump.
        for (int step = 0; step < 40; ++step) {
            at.rx() -= 15;
            QTest::mouseMove(journey.window(), at, 16);
        }
        QTest::mouseRelease(journey.window(), Qt::LeftButton, {}, at, 16);
        // The pager may still be sliding back when the button is released, so the position is
        // polled. A contentX of 0 is step one; one full pager width, checked further down, is step
        // two.
        QTRY_COMPARE(pager->property("contentX").toReal(), 0.0);
        QVERIFY(!journey.find(QStringLiteral("registerSignUp"), 0));

        // Only the address is corrected. The name, user name and password are still those typed
        // before, and the request checked at the end proves it.
        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("nuevo@quorvane.test")));
        QVERIFY(journey.click(QStringLiteral("registerNext")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("registerSignUp")));
        QTRY_COMPARE(pager->property("contentX").toReal(), pager->width());
        journey.screenshot(QStringLiteral("step-two"));

        // Empties the log so that the zero checked after the refusal and the single sign-up
        // checked at the end count from here.
        journey.service().clearRequests();
        QVERIFY(scrollIntoView(journey, QStringLiteral("registerSignUp"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("registerSignUp")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.SELECT_PLATFORMS")));
        journey.screenshot(QStringLiteral("no-platform"));
        QVERIFY(journey.dismissAlert());
        // The missing platform is caught in the client: the alert appears without any sign-up
        // request being sent.
        QCOMPARE(requestsTo(journey, "POST", QStringLiteral("/auth/sign-up")).size(), 0);

        QVERIFY(scrollIntoView(journey, QStringLiteral("platformToggle4"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("platformToggle4")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("registerSignUp"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("registerSignUp")));
        QVERIFY(reachesLocation(journey, QStringLiteral("/home-user"), 15000));
        const QJsonArray signUps = requestsTo(journey, "POST", QStringLiteral("/auth/sign-up"));
        QCOMPARE(signUps.size(), 1);
        // The body is compared field by field with what was typed over the several attempts. The
        // toggle's number arrives as the JSON number 4 in an array, not as text.
        const QJsonObject sent = bodyOf(signUps.first());
        QCOMPARE(sent.value(u"username").toString(), QStringLiteral("nuevo"));
        QCOMPARE(sent.value(u"email").toString(), QStringLiteral("nuevo@quorvane.test"));
        QCOMPARE(sent.value(u"name").toString(), QStringLiteral("Nuevo Jugador"));
        QCOMPARE(sent.value(u"password").toString(), QStringLiteral("secret"));
        QCOMPARE(sent.value(u"platforms").toArray(), QJsonArray{4});
        // A sign-up signs the player in as well, so both halves of the session must be stored
        // without a visit to the sign-in page.
        QVERIFY(stored("token").has_value());
        QVERIFY(stored("userId").has_value());
        journey.screenshot(QStringLiteral("signed-in"));
    }

    // Submits the same form three times: with a wrong password, to a service that does not answer,
    // and with the right password. The user name is typed once and has to survive the first two
    // attempts.
    void signingInStripsSpacesKeepsARefusedFormAndOutlivesASilentService()
    {
        Journey journey(QStringLiteral("account-sign-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.find(QStringLiteral("loginForm")));
        // The landing page had no back bar: the sign-in page's frame is that much shorter.
        QVERIFY(wholeInWindow(journey, QStringLiteral("authCard")));

        QVERIFY(typeInto(journey, QStringLiteral("username"), QStringLiteral(" a n a ")));
        // The spaces are gone from the field itself and not just from the request, whose body is
        // checked separately after the refusal.
        QCOMPARE(fieldText(journey, QStringLiteral("username")), QStringLiteral("ana"));
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("not-her-password")));
        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("loginSubmit")));
        QVERIFY(journey.waitForText(textOf("ERRORS.SERVER.INVALID_CREDENTIALS")));
        journey.screenshot(QStringLiteral("refused"));
        QVERIFY(journey.dismissAlert());
        QCOMPARE(bodyOf(requestsTo(journey, "POST", QStringLiteral("/auth/sign-in")).first())
                     .value(u"username")
                     .toString(),
                 QStringLiteral("ana"));
        QCOMPARE(fieldText(journey, QStringLiteral("username")), QStringLiteral("ana"));
        QCOMPARE(fieldText(journey, QStringLiteral("password")), QStringLiteral("not-her-password"));
        QCOMPARE(routerPath(journey), QStringLiteral("/login"));

        // The fault holds for one request: the next sign-in gets no answer at all, and the one
        // after it is served normally again.
        journey.service().addFault(
            QJsonObject{{"method", "POST"}, {"path", "/auth/sign-in"}, {"silent", true}, {"times", 1}});
        QVERIFY(journey.click(QStringLiteral("loginSubmit")));
        // While the request is open the button is disabled, so a second click cannot send another
        // sign-in. It has to be enabled again after the error, or the visitor could not retry.
        QVERIFY(waitUntil([&journey] { return !submitEnabled(journey, QStringLiteral("loginSubmit")); }));
        journey.screenshot(QStringLiteral("waiting"));
        // The service never replies, so the error appears only once the client itself gives up;
        // hence the longer limit of 30 seconds.
        QVERIFY(journey.waitForText(textOf("ERRORS.SERVER.NETWORK_ERROR"), 30000));
        QVERIFY(journey.dismissAlert());
        QVERIFY(waitUntil([&journey] { return submitEnabled(journey, QStringLiteral("loginSubmit")); }));
        QCOMPARE(stored("token"), std::nullopt);

        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("ana-demo-pass")));
        QVERIFY(journey.click(QStringLiteral("loginSubmit")));
        QVERIFY(reachesLocation(journey, QStringLiteral("/home-user"), 15000));
        QVERIFY(stored("token").has_value());
        QVERIFY(stored("userId").has_value());
    }

    // Submits once with an empty field, which must stay in the client, and once with an address,
    // which must reach the service exactly once.
    void recoveryNeedsAnAddressThenConfirmsTheMail()
    {
        Journey journey(QStringLiteral("account-recovery"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.click(QStringLiteral("loginForgotPassword")));
        QVERIFY(journey.find(QStringLiteral("recoverPasswordForm")));
        QVERIFY(reachesPath(journey, QStringLiteral("/recover-password")));

        journey.service().clearRequests();
        QVERIFY(journey.click(QStringLiteral("recoverPasswordSubmit")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.INVALID_EMAIL")));
        journey.screenshot(QStringLiteral("empty"));
        QCOMPARE(requestsTo(journey, "POST", QStringLiteral("/auth/recover-password-email")).size(), 0);

        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("ana@quorvane.test")));
        QVERIFY(journey.click(QStringLiteral("recoverPasswordSubmit")));
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.EMAIL_SENDED")));
        journey.screenshot(QStringLiteral("sent"));
        // Success empties the field, whereas a refused form keeps its contents.
        QCOMPARE(fieldText(journey, QStringLiteral("email")), QString());
        const QJsonArray mails = requestsTo(journey, "POST", QStringLiteral("/auth/recover-password-email"));
        QCOMPARE(mails.size(), 1);
        QCOMPARE(bodyOf(mails.first()).value(u"email").toString(), QStringLiteral("ana@quorvane.test"));
        // The service made a reset token, so the request was acted on and not merely received.
        QVERIFY(!journey.service().resetToken().isEmpty());
        // The toast closes by itself.
        QVERIFY(waitUntil([&journey] { return !journey.showsText(textOf("RECOVER_PASSWORD.EMAIL_SENDED")); },
                          15000));
    }

    // A reset link can name anyone's account: after the new password is set,
    // Ana lands on the sign-in form with her user name filled in and signs in
    // with the new password herself; the reset stores no session.
    void anAcceptedResetLinkLeadsToSignInWithTheUserNameFilledIn()
    {
        Journey journey(QStringLiteral("account-reset-accepted"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // Asks the service for the reset directly, not through the recovery page, because this
        // test starts from the link. The token has to exist before the launch, as it is part of
        // the arguments.
        journey.service().call("POST", QStringLiteral("/auth/recover-password-email"),
                               QJsonObject{{"email", "ana@quorvane.test"}});
        const QString token = journey.service().resetToken();
        QVERIFY(!token.isEmpty());

        // Capturing starts before the launch so that lines written while the arguments are handled
        // count too. The routing logger is shared beyond this journey, so its history is emptied
        // to leave only entries made from here on.
        const WrittenLines lines;
        routingLogger().clearHistory();
        QVERIFY2(journey.launch(
                     {QStringLiteral("--open"), QStringLiteral("/auth/recover-password-token/") + token}),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(textOf("UTILS.RECOVERING_PASSWORD_FOR",
                                           {{QStringLiteral("name"), QStringLiteral("Ana Torres")}})));
        QVERIFY(waitUntilShown(journey, QStringLiteral("updatePasswordSubmit")));
        journey.screenshot(QStringLiteral("form"));
        // Five characters are one short of the minimum of 6 named in the message. The password
        // used next, "fresh1", has exactly 6 and so is the shortest that passes.
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("12345")));
        QVERIFY(journey.waitForText(
            textOf("FORM.VALIDATIONS.MIN_LENGTH", {{QStringLiteral("count"), QStringLiteral("6")}})));
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("fresh1")));
        QVERIFY(journey.click(QStringLiteral("updatePasswordSubmit")));
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.PASSWORD_UPDATED")));
        QVERIFY(reachesPath(journey, QStringLiteral("/login"), 15000));
        QVERIFY(waitUntilShown(journey, QStringLiteral("loginSubmit")));
        QCOMPARE(fieldText(journey, QStringLiteral("username")), QStringLiteral("ana"));
        journey.screenshot(QStringLiteral("sign-in-filled-in"));
        // Read before the sign-in below, which stores a session of its own; later these checks
        // could no longer tell whether the reset had stored one.
        QCOMPARE(stored("token"), std::nullopt);
        QCOMPARE(stored("userId"), std::nullopt);
        const QJsonArray updates = requestsTo(journey, "PATCH", QStringLiteral("/auth/update-password"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(bodyOf(updates.first()).value(u"password").toString(), QStringLiteral("fresh1"));

        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("fresh1")));
        QVERIFY(journey.click(QStringLiteral("loginSubmit")));
        QVERIFY(reachesLocation(journey, QStringLiteral("/home-user"), 15000));
        const std::optional<QString> session = stored("token");
        QVERIFY(session.has_value());
        // The session must have a token of its own; the one from the link must not be taken over
        // as the session.
        QVERIFY(*session != token);
        QCOMPARE(stored("userId"), StandInData::userId(journey.service().data(), QStringLiteral("ana")));
        // The token and the new password are looked for in everything written, and the token also
        // in both logger histories. The search comes last so that it covers the sign-in as well.
        QVERIFY(!lines.mention(token));
        QVERIFY(!lines.mention(QStringLiteral("fresh1")));
        QVERIFY(!historyMentions(routingLogger(), token));
        QVERIFY(!historyMentions(journey.app().logger(), token));
    }

    void aRefusedResetLinkShowsTheErrorThenTheLandingPage()
    {
        Journey journey(QStringLiteral("account-reset-refused"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(
                     {QStringLiteral("--open"), QStringLiteral("/auth/recover-password-token/not-a-token")}),
                 qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.ERROR_GETTING_INFO")));
        // The error and the notice of the redirect have to be on screen together, before the
        // client moves to the landing page by itself.
        QVERIFY(journey.showsText(textOf("RECOVER_PASSWORD.HOME_PAGE_REDIRECTING")));
        journey.screenshot(QStringLiteral("refused-token"));
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome"), 10000));
        journey.screenshot(QStringLiteral("back-home"));
    }

    void aLinkOpenedByALaterLaunchReachesTheFirstWindow()
    {
        Journey journey(QStringLiteral("account-reset-link"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        // The first client has to be up and settled before the second is started, or the second
        // could not find it and would open the link itself.
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome")));

        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        // The second launch is a real process with the same configuration file as the client in
        // this process. It only passes the link on and ends.
        later.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                    {QStringLiteral("--config=") + journey.configurationPath(),
                     QStringLiteral("quorvane://auth/recover-password-token/not-a-token")});
        QVERIFY(later.waitForStarted());
        // Polls the state with the event loop running. QProcess::waitForFinished would block the
        // loop, and the first client, which lives in this process, could not take the link.
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 20000);
        QCOMPARE(later.exitCode(), 0);
        // The path is /welcome both before and after, so the path alone proves nothing; this
        // message shows that the link arrived in between.
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.ERROR_GETTING_INFO")));
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome"), 10000));
    }

    // Every local user can read a process's arguments: the client and the
    // launcher the desktop entry runs take the link out of them as their very
    // first step, and the launcher hands it on in the environment. The command
    // line is read from the moment the program is executed until the reset
    // page has asked the service about the token (so the link arrived). Only
    // the system's loading of the first program's libraries, before any of
    // its code runs, may show it: through the launcher, the client never does;
    // started directly, it does not once it has loaded its platform plugin.
    void aResetLinkLeavesItsTokenOffTheCommandLine_data()
    {
        // The opener is used together with the launcher, so the two flags give three cases and not
        // four: the client directly, the launcher, and the opener with the launcher beside it.
        QTest::addColumn<bool>("throughLauncher");
        QTest::addColumn<bool>("throughOpener");
        QTest::newRow("client") << false << false;
        QTest::newRow("launcher") << true << false;
        QTest::newRow("desktop entry's command") << true << true;
    }

    void aResetLinkLeavesItsTokenOffTheCommandLine()
    {
        QFETCH(bool, throughLauncher);
        QFETCH(bool, throughOpener);
        // A control run: if the watch could not see a token that is certainly among the arguments,
        // finding none later would mean nothing. After sh -c the extra argument only becomes $0,
        // so it shows in the list without being run.
        const QByteArray control = "quorvane://auth/recover-password-token/CONTROL-TOKEN";
        CommandLineWatch keeper({"/bin/sh", "-c", "sleep 5", control});
        QVERIFY(keeper.start());
        QVERIFY2(keeper.watchFor(control, 2000), "the watch cannot see a program's arguments");
        keeper.stop();

        Journey journey(QStringLiteral("account-reset-command-line"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // The client is not launched through the journey here but started by the watch, so the
        // configuration file it is pointed at has to be written separately.
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        journey.service().call("POST", QStringLiteral("/auth/recover-password-email"),
                               QJsonObject{{"email", "ana@quorvane.test"}});
        const QByteArray token = journey.service().resetToken().toUtf8();
        QVERIFY(!token.isEmpty());
        // Symbolic links are resolved because the path is compared with the executable the watch
        // reads from the running process. The launcher starts the client through a link, which
        // must lead to the same path.
        const QByteArray clientPath =
            QFile::encodeName(QFileInfo(qEnvironmentVariable("QUORVANE_CLIENT")).canonicalFilePath());
        QTemporaryDir bundle;
        QByteArray program = clientPath;
        // Builds a small folder with the launcher copied in and the client linked beside it as
        // "quorvane".
        if (throughLauncher) {
            program = QFile::encodeName(bundle.filePath(QStringLiteral("quorvane-launcher")));
            QVERIFY(QFile::copy(qEnvironmentVariable("QUORVANE_LAUNCHER"), QFile::decodeName(program)));
            QVERIFY(QFile::link(QFile::decodeName(clientPath), bundle.filePath(QStringLiteral("quorvane"))));
        }
        // The opener becomes the program to start, while the launcher and the client's link stay
        // in the same folder from the step before.
        if (throughOpener) {
            program = QFile::encodeName(bundle.filePath(QStringLiteral("quorvane-open")));
            QVERIFY(QFile::copy(qEnvironmentVariable("QUORVANE_OPEN"), QFile::decodeName(program)));
        }
        // Decides which readings count. A launcher or opener still running has another executable
        // and is ignored. In the "client" row the reading must also have the platform plugin
        // loaded; in the other two rows any reading of the client counts from its first moment.
        const auto running = [&](const CommandLineWatch::Reading &reading) {
            return reading.executable == clientPath && (throughLauncher || reading.platformLoaded);
        };

        CommandLineWatch client({program,
                                 QFile::encodeName(QStringLiteral("--config=") + journey.configurationPath()),
                                 "quorvane://auth/recover-password-token/" + token});
        QVERIFY(client.start());
        QVERIFY2(!client.watchFor(token, 5000, running), client.shown().constData());
        // Keeps looking with single readings until the token shows up or the reset page has asked
        // the service about it. Either ends the wait, and the checks below tell which it was.
        QVERIFY(waitUntil(
            [&] {
                return client.watchFor(token, 0, running) ||
                       !requestsTo(journey, "GET", QStringLiteral("/user/info")).isEmpty();
            },
            30000));
        QVERIFY2(!client.watchFor(token, 0, running), client.shown().constData());
        QVERIFY(!requestsTo(journey, "GET", QStringLiteral("/user/info")).isEmpty());
        // The configuration path is still among the arguments shown, so the watch did read this
        // program's command line and only the link is missing from it.
        QVERIFY(client.shown().contains(QFile::encodeName(journey.configurationPath())));
        client.stop();
    }

    // A desktop with D-Bus activation hands the link in an Open call on the
    // session bus, never on a command line: the first client owns the
    // application's name (a later launch still knocks and ends), Activate brings
    // its hidden window back, and anything but a quorvane: link is refused.
    void aResetLinkOpenedOverTheSessionBusReachesTheWindow()
    {
        Journey journey(QStringLiteral("account-reset-bus"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        journey.service().call("POST", QStringLiteral("/auth/recover-password-email"),
                               QJsonObject{{"email", "ana@quorvane.test"}});
        const QString token = journey.service().resetToken();
        QVERIFY(!token.isEmpty());
        const WrittenLines lines;
        routingLogger().clearHistory();
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome")));
        // A named second connection plays the desktop. It has its own unique bus name, apart from
        // the sessionBus() connection of this process.
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("account-desktop"));
        // The client runs in this process, so the unique name of sessionBus() is the one that must
        // own the application's name. The owner is polled because the name may be claimed only
        // after the first page shows.
        const QString client = QDBusConnection::sessionBus().baseService();
        QVERIFY(waitUntil(
            [&] { return desktop.interface()->serviceOwner(ApplicationId::name).value() == client; }));

        QProcess later;
        later.setProcessChannelMode(QProcess::ForwardedChannels);
        later.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                    {QStringLiteral("--config=") + journey.configurationPath()});
        QVERIFY(later.waitForStarted());
        // Runs the event loop while waiting, so that the client in this process can answer the
        // second launch's knock.
        QVERIFY(waitUntil([&later] { return later.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(desktop.interface()->serviceOwner(ApplicationId::name).value(), client);

        // Closing only hides the window here: the same window object is asked for its visibility
        // afterwards, and Activate shows it again.
        journey.window()->close();
        QVERIFY(!journey.window()->isVisible());
        QCOMPARE(callApplication(desktop, QStringLiteral("Activate"), {QVariantMap()}).type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(waitUntil([&journey] { return journey.window()->isVisible(); }));

        // The path and token are the same as in the accepted call below and only the scheme
        // differs, so the refusal can only come from the scheme.
        const QDBusMessage refused = callApplication(
            desktop, QStringLiteral("Open"),
            {QStringList{QStringLiteral("https://quorvane.app/auth/recover-password-token/") + token},
             QVariantMap()});
        QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // A refused call must not navigate; the window stays on the page it was showing.
        QCOMPARE(routerPath(journey), QStringLiteral("/welcome"));

        QCOMPARE(
            callApplication(desktop, QStringLiteral("Open"),
                            {QStringList{QStringLiteral("quorvane://auth/recover-password-token/") + token},
                             QVariantMap()})
                .type(),
            QDBusMessage::ReplyMessage);
        QVERIFY(journey.waitForText(textOf("UTILS.RECOVERING_PASSWORD_FOR",
                                           {{QStringLiteral("name"), QStringLiteral("Ana Torres")}})));
        QVERIFY(waitUntilShown(journey, QStringLiteral("updatePasswordSubmit")));
        journey.screenshot(QStringLiteral("opened-over-the-bus"));
        QVERIFY(!lines.mention(token));
        QVERIFY(!historyMentions(routingLogger(), token));
        QVERIFY(!historyMentions(journey.app().logger(), token));
        // Connections opened by name are kept by Qt for the whole process, so the name is released
        // here and a later connectToBus with it opens a new connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("account-desktop"));
    }

    // A link opened over the bus (gio open, a browser) while the window waits
    // in the tray or minimised brings the window forward with its page.
    void aLinkOverTheSessionBusBringsTheWindowForward_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("hidden in the tray") << false;
        QTest::newRow("minimised") << true;
    }

    void aLinkOverTheSessionBusBringsTheWindowForward()
    {
        QFETCH(bool, minimised);
        Journey journey(QStringLiteral("account-link-forward"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome")));
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("forward-desktop"));
        const QString client = QDBusConnection::sessionBus().baseService();
        QVERIFY(waitUntil(
            [&] { return desktop.interface()->serviceOwner(ApplicationId::name).value() == client; }));
        QQuickWindow *window = journey.window();
        // The close button hides the window so while the desktop has a tray.
        if (minimised)
            window->showMinimized();
        else
            window->hide();
        // The starting state has to be reached before the link is sent, or the check for a window
        // in front could pass on the state from before. The cast gives both branches of the
        // conditional the same type, bool.
        QVERIFY(waitUntil([&] {
            return minimised ? bool(window->windowStates() & Qt::WindowMinimized) : !window->isVisible();
        }));

        QCOMPARE(callApplication(desktop, QStringLiteral("Open"),
                                 {QStringList{QStringLiteral("quorvane://login")},
                                  QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("t-1")}}})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(reachesPath(journey, QStringLiteral("/login")));
        // Both conditions are needed: a minimised window still counts as visible in Qt, and a
        // hidden one need not be minimised.
        QVERIFY(waitUntil(
            [&] { return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized); }));
        QVERIFY(waitUntilShown(journey, QStringLiteral("loginSubmit")));
        QDBusConnection::disconnectFromBus(QStringLiteral("forward-desktop"));
    }

    // A reset link opened while Ana is signed in leaves her on her home page
    // and says why: she must sign out first.
    void aResetLinkWhileSignedInSaysToSignOutFirst()
    {
        Journey journey(QStringLiteral("account-reset-signed-in"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // The token is a valid one, so the refusal below is due to the session and not to the
        // link.
        journey.service().call("POST", QStringLiteral("/auth/recover-password-email"),
                               QJsonObject{{"email", "ana@quorvane.test"}});
        const QString token = journey.service().resetToken();
        QVERIFY(!token.isEmpty());
        QVERIFY2(journey.launchSignedIn(QStringLiteral("ana")), qPrintable(journey.errorText()));
        QVERIFY(reachesLocation(journey, QStringLiteral("/home-user"), 15000));
        QDBusConnection desktop =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("signed-in-desktop"));
        const QString client = QDBusConnection::sessionBus().baseService();
        QVERIFY(waitUntil(
            [&] { return desktop.interface()->serviceOwner(ApplicationId::name).value() == client; }));
        // The call itself is answered normally even though the page does not open; the reason is
        // given to the person in the window, not to the caller.
        QCOMPARE(
            callApplication(desktop, QStringLiteral("Open"),
                            {QStringList{QStringLiteral("quorvane://auth/recover-password-token/") + token},
                             QVariantMap()})
                .type(),
            QDBusMessage::ReplyMessage);
        QVERIFY(journey.waitForText(textOf("RECOVER_PASSWORD.SIGNED_IN_SIGN_OUT_FIRST")));
        QCOMPARE(routerPath(journey), QStringLiteral("/home-user"));
        journey.screenshot(QStringLiteral("signed-in-notice"));
        QDBusConnection::disconnectFromBus(QStringLiteral("signed-in-desktop"));
    }

    // The desktop calls Open on the name while no client runs: the bus starts
    // the client from its service file (here in a data folder of the test's
    // own bus) and hands it the link, which opens the reset page. No process
    // of the machine shows the token in its arguments or its environment at
    // any time.
    void theBusStartsTheClientForALinkFromItsServiceFile()
    {
        Journey journey(QStringLiteral("account-reset-activation"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.writeConfiguration(), qPrintable(journey.errorText()));
        journey.service().call("POST", QStringLiteral("/auth/recover-password-email"),
                               QJsonObject{{"email", "ana@quorvane.test"}});
        const QByteArray token = journey.service().resetToken().toUtf8();
        QVERIFY(!token.isEmpty());
        const QByteArray control = "quorvane://auth/recover-password-token/CONTROL-TOKEN-OF-THE-BUS";
        // As in the command-line test, a process that certainly carries the link has to be found
        // first. Here the whole of /proc is scanned, because nobody knows beforehand which process
        // will be the client.
        CommandLineWatch keeper({"/bin/sh", "-c", "sleep 5", control});
        QVERIFY(keeper.start());
        QVERIFY2(waitUntil([&control] { return !processesHolding(control).isEmpty(); }, 2000),
                 "the scan cannot see a program's arguments");
        keeper.stop();
        PrivateSessionBus bus;
        // The service entry is added before the bus starts. Its command names only the
        // configuration file, so the link can reach the client only through the call.
        QVERIFY(bus.addService(ApplicationId::name, qEnvironmentVariable("QUORVANE_CLIENT") +
                                                        QStringLiteral(" --config=") +
                                                        journey.configurationPath()));
        QVERIFY2(bus.start(), qPrintable(bus.errorText()));
        QDBusConnection desktop = bus.connect(QStringLiteral("activating-desktop"));
        // A pid of 0 means the name has no owner. No client is running yet, so the Open call is
        // what makes the bus start one.
        QCOMPARE(bus.ownerPid(ApplicationId::name), 0u);

        // callApplication is not used here because it waits for the answer. This call has to stay
        // pending while the processes are scanned, since the start of the client is when the token
        // might show.
        QDBusPendingCallWatcher opened(desktop.asyncCall(
            [&] {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    ApplicationId::name, ApplicationId::objectPath,
                    QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
                call.setArguments({QStringList{QStringLiteral("quorvane://auth/recover-password-token/") +
                                               QString::fromUtf8(token)},
                                   QVariantMap()});
                return call;
            }(),
            60000));
        // Findings are collected over all polls, so a token seen in a single scan fails the test
        // even if the process has dropped it by the next one.
        QStringList holding;
        QVERIFY(waitUntil(
            [&] {
                holding += processesHolding(token);
                return !holding.isEmpty() ||
                       !requestsTo(journey, "GET", QStringLiteral("/user/info")).isEmpty();
            },
            60000));
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u'\n')));
        QVERIFY(opened.isFinished());
        QCOMPARE(opened.reply().type(), QDBusMessage::ReplyMessage);
        // The bus reports which process owns the name, and its /proc link is compared with the
        // client's resolved path. This shows that the bus started the real client and nothing else
        // answered.
        const uint client = bus.ownerPid(ApplicationId::name);
        QVERIFY(client != 0);
        QVERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(client)) ==
                QFileInfo(qEnvironmentVariable("QUORVANE_CLIENT")).canonicalFilePath());
        // A last scan while the client is running with the reset page open, before it is told to
        // end. The name losing its owner then shows that it has gone.
        QVERIFY2(processesHolding(token).isEmpty(), qPrintable(processesHolding(token).join(u'\n')));
        ::kill(pid_t(client), SIGTERM);
        QVERIFY(waitUntil([&bus] { return bus.ownerPid(ApplicationId::name) == 0; }, 20000));
        QDBusConnection::disconnectFromBus(QStringLiteral("activating-desktop"));
    }

    void aNewPlayerSignsUpAndSignsInAgain_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("next");
        // The titles and the button text are written out and not taken from textOf, which follows
        // the current language and would match even if the language had not changed.
        QTest::newRow("English") << QStringLiteral("languageEn")
                                 << QStringLiteral("Schedule games. Find your squad.")
                                 << QStringLiteral("Next");
        QTest::newRow("Spanish") << QStringLiteral("languageEs")
                                 << QStringLiteral("Arma partidas. Encuentra tu team.")
                                 << QStringLiteral("Siguiente");
    }

    // The language is picked on the landing page before each way in: the
    // signed-in shell goes back to the desktop's language.
    void aNewPlayerSignsUpAndSignsInAgain()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, next);
        // The row's name goes into the journey's, for example "account-new-player-english", so the
        // two rows do not share one name.
        Journey journey(QStringLiteral("account-new-player-") +
                        QString::fromLatin1(QTest::currentDataTag()).toLower());
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));

        QVERIFY(pickLanguage(journey, language, title));
        QVERIFY(journey.click(QStringLiteral("homeRegister")));
        QVERIFY(journey.find(QStringLiteral("registerForm")));
        // Shows that the language picked on the landing page carried over to the sign-up page.
        QVERIFY(journey.waitForText(next));
        QVERIFY(typeInto(journey, QStringLiteral("name"), QStringLiteral("Lucia Paz")));
        QVERIFY(typeInto(journey, QStringLiteral("username"), QStringLiteral("lucia")));
        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("lucia@quorvane.test")));
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("lucia-pass")));
        journey.screenshot(QStringLiteral("step-one"));
        QVERIFY(journey.click(QStringLiteral("registerNext")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("registerSignUp")));
        QVERIFY(journey.waitForText(textOf("PROFILE.PLATFORMS_PAGE.PLATFORMS_MANAGEMENT")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("platformToggle4"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("platformToggle4")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("registerSignUp"), QStringLiteral("platformsView")));
        journey.screenshot(QStringLiteral("step-two"));
        QVERIFY(journey.click(QStringLiteral("registerSignUp")));
        QVERIFY2(reachesLocation(journey, QStringLiteral("/home-user"), 15000),
                 qPrintable(whereTheClientStands(journey)));
        // The id is read from the service's own data, where the account exists only since this
        // sign-up, and is then compared with the one the client stored.
        const QString userId = StandInData::userId(journey.service().data(), QStringLiteral("lucia"));
        QVERIFY(!userId.isEmpty());
        QCOMPARE(stored("userId"), userId);
        // The home has loaded before the player leaves it.
        QVERIFY(journey.find(QStringLiteral("menuHome"), 20000));
        // The spinner is looked up afresh on each poll, with 0 so that a missing one is reported
        // at once; its absence is what is being waited for.
        QVERIFY(waitUntil([&journey] { return !journey.find(QStringLiteral("homeSpinner"), 0); }, 20000));
        journey.screenshot(QStringLiteral("signed-up"));

        QVERIFY(journey.click(QStringLiteral("menuLogout")));
        QVERIFY(reachesPath(journey, QStringLiteral("/welcome"), 15000));
        // Signing out has to remove the token, or the checks after the second sign-in could pass
        // on what the first one left behind.
        QCOMPARE(stored("token"), std::nullopt);
        QVERIFY(pickLanguage(journey, language, title));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.find(QStringLiteral("loginForm")));
        QVERIFY(journey.waitForText(textOf("LOGIN.FORGOT_PASSWORD")));
        QVERIFY(typeInto(journey, QStringLiteral("username"), QStringLiteral("lucia")));
        QVERIFY(typeInto(journey, QStringLiteral("password"), QStringLiteral("lucia-pass")));
        journey.screenshot(QStringLiteral("sign-in"));
        QVERIFY(journey.click(QStringLiteral("loginSubmit")));
        QVERIFY2(reachesLocation(journey, QStringLiteral("/home-user"), 15000),
                 qPrintable(whereTheClientStands(journey)));
        // The same id as after the sign-up: the second way in reaches the same account.
        QCOMPARE(stored("userId"), userId);
        QVERIFY(stored("token").has_value());
    }

    // Goes from English to Spanish and back. English is picked explicitly first, so the result
    // does not depend on the language the client starts in.
    void theLandingPageSpeaksSpanish()
    {
        Journey journey(QStringLiteral("account-landing"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEn")));
        QVERIFY(journey.waitForText(QStringLiteral("Schedule games. Find your squad.")));
        // This word is the same in both languages, so it is checked after each switch while the
        // title around it changes.
        QVERIFY(journey.showsText(QStringLiteral("QUORVANE")));
        journey.screenshot(QStringLiteral("landing"));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEs")));
        QVERIFY(journey.waitForText(QStringLiteral("Arma partidas. Encuentra tu team.")));
        QVERIFY(journey.showsText(QStringLiteral("Ingresar")));
        QVERIFY(journey.showsText(QStringLiteral("QUORVANE")));
        journey.screenshot(QStringLiteral("landing-spanish"));
        QVERIFY(journey.click(QStringLiteral("homeLogin")));
        QVERIFY(journey.find(QStringLiteral("loginForm")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("loginRegister")));
        journey.screenshot(QStringLiteral("login-spanish"));
        // The way back from the sign-in page has to leave a landing page whose language menu still
        // works, which the last switch to English proves.
        QVERIFY(journey.click(QStringLiteral("guestBack")));
        QVERIFY(journey.find(QStringLiteral("homePage")));
        QVERIFY(journey.click(QStringLiteral("languageSelector")));
        QVERIFY(journey.click(QStringLiteral("languageEn")));
        QVERIFY(journey.waitForText(QStringLiteral("Schedule games. Find your squad.")));
    }
};

// The test class with its Q_OBJECT is defined in this .cpp, so the moc file has to be included
// below; without it the class's meta-object would be missing when linking.
QUORVANE_JOURNEY_MAIN(TestAccountJourney)
#include "tst_journey_account.moc"
