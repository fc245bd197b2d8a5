/*
 * Asks the window system to bring a window forward on the strength of a launch token. On Wayland
 * the token reaches Qt through an environment variable set around one activation call. On X11 Qt's
 * own request goes out first, followed by a message with the launch time cut from the startup id.
 * Without a usable token only Qt's plain request remains.
 */
#include "shell/window_activation.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    // With `false` the server creates the atom if it does not exist yet.
    const auto cookie = xcb_intern_atom(connection, false, quint16(name.size()), name.constData());
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // XCB leaves the reply to the caller, allocated with malloc; freeing null is harmless.
    std::free(reply);
    return atom;
}

// _NET_ACTIVE_WINDOW from an application, with the time of the launch the
// request answers (Extended Window Manager Hints, "_NET_ACTIVE_WINDOW").
void requestOnX11(QWindow &window, quint32 time)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Zeroed, so the data fields not set below go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = internAtom(connection, QByteArrayLiteral("_NET_ACTIVE_WINDOW"));
    message.data.data32[0] = 1;
    message.data.data32[1] = time;
    // Sent to the root window with the substructure masks, which is how the message reaches the
    // window manager.
    xcb_send_event(connection, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // XCB buffers requests; without the flush this one could wait for later traffic.
    xcb_flush(connection);
}

} // namespace

void WindowActivation::activate(QWindow &window, const QString &token)
{
    if (onWayland() && !token.isEmpty()) {
        // The Wayland platform takes a token from the environment for the
        // next activation; it must not reach a program started later.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        window.requestActivate();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    window.requestActivate();
    if (const quint32 time = startupTime(token); time != 0 && QGuiApplication::platformName() == u"xcb")
        requestOnX11(window, time);
}

quint32 WindowActivation::startupTime(const QString &startupId)
{
    // The last mark counts, as the text before it may contain "_TIME" itself. For "app_TIME1234"
    // the mark is 3, and skipping its five characters leaves "1234". Trailing text or a number
    // beyond 32 bits fails to convert and gives 0.
    const qsizetype mark = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (mark < 0)
        return 0;
    bool number = false;
    const quint32 time = startupId.mid(mark + 5).toUInt(&number);
    return number ? time : 0;
}
