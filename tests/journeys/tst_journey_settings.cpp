#include "cache/repository_manager.h"
#include "cache/sql/sql_statement.h"
#include "call/fake_media_device_source.h"
#include "call/media_devices_library.h"
#include "call/media_settings_keys.h"
#include "core/secure_store.h"
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "journeys/pointer_reach.h"
#include "peers/private_pulse_audio.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/router.h"
#include "shell/service_locator.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Besides naming the session to store, this is the user name the profile form must show at first
// and the first part of the password in the deletion test.
const QString ana = QStringLiteral("ana");

// Looks the key up at the moment of the call, so an expected text follows the language and wording
// of the translation table instead of repeating them here.
QString textOf(const char *key, const QVariantMap &params = {})
{
    return TranslationProvider::instance().text(QString::fromLatin1(key), params);
}

// Filters the service's request log by exact method and path, keeping the log's order, so first()
// and last() on the result follow that order. Requests answered with a refusal are counted as
// well.
QJsonArray requestsTo(Journey &journey, const QString &method, const QString &path)
{
    QJsonArray found;
    for (const QJsonValue &entry : journey.service().requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value(u"method").toString() == method && request.value(u"path").toString() == path)
            found.append(request);
    }
    return found;
}

// The log keeps a body as text, so it is parsed again here. A missing body, or one that is not a
// JSON object, gives an empty object, and a comparison on its fields then fails instead of
// crashing.
QJsonObject bodyOf(const QJsonValue &request)
{
    return QJsonDocument::fromJson(request.toObject().value(u"body").toString().toUtf8()).object();
}

// Reads the router afresh on each call, so that QTRY_COMPARE can poll it while a navigation is
// under way.
QString currentPath(Journey &journey)
{
    return journey.app().router().path();
}

// Turns the wheel over `over` until the item's centre rests inside the window
// (the wheel scrolls smoothly, so it waits for the view to stop).
bool scrollIntoView(Journey &journey, const QString &objectName, const QString &over)
{
    // Looked up once and reused for each turn. If it is null the loop below is skipped and the
    // result is false, so the lambda never runs on a null item.
    QQuickItem *item = journey.find(objectName);
    const auto centre = [item] { return item->mapToScene(QPointF(0, item->height() / 2)).y(); };
    // The limit of 20 turns ends the search when the item cannot be brought into the window by
    // scrolling.
    for (int turn = 0; item && turn < 20; ++turn) {
        qreal before = centre();
        QTest::qWait(100);
        // Two readings 100 ms apart must agree before the position counts as settled.
        // qFuzzyCompare is relative to the smaller value and so useless near zero; adding 1 to
        // both sides keeps a centre close to the window's top edge comparable.
        while (!qFuzzyCompare(1 + before, 1 + centre())) {
            before = centre();
            QTest::qWait(100);
        }
        // The centre is in scene coordinates, where 0 is the window's top. With a height of 800, a
        // centre at 950 is below, so the wheel turns by 2; one at -40 is above, so it turns by -2;
        // one at 400 ends the search.
        if (before > 0 && before < journey.window()->height())
            return true;
        journey.wheel(over, before > 0 ? 2 : -2);
    }
    return false;
}

// Waits for the start location first and for the side menu second, each with its own generous
// limit, because a client that has just launched needs time for both.
bool showShell(Journey &journey)
{
    return waitUntil([&journey] { return journey.app().router().location() == QStringLiteral("/home-user"); },
                     15000) &&
           journey.find(QStringLiteral("menuSettings"), 20000) != nullptr;
}

// The && chain fixes the order and stops at the first failure: the session has to be stored before
// launch so that the client starts signed in. True means that the hub is open and its profile card
// exists.
bool openSettings(Journey &journey)
{
    return journey.prepare() && journey.storeSession(ana) && journey.launch() && showShell(journey) &&
           journey.click(QStringLiteral("menuSettings")) &&
           journey.find(QStringLiteral("settingCard_profile")) != nullptr;
}

// The item and all its ancestors are fully opaque: the fields fade in, and a
// person waits until they can see one.
bool fullyShown(const QQuickItem *item)
{
    // An item's own opacity does not include its parents': a field at 1 inside a page at 0.5 still
    // reads 1 though it is drawn half faded. That is why each ancestor is checked. A null item
    // would count as shown, so the caller must rule it out.
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 1)
            return false;
    }
    return true;
}

// Finding an item only proves that it exists, possibly in the middle of a fade, so a second wait
// follows for the opacity. Returns false if the item never appears.
bool waitUntilShown(Journey &journey, const QString &objectName)
{
    QQuickItem *item = journey.find(objectName);
    return item && waitUntil([item] { return fullyShown(item); });
}

