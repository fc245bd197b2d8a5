#pragma once

#include "app/app_startup.h"
#include "peers/devserver_process.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The client as a person uses it: the stand-in service on a free loopback
// port, a private configuration pointing at it, the real start-up and the
// real main window. A journey acts only through the window (find by
// objectName, click, type, press keys, wait for texts) and checks what the
// window shows and what the stand-in received.
//
// With QUORVANE_SCREENSHOTS set to a folder, `screenshot` writes
// <folder>/<journey>/NN-<step>.png; QUORVANE_WINDOW_SIZE ("1600x1000") sizes
// the window first. On the offscreen platform the window's screen is
// QUORVANE_JOURNEY_SCREEN ("1366x768", "2560x1440@2" for a scale of 2;
// 1920 x 1200 by default), and the client fits its window to it.
class Journey {
public:
    // Sets up the offscreen platform's screen; before the application object.
    static void useScreen();

    explicit Journey(QString name);
    ~Journey();
    Journey(const Journey &) = delete;
    Journey &operator=(const Journey &) = delete;

    // Starts the stand-in (a fresh keyring session: nothing stored).
    bool prepare();
    // Signs the demo user in through the stand-in and stores the session as a
    // sign-in does, before the client starts.
    bool storeSession(const QString &username);
    // Runs the real start-up with these command-line arguments beside the
    // configuration (e.g. {"--open", route}), and another root view when
    // given; false when it ends the process instead.
    bool launch(const QStringList &arguments = {}, const QString &rootView = {});
    // Stores the demo user's session, launches and waits for the signed-in home.
    bool launchSignedIn(const QString &username);
    // The same, and then opens `location` from the home, as a person who
    // navigates does.
    bool launchSignedInTo(const QString &username, const QString &location);
    // Starts the stand-in, stores the user's session, launches and rests the
    // pointer over the page, away from the side menu.
    bool launchWithPointerOnPage(const QString &username);
    // Ends the client as the end of its process would: its window, view tree and
    // the locator's instances go. A later launch() starts it again in this process.
    void stop();
    // Writes the configuration pointing at the stand-in, for a client started as
    // a process of its own (launch() writes it too).
    bool writeConfiguration();
    // The room server the configuration names ("LIVEKIT_URL"); none by default.
    void setLiveRoomUrl(const QString &url) { m_liveRoomUrl = url; }
    // Where the client reaches the service ("http://127.0.0.1:PORT", a relay in
    // front of the stand-in); the stand-in's own address by default.
    void setServiceUrl(const QString &url) { m_serviceUrl = url; }
    // Stores the user's profile as the client keeps it once the service gave it,
    // before the client starts (a client that ran before).
    bool storeProfile(const QString &username);

    DevserverProcess &service() { return m_service; }
    AppStartup &app() { return *m_app; }
    QQuickWindow *window() const;
    QString errorText() const { return m_error; }
    // The configuration file the client was started with.
    QString configurationPath() const;

    // The items under `root` in the item tree with that objectName, shown or not
    // (list delegates are not QObject children of their list).
    static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &objectName);
    // The visible item with that objectName, waiting up to 10 s; nullptr when none shows up.
    QQuickItem *find(const QString &objectName, int timeoutMs = 10000) const;
    // Waits until the window has laid out every item that changed (no polish
    // pending), as it does before it draws the next frame.
    bool waitForLayout() const;
    // The visible item with that objectName once the window has laid it out
    // (find() and then no layout pending); nullptr when none shows up.
    QQuickItem *findPlaced(const QString &objectName) const;
    // Clicks the item's centre once it is laid out, every dialog has finished
    // opening or closing, the item is scrolled into view and nothing else lies
    // over its centre; false, with the reason in errorText() and the test's
    // log, when the point lies outside the window or another item would take
    // the press. hover, wheel and drag check their point the same way.
    bool click(const QString &objectName);
    // Closes the alert with a click outside it, once every popup has finished
    // opening (a click during the alert's opening would reach the popup under it).
    bool dismissAlert();
    // Waits until no popup of the window is still opening or closing: a press
    // during those transitions misses the dialog's buttons or, while a dialog
    // closes, never reaches what lies behind it.
    static bool waitForSettledPopups(QQuickWindow *window, int timeoutMs = 5000);
    // Moves the pointer over the item's centre (brought into view).
    bool hover(const QString &objectName);
    // Turns the mouse wheel over the item; positive steps scroll down (towards the end).
    bool wheel(const QString &objectName, int steps);
    // Presses at the item's centre, drags by dy pixels in small moves and releases.
    bool drag(const QString &objectName, int dy);
    void typeText(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Waits until a visible text item of the window shows exactly this text.
    bool waitForText(const QString &text, int timeoutMs = 10000) const;
    bool showsText(const QString &text) const;
    // Every text the visible text items of the window show.
    QStringList shownTexts() const;
    // The visible text items (Text, TextEdit, TextInput and the controls made
    // from them) whose text contains `part`.
    QList<QQuickItem *> textItemsShowing(const QString &part) const;
    void screenshot(const QString &step);

    // The live log of the stand-in's channel (see devserver/README.md).
    QJsonArray liveLog();

private:
    // Scrolls every view that holds the item until the item shows in the
    // window, as a person scrolls to what they want to press.
    void bringIntoView(QQuickItem *item);
    // The point a person's pointer would use on the item (its centre across,
    // `down` of its height down), once in view and free of anything over it;
    // the pointer rests there. Nothing, with the reason in errorText(), when
    // the point lies outside the window or another item would take it.
    std::optional<QPoint> reach(QQuickItem *item, const QString &action, qreal down);

    QString m_name;
    QString m_error;
    QString m_liveRoomUrl;
    QString m_serviceUrl;
    int m_step = 0;
    QTemporaryDir m_runtime;
    DevserverProcess m_service;
    std::unique_ptr<AppStartup> m_app;
};