// Clicks into the field once it shows, empties it as a person selecting all
// would, and types.
bool typeInto(Journey &journey, const QString &field, const QString &text)
{
    // Text fields are named after their form field: "username" is typed into "usernameInput".
    // fieldText relies on the same naming.
    const QString input = field + QStringLiteral("Input");
    if (!waitUntilShown(journey, input) || !journey.click(input))
        return false;
    // Without selecting and deleting first, the new text would join the old, so that typing "bo"
    // after "ana" could leave "anabo".
    journey.press(Qt::Key_A, Qt::ControlModifier);
    journey.press(Qt::Key_Backspace);
    // The result tells that the keys were sent, not that the field accepted them; callers check
    // the field, a message or the request afterwards.
    journey.typeText(text);
    return true;
}

// A missing field gives a null string, which compares equal to an empty one. A test that expects
// an empty field must therefore first make sure that the field exists.
QString fieldText(Journey &journey, const QString &field)
{
    QQuickItem *input = journey.find(field + QStringLiteral("Input"));
    return input ? input->property("text").toString() : QString();
}

// A visible item that shows exactly this text, drawn inside the window.
QQuickItem *itemShowing(Journey &journey, const QString &text)
{
    QQuickItem *found = nullptr;
    // Repeats the whole search until it succeeds or the wait runs out, so callers can ask for a
    // text that is still about to appear. If it runs out, found is still null.
    waitUntil([&] {
        // findChildren follows QObject ownership while childItems follows the visual tree, and an
        // item can be in one without being in the other. The search starts from the first and
        // walks on through the second.
        const QList<QQuickItem *> items = journey.window()->findChildren<QQuickItem *>();
        QList<QQuickItem *> pending(items.cbegin(), items.cend());
        pending.append(journey.window()->contentItem()->parentItem());
        QSet<QQuickItem *> seen;
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            // Null entries end here, as do hidden or fully transparent items, whose children are
            // then not added through them. The seen set keeps an item that is reachable both ways
            // from being walked twice.
            if (!item || seen.contains(item) || !item->isVisible() || item->opacity() <= 0)
                continue;
            seen.insert(item);
            // An item without a text property reads as an empty string, so this is meant for
            // non-empty texts. If several items show the same text, the walk order decides which
            // one is returned, so the text should be unique on screen.
            if (item->property("text").toString() == text && item->width() > 0) {
                found = item;
                return true;
            }
            pending.append(item->childItems());
        }
        return false;
    });
    return found;
}

// For items found by their text, which have no object name to give to Journey's click. It presses
// where the centre is at this moment, so anything still moving has to settle first, and the item
// must not be null.
void clickOn(Journey &journey, const QQuickItem *item)
{
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(journey.window(), Qt::LeftButton, {}, centre);
}

// Picks the file in the named file dialog as a person does: its folder, the
// file in the list, then the dialog's open button.
bool pickFile(Journey &journey, const QString &dialogName, const QString &path)
{
    // The dialog is looked up as a plain QObject because a dialog need not be an item in the
    // scene. The click that opens it comes before this call, so its visibility is waited for.
    QObject *dialog = journey.window()->findChild<QObject *>(dialogName);
    if (!dialog || !waitUntil([dialog] { return dialog->property("visible").toBool(); }))
        return false;
    // The folder is set directly instead of being browsed to; itemShowing then waits until the
    // list has loaded and shows the file's name.
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    QQuickItem *file = itemShowing(journey, QFileInfo(path).fileName());
    // Positions are read only after the popup and the layout have come to rest, since the click
    // below aims at fixed coordinates.
    if (!file || !Journey::waitForSettledPopups(journey.window()) || !journey.waitForLayout())
        return false;
    clickOn(journey, file);
    QQuickItem *open = itemShowing(journey, textOf("UTILS.OPEN"));
    if (!open)
        return false;
    clickOn(journey, open);
    // The dialog closing is the sign that it took the choice, so true means picked and not merely
    // clicked.
    return waitUntil([dialog] { return !dialog->property("visible").toBool(); });
}

// A picture file in the folder, as a person keeps one.
QString writePicture(const QTemporaryDir &folder, const QString &name, QSize size, Qt::GlobalColor colour)
{
    // A new QImage holds undefined pixels until it is filled. The file format follows from the
    // name's suffix, and a failed save is reported as an empty path, which callers check before
    // they launch the client.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = folder.filePath(name);
    return picture.save(path) ? path : QString();
}

// Gives an empty string while no alert is up, so it can be polled against the expected text.
QString alertShown(Journey &journey)
{
    QQuickItem *alert = journey.find(QStringLiteral("alertText"));
    return alert ? alert->property("text").toString() : QString();
}

// Counts rows in the client's own database, which runs in this same process. The table name is
// placed in the statement in quotes because an identifier cannot be bound as a parameter; callers
// pass only fixed names.
qint64 rowsOf(const QString &table)
{
    const SqlStatement statement{QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table), {}};
    return QTASK_VALUE(RepositoryManager::instance().database().connection()->select(statement))
        .scalar()
        .toLongLong();
}

// nullopt means that there is no entry under the key, which is different from an entry holding an
// empty string. The deletion test depends on that difference.
std::optional<QString> stored(const char *key)
{
    return QTASK_VALUE(SecureStore().read(QString::fromLatin1(key)));
}

// Looks at the service's data and not at the client's, so it shows whether a change really took
// effect there.
bool standInKnows(Journey &journey, const QString &username)
{
    for (const QJsonValue &user : journey.service().data().value(u"users").toArray()) {
        if (user[u"username"].toString() == username)
            return true;
    }
    return false;
}

// Serves both as an entry in the fake source and as the expected label and id, so the two cannot
// drift apart.
const MediaDevice journeyCamera{QStringLiteral("journey-cam"), QStringLiteral("Journey Camera"),
                                MediaDevice::videoInput};

} // namespace

// The settings hub and its pages against the stand-in, as a signed-in user meets them.
class TestSettingsJourney : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the preferences folder is there for all tests and is
    // removed after the last one.
    QTemporaryDir m_preferences;

private slots:
    void initTestCase()
    {
        // setPath only affects QSettings objects made later, so it has to run here, ahead of init
        // and the tests. It keeps the tests away from the preferences of whoever runs them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_preferences.path());
    }

    // Runs before each test, so a switch or device id stored by one does not reach the next. Tests
    // that need a stored value set it in their own body, after this.
    void init() { QSettings().clear(); }

    void theHubOpensEachPageAndBackReturnsToIt()
    {
        Journey journey(QStringLiteral("settings-hub"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.waitForText(QStringLiteral("Media Settings")));
        QVERIFY(journey.showsText(QStringLiteral("Configure camera and microphone")));
        journey.screenshot(QStringLiteral("hub"));
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        // A click only starts the navigation, so the path is polled. Finding the view afterwards
        // shows that the page was built as well as routed to.
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings/platforms"));
        QVERIFY(journey.find(QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings"));
    }

    // While the pointer is over the side menu, the widened menu lies over Back:
    // a press there opens the profile editor from the menu's name block. A
    // person waits until the menu has narrowed after the pointer left it, and
    // so does a journey's click.
    void theWidenedSideMenuLiesOverBackUntilItNarrows()
    {
        Journey journey(QStringLiteral("settings-menu-over-back"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QQuickItem *menu = journey.find(QStringLiteral("sideMenuBox"));
        QVERIFY(menu);
        // The pointer still rests on the menu entry that openSettings clicked, so the menu widens
        // without a further move. The full width has to be reached before asking what lies over
        // Back.
        QTRY_COMPARE(menu->width(), 250.0);
        QQuickItem *back = journey.find(QStringLiteral("topBarBack"));
        QVERIFY(back);
        const QPointF backCentre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
        // Asks what would receive a press at this point without pressing. An empty reason, meaning
        // that Back is reachable, fails the check too.
        const QString missed = PointerReach::missReason(journey.window(), back, backCentre);
        QVERIFY2(missed.contains(QStringLiteral("sideMenuBox")), qPrintable(missed));

        // Clicking the card takes the pointer off the menu, which lets it narrow, so the same Back
        // button can then be clicked.
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings/platforms"));
        QVERIFY(journey.click(QStringLiteral("topBarBack")));
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings"));
    }

    void changingPlatformsSendsTheChoiceAndAnEmptyChoiceNothing()
    {
        Journey journey(QStringLiteral("settings-platforms"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QVERIFY(journey.find(QStringLiteral("savePlatforms")));
        journey.screenshot(QStringLiteral("platforms"));
        // Waiting out the fade before clearing the log keeps the page's opening apart from the
        // requests counted below.
        QTRY_VERIFY(journey.find(QStringLiteral("savePlatforms"))->opacity() == 1);
        journey.service().clearRequests();

        // Ana plays on PC, PlayStation 5 and Xbox 360: switch all three off.
        for (const QString &toggle : {QStringLiteral("platformToggle4"), QStringLiteral("platformToggle187"),
                                      QStringLiteral("platformToggle7")})
            QVERIFY2(journey.click(toggle), qPrintable(toggle));
        QVERIFY(scrollIntoView(journey, QStringLiteral("savePlatforms"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("savePlatforms")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.SELECT_PLATFORMS")));
        journey.screenshot(QStringLiteral("platforms-empty"));
        // The zero counts for something only because the validation message has appeared first: by
        // then the click on save has been handled.
        QCOMPARE(requestsTo(journey, "PUT", QStringLiteral("/user/update")).size(), 0);

        // Saving needed a scroll down to the button, so the toggle has to be brought back into the
        // window before it can be clicked.
        QVERIFY(
            scrollIntoView(journey, QStringLiteral("platformToggle187"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("platformToggle187")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("savePlatforms"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("savePlatforms")));
        QVERIFY(journey.waitForText(textOf("PROFILE.PLATFORMS_PAGE.SUCCESS")));
        const QJsonArray updates = requestsTo(journey, "PUT", QStringLiteral("/user/update"));
        QCOMPARE(updates.size(), 1);
        // Follows the choice from 4, 187 and 7, through none, to 187 alone. If one of the earlier
        // clicks had not switched its platform off, its number would be in this array as well.
        QCOMPARE(bodyOf(updates.first()).value(u"platforms").toArray(), QJsonArray{187});
        // A saved choice makes the client fetch the games for the platforms again. This may come
        // after the toast, so it is polled, and the check asks for at least one request and not an
        // exact number.
        QTRY_VERIFY(requestsTo(journey, "GET", QStringLiteral("/match/player-games-platforms")).size() >= 1);
    }

    // The service refuses the change: the page's own refusal text, in the
    // language shown, and the picker keeps the choice.
    void aRefusedPlatformSaveSaysSoInTheTablesWords()
    {
        Journey journey(QStringLiteral("settings-platforms-refused"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_platforms")));
        QVERIFY(journey.find(QStringLiteral("savePlatforms")));
        QTRY_VERIFY(journey.find(QStringLiteral("savePlatforms"))->opacity() == 1);
        journey.service().addFault(
            QJsonObject{{"method", "PUT"},
                        {"path", "/user/update"},
                        {"status", 400},
                        {"body", QJsonObject{{"message", "PLATFORMS_NOT_VALID"}, {"statusCode", 400}}}});

        // Switches off one platform only. The choice must not become empty, or the form would stop
        // the save and the fault would never be met.
        QVERIFY(journey.click(QStringLiteral("platformToggle7")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("savePlatforms"), QStringLiteral("platformsView")));
        QVERIFY(journey.click(QStringLiteral("savePlatforms")));
        QVERIFY(journey.waitForText(textOf("PROFILE.USER_PAGE.ERRORS.ERROR_UPDATING")));
        journey.screenshot(QStringLiteral("platforms-refused"));
        // The service's raw code must not reach the user; only the page's own text may.
        QVERIFY(journey.textItemsShowing(QStringLiteral("PLATFORMS_NOT_VALID")).isEmpty());
        QCOMPARE(requestsTo(journey, "PUT", QStringLiteral("/user/update")).size(), 1);
        // The toggle stays as the user left it, and does not jump back to what the service still
        // has stored.
        QCOMPARE(journey.find(QStringLiteral("platformToggle7"))->property("selected").toBool(), false);
    }

    void withoutACameraTheSwitchIsOffAndDisabled()
    {
        // Stored as on, so that the final check proves the page turned it off. An absent setting
        // also reads as false and would pass without the page doing anything.
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        auto source = std::make_shared<FakeMediaDeviceSource>();
        Journey journey(QStringLiteral("settings-media-none"));
        QVERIFY2(journey.prepare() && journey.storeSession(ana), qPrintable(journey.errorText()));
        // Registered after prepare and before launch, so that the client meets this source when it
        // starts. openSettings runs those steps in one go and cannot be used here.
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(showShell(journey));
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_media"), 20000));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QVERIFY(journey.waitForText(QStringLiteral("No camera detected")));
        QVERIFY(journey.waitForText(QStringLiteral("No microphone detected")));
        QQuickItem *cameraSwitch = journey.find(QStringLiteral("cameraSwitch"));
        QVERIFY(!cameraSwitch->isEnabled());
        QVERIFY(!cameraSwitch->property("checked").toBool());
        QVERIFY(journey.find(QStringLiteral("mediaPreviewOff")));
        // The stored preference has to change too, not just the switch on the page.
        QTRY_COMPARE(QSettings().value(MediaSettingsKeys::enableVideo).toBool(), false);
        journey.screenshot(QStringLiteral("media-none"));
    }

    // A device module that cannot be loaded knows of no device: the page says
    // the list is unavailable instead of that nothing is attached.
    void aDeviceModuleThatCannotLoadSaysTheListIsUnavailable()
    {
        QTemporaryDir scratch;
        // The file exists but has no library format, so the failure comes from loading it and not
        // from a missing path.
        const QString module = scratch.filePath(QStringLiteral("broken.so"));
        QFile file(module);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
        // Closing writes the buffered text out before the loader opens the file.
        file.close();
        Journey journey(QStringLiteral("settings-media-unavailable"));
        QVERIFY2(journey.prepare() && journey.storeSession(ana), qPrintable(journey.errorText()));
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(
            MediaDevicesLibrary::createSource(module));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(showShell(journey));
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_media"), 20000));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QQuickItem *camera = journey.find(QStringLiteral("noCamera"));
        QVERIFY(camera);
        QTRY_COMPARE(camera->property("text").toString(), textOf("LIVE_ROOM.DEVICES_UNAVAILABLE"));
        QCOMPARE(journey.find(QStringLiteral("noMicrophone"))->property("text").toString(),
                 textOf("LIVE_ROOM.DEVICES_UNAVAILABLE"));
        // Checked after the unavailable text has appeared, so it cannot pass merely because the
        // page is still empty.
        QVERIFY(!journey.showsText(QStringLiteral("No camera detected")));
        QVERIFY(!journey.find(QStringLiteral("cameraSwitch"))->isEnabled());
        journey.screenshot(QStringLiteral("media-unavailable"));
    }

    void aStoredCameraThatIsGoneGivesWayToTheFirst()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        // This id matches neither camera in the list, which forces the page to choose a
        // replacement.
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, QStringLiteral("unplugged-cam"));
        auto source = std::make_shared<FakeMediaDeviceSource>();
        const MediaDevice second{QStringLiteral("second-cam"), QStringLiteral("Second Camera"),
                                 MediaDevice::videoInput};
        // Two cameras make the order matter: with a single one, a page that picked the last would
        // pass as well.
        source->cameras = {journeyCamera, second};
        Journey journey(QStringLiteral("settings-media-gone"));
        QVERIFY2(journey.prepare() && journey.storeSession(ana), qPrintable(journey.errorText()));
        ServiceLocator::instance().registerSingleton<MediaDeviceSource>(source);
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(showShell(journey));
        QVERIFY(journey.click(QStringLiteral("menuSettings")));
        QVERIFY(journey.find(QStringLiteral("settingCard_media"), 20000));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QQuickItem *cameras = journey.find(QStringLiteral("cameraList"));
        QVERIFY(cameras);
        QTRY_COMPARE(cameras->property("displayText").toString(), journeyCamera.label);
        // One running capture means that the chosen camera was opened and no second one is left
        // running. Waiting for it first also means startedOn has an entry before last() reads it,
        // which an empty list does not allow.
        QTRY_COMPARE(source->counters->running, 1);
        QCOMPARE(source->counters->startedOn.last(), journeyCamera.deviceId);
    }

    void aSavedProfileShowsItsToastAndARefusalKeepsTheTypedValues()
    {
        Journey journey(QStringLiteral("settings-profile"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_profile")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("usernameInput")));
        QCOMPARE(fieldText(journey, QStringLiteral("username")), ana);
        journey.screenshot(QStringLiteral("profile"));
        journey.service().clearRequests();

        // Longer than the sign-up form allows, yet within the user-name rule; one past it is refused.
        const QString longName(25, u'a');
        // With 33 characters the name is one over the limit, while the 25 of longName stay below
        // it.
        QVERIFY(typeInto(journey, QStringLiteral("username"), QString(33, u'a')));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.USERNAME_INVALID")));
        QVERIFY(scrollIntoView(journey, QStringLiteral("profileSubmit"), QStringLiteral("userEditPage")));
        // A refused name sends nothing: the one save below is the only one the service gets.
        QVERIFY(journey.click(QStringLiteral("profileSubmit")));
        QCOMPARE(requestsTo(journey, "PUT", QStringLiteral("/user/update")).size(), 0);
        QVERIFY(typeInto(journey, QStringLiteral("username"), longName));
        // The message has to go away once the name is valid, or the save further down would be
        // stopped again.
        QTRY_VERIFY(!journey.showsText(textOf("FORM.VALIDATIONS.USERNAME_INVALID")));
        const QString newName = QStringLiteral("Ana T. Ruiz");
        QVERIFY(typeInto(journey, QStringLiteral("name"), newName));

        // Each choice shows its icon before its text, the chosen one in the box too.
        QTRY_COMPARE(journey.find(QStringLiteral("availabilityChosenIcon"))->property("text").toString(),
                     QStringLiteral("check_circle"));
        QVERIFY(journey.click(QStringLiteral("availabilityCombo")));
        // The entries of the open list are found by their shown text, since the test needs the
        // item itself in order to click it.
        QQuickItem *nobody = itemShowing(journey, textOf("PROFILE.USER_PAGE.INVITATIONS.NO"));
        QVERIFY(nobody);
        for (const QString &icon :
             {QStringLiteral("check_circle"), QStringLiteral("group"), QStringLiteral("do_not_disturb")})
            QVERIFY2(journey.find(QStringLiteral("comboEntryIcon_") + icon), qPrintable(icon));
        QVERIFY(Journey::waitForSettledPopups(journey.window()) && journey.waitForLayout());
        journey.screenshot(QStringLiteral("profile-availability-choices"));
        clickOn(journey, nobody);
        QQuickItem *availability = journey.find(QStringLiteral("availabilityCombo"));
        // Index 2 is the third choice, and the same number is expected in the request as the
        // availability.
        QTRY_COMPARE(availability->property("currentIndex").toInt(), 2);
        QObject *choices = availability->property("popup").value<QObject *>();
        // The list must be closed before scrolling, since an open popup could take the wheel and
        // the click meant for the form.
        QTRY_VERIFY(choices && !choices->property("visible").toBool());

        QVERIFY(scrollIntoView(journey, QStringLiteral("profileSubmit"), QStringLiteral("userEditPage")));
        QVERIFY(journey.click(QStringLiteral("profileSubmit")));
        QVERIFY(journey.waitForText(textOf("PROFILE.USER_PAGE.UPDATED")));
        // The card beside the form shows what the service stored, as the side menu does.
        QTRY_COMPARE(journey.find(QStringLiteral("profileCardName"))->property("text").toString(), newName);
        QCOMPARE(journey.find(QStringLiteral("profileCardUsername"))->property("text").toString(),
                 QStringLiteral("@") + longName);
        QCOMPARE(journey.find(QStringLiteral("availabilityChosenIcon"))->property("text").toString(),
                 QStringLiteral("do_not_disturb"));
        journey.screenshot(QStringLiteral("profile-updated"));
        const QJsonArray updates = requestsTo(journey, "PUT", QStringLiteral("/user/update"));
        QCOMPARE(updates.size(), 1);
        const QJsonObject sent = bodyOf(updates.first());
        QCOMPARE(sent.value(u"username").toString(), longName);
        // The default of -1 keeps a missing field apart from a real value of 0.
        QCOMPARE(sent.value(u"availability").toInt(-1), 2);
        QCOMPARE(sent.value(u"name").toString(), newName);
        // The address was not touched, yet it is part of the request: the form sends its unchanged
        // fields too.
        QCOMPARE(sent.value(u"email").toString(), QStringLiteral("ana@quorvane.test"));

        // The service refuses a new address: its code, translated, and the fields keep what was typed.
        journey.service().addFault(
            QJsonObject{{"method", "PUT"},
                        {"path", "/user/update"},
                        {"status", 400},
                        {"body", QJsonObject{{"message", "EMAIL_DATE_LIMIT"}, {"statusCode", 400}}}});
        QVERIFY(typeInto(journey, QStringLiteral("email"), QStringLiteral("ana.new@quorvane.test")));
        // Return in the field submits the form, so this attempt also covers saving without the
        // button.
        journey.press(Qt::Key_Return);
        QTRY_COMPARE(alertShown(journey), textOf("ERRORS.SERVER.EMAIL_DATE_LIMIT"));
        journey.screenshot(QStringLiteral("profile-refused"));
        // The fields are read after the alert is gone, so the check also covers what closing it
        // does to the form.
        QVERIFY(journey.dismissAlert());
        QCOMPARE(fieldText(journey, QStringLiteral("email")), QStringLiteral("ana.new@quorvane.test"));
        QCOMPARE(fieldText(journey, QStringLiteral("username")), longName);
        // The log has not been cleared since the first save, so two means one accepted and one
        // refused, with no automatic second try.
        QCOMPARE(requestsTo(journey, "PUT", QStringLiteral("/user/update")).size(), 2);
    }

    void anUploadedPictureReachesTheServiceAndTheMenu()
    {
        QTemporaryDir pictures;
        const QString portrait =
            writePicture(pictures, QStringLiteral("portrait.png"), QSize(120, 80), Qt::darkCyan);
        QVERIFY(!portrait.isEmpty());
        Journey journey(QStringLiteral("settings-picture"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_profile")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("profilePicture")));
        QQuickItem *avatarImage = journey.find(QStringLiteral("menuAvatarImage"));
        QVERIFY(avatarImage);
        // Waits for the avatar the account starts with, so that finding "uploads" in the source
        // later is a real change.
        QTRY_VERIFY(avatarImage->property("source").toString().contains(QStringLiteral("avatars")));
        journey.service().clearRequests();

        QVERIFY(journey.click(QStringLiteral("profilePicture")));
        // Choosing the file does not send it yet; the crop dialog opens in between, and its accept
        // button starts the upload.
        QVERIFY(pickFile(journey, QStringLiteral("profilePictureChooser"), portrait));
        QVERIFY(journey.find(QStringLiteral("profilePictureCrop")));
        journey.screenshot(QStringLiteral("picture-crop"));
        QVERIFY(journey.click(QStringLiteral("profilePictureCropAccept")));

        // Saving the cropped picture and sending it can take longer than the default wait, hence
        // the 10 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(journey, "POST", QStringLiteral("/user/update-img")).size(), 1,
                                  10000);
        const QJsonObject upload =
            requestsTo(journey, "POST", QStringLiteral("/user/update-img")).first().toObject();
        const QJsonArray files = upload.value(u"multipart").toObject().value(u"files").toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first()[u"field"].toString(), QStringLiteral("image"));
        // The side menu's avatar shows the uploaded picture (its address is percent-encoded in the source).
        QTRY_VERIFY(avatarImage->property("source").toString().contains(QStringLiteral("uploads")));
        journey.screenshot(QStringLiteral("picture-uploaded"));
    }

    void aProblemReportNeedsTenCharactersAndAScreenshot()
    {
        QTemporaryDir pictures;
        const QString screenshot =
            writePicture(pictures, QStringLiteral("glitch.png"), QSize(64, 48), Qt::darkRed);
        QVERIFY(!screenshot.isEmpty());
        Journey journey(QStringLiteral("settings-report"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_feedback")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("descriptionInput")));
        journey.service().clearRequests();

        const QString minimum = textOf("FORM.VALIDATIONS.MIN_LENGTH", {{QStringLiteral("count"), 10}});
        // "It crashe" has nine characters, one short of the minimum of ten.
        QVERIFY(typeInto(journey, QStringLiteral("description"), QStringLiteral("It crashe")));
        QVERIFY(journey.waitForText(minimum));
        journey.screenshot(QStringLiteral("report-short"));
        // Typed without typeInto, which would empty the field first. The single letter joins the
        // text and makes it "It crashes", exactly ten characters.
        journey.typeText(QStringLiteral("s"));
        QTRY_VERIFY(!journey.showsText(minimum));

        // Without a screenshot: the required toast, and nothing is sent.
        QVERIFY(journey.click(QStringLiteral("reportSubmit")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.REQUIRED_FIELD")));
        QCOMPARE(requestsTo(journey, "POST", QStringLiteral("/reports/create-bug-report")).size(), 0);

        QVERIFY(journey.click(QStringLiteral("reportImageZone")));
        QVERIFY(pickFile(journey, QStringLiteral("reportImagePicker"), screenshot));
        journey.screenshot(QStringLiteral("report-filled"));
        QVERIFY(journey.click(QStringLiteral("reportSubmit")));
        QVERIFY(journey.waitForText(textOf("REPORTS.CREATED")));
        // A sent report leads back to the hub, whereas the attempt without a screenshot stayed on
        // the page.
        QTRY_COMPARE(currentPath(journey), QStringLiteral("/settings"));
        const QJsonArray reports = requestsTo(journey, "POST", QStringLiteral("/reports/create-bug-report"));
        QCOMPARE(reports.size(), 1);
        const QJsonObject multipart = reports.first()[u"multipart"].toObject();
        // Fields of a multipart form travel as text, so the type is compared as the string "0" and
        // not as a number.
        QCOMPARE(multipart[u"fields"][u"type"].toString(), QStringLiteral("0"));
        QCOMPARE(multipart[u"fields"][u"description"].toString(), QStringLiteral("It crashes"));
        QCOMPARE(multipart[u"files"].toArray().first()[u"field"].toString(), QStringLiteral("media"));
        QCOMPARE(multipart[u"files"].toArray().first()[u"filename"].toString(), QStringLiteral("glitch.png"));
    }

    void deletingTheAccountAsksThePasswordAndSignsOut()
    {
        Journey journey(QStringLiteral("settings-delete"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_profile")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("usernameInput")));
        QVERIFY(
            scrollIntoView(journey, QStringLiteral("deleteAccountButton"), QStringLiteral("userEditPage")));
        journey.service().clearRequests();

        // Cancel sends nothing, and the dialog opens again with an empty password.
        QVERIFY(journey.click(QStringLiteral("deleteAccountButton")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("deletePasswordInput")));
        QVERIFY(journey.showsText(QStringLiteral("@") + ana));
        // Typed without clicking the field first, so it relies on the dialog giving the password
        // field the focus.
        journey.typeText(QStringLiteral("half"));
        QVERIFY(journey.click(QStringLiteral("deleteAccountCancel")));
        // The time of 0 makes find look once without waiting, which leaves the polling to
        // QTRY_VERIFY. With a wait inside, each check that the button is gone would take longer.
        QTRY_VERIFY(!journey.find(QStringLiteral("deleteAccountConfirm"), 0));
        QVERIFY(journey.click(QStringLiteral("deleteAccountButton")));
        QVERIFY(waitUntilShown(journey, QStringLiteral("deletePasswordInput")));
        // The wait above has proved that the field exists, so an empty text here really means that
        // "half" was dropped.
        QCOMPARE(fieldText(journey, QStringLiteral("deletePassword")), QString());
        journey.screenshot(QStringLiteral("delete-dialog"));

        // An empty password is refused by the form.
        QVERIFY(journey.click(QStringLiteral("deleteAccountConfirm")));
        QVERIFY(journey.waitForText(textOf("FORM.VALIDATIONS.REQUIRED")));
        QCOMPARE(requestsTo(journey, "DELETE", QStringLiteral("/super/user")).size(), 0);

        // A wrong password: the service's refusal, translated, over the dialog that stays.
        QVERIFY(typeInto(journey, QStringLiteral("deletePassword"), QStringLiteral("not-her-password")));
        QVERIFY(journey.click(QStringLiteral("deleteAccountConfirm")));
        QTRY_COMPARE(alertShown(journey), textOf("ERRORS.SERVER.WRONG_PASSWORD"));
        journey.screenshot(QStringLiteral("delete-refused"));
        QVERIFY(journey.dismissAlert());
        // Looks once, without waiting: the dialog must still be open under the alert and not be
        // opened again.
        QVERIFY(journey.find(QStringLiteral("deleteAccountConfirm"), 0));
        QCOMPARE(fieldText(journey, QStringLiteral("deletePassword")), QStringLiteral("not-her-password"));
        QCOMPARE(requestsTo(journey, "DELETE", QStringLiteral("/super/user")).size(), 1);

        QVERIFY(typeInto(journey, QStringLiteral("deletePassword"), ana + QStringLiteral("-demo-pass")));
        QVERIFY(journey.click(QStringLiteral("deleteAccountConfirm")));
        QVERIFY(journey.waitForText(textOf("PROFILE.USER_PAGE.ACCOUNT_DELETED")));
        QTRY_VERIFY(!journey.find(QStringLiteral("deleteAccountConfirm"), 0));
        QTRY_COMPARE_WITH_TIMEOUT(currentPath(journey), QStringLiteral("/welcome"), 10000);
        journey.screenshot(QStringLiteral("deleted"));
        const QJsonArray deletions = requestsTo(journey, "DELETE", QStringLiteral("/super/user"));
        // One deletion with the wrong password and one with the right one. The empty attempt and
        // the cancelled one sent nothing, so last() is the deletion that worked.
        QCOMPARE(deletions.size(), 2);
        QCOMPARE(bodyOf(deletions.last()).value(u"password").toString(), ana + QStringLiteral("-demo-pass"));
        // The account must be gone in three places: the service's users, the stored session and
        // the cached tables. A row or token left behind would carry over to whoever signs in next
        // on this device.
        QVERIFY(!standInKnows(journey, ana));
        QCOMPARE(stored("token"), std::nullopt);
        QCOMPARE(stored("userId"), std::nullopt);
        for (const QString &table :
             {QStringLiteral("chat_message"), QStringLiteral("conversation"), QStringLiteral("friendship"),
              QStringLiteral("game"), QStringLiteral("match"), QStringLiteral("user"),
              QStringLiteral("notification")})
            QVERIFY2(rowsOf(table) == 0, qPrintable(table));
    }

    void aMicrophonePluggedInWhileThePageIsOpenIsListed()
    {
        // Declared before the Journey, so it is destroyed after it, and the client does not lose
        // its audio server while it is still running.
        PrivatePulseAudio pulse;
        if (!pulse.start())
            QSKIP(qPrintable(QStringLiteral("no private PulseAudio for the microphones: ") +
                             pulse.errorText()));
        // The client's audio devices come from this server alone.
        qputenv("PULSE_SERVER", pulse.serverAddress().toUtf8());
        Journey journey(QStringLiteral("settings-media-microphone"));
        QVERIFY2(openSettings(journey), qPrintable(journey.errorText()));
        QVERIFY(journey.click(QStringLiteral("settingCard_media")));
        QVERIFY(journey.waitForText(QStringLiteral("No microphone detected")));
        // The disabled switch is the starting point; only the microphone added below may enable
        // it.
        QVERIFY(!journey.find(QStringLiteral("microphoneSwitch"))->isEnabled());

        // The source is added while the page stays open, so the list has to follow the change
        // without being opened again. The first text is the id and the second the label shown.
        QVERIFY2(pulse.loadNullSource(QStringLiteral("journey_mic"), QStringLiteral("Journey Microphone")),
                 qPrintable(pulse.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(!journey.find(QStringLiteral("noMicrophone"), 0), 10000);
        QQuickItem *microphoneSwitch = journey.find(QStringLiteral("microphoneSwitch"));
        QTRY_VERIFY(microphoneSwitch->isEnabled());
        // A microphone that appears must not switch itself on; that takes the user's click below.
        QVERIFY(!microphoneSwitch->property("checked").toBool());
        QVERIFY(journey.click(QStringLiteral("microphoneSwitch")));
        QQuickItem *microphones = journey.find(QStringLiteral("microphoneList"));
        QVERIFY(microphones);
        QTRY_COMPARE(microphones->property("displayText").toString(), QStringLiteral("Journey Microphone"));
        journey.screenshot(QStringLiteral("media-microphone"));
        // Polled because the preference is written as a result of the click. The device is stored
        // by its id, "journey_mic", while the list shows its label.
        QTRY_COMPARE(QSettings().value(MediaSettingsKeys::enableAudio).toBool(), true);
        QCOMPARE(QSettings().value(MediaSettingsKeys::audioDeviceId).toString(),
                 QStringLiteral("journey_mic"));
    }
};

// The moc include below has to follow the class: a Q_OBJECT class defined in a source file needs
// its generated code in the same translation unit.
QUORVANE_JOURNEY_MAIN(TestSettingsJourney)
#include "tst_journey_settings.moc"
