/*
 * Runs the trayer program as a child process and watches the X display through a separate xcb
 * connection. The constructor finds the root window, start() and end() follow the tray selection's
 * owner, and the queries walk the window tree and match windows to processes by their _NET_WM_PID
 * property. The queries are synchronous: each waits for the server's reply and frees it. A window
 * may vanish between two requests, so a missing reply counts as 0, empty or false.
 */
#include "peers/xembed_tray.h"

#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

XEmbedTray::XEmbedTray()
{
    int screen = 0;
    // xcb_connect gives a connection object even when it fails, so the error is asked for
    // separately and the destructor still disconnects. m_root then stays 0, which start() reads as
    // no display.
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The iterator begins at screen 0, so it is moved on as many times as the number of the
    // display's default screen says.
    for (int skipped = 0; skipped < screen && screens.rem > 0; ++skipped)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        m_root = screens.data->root;
}

XEmbedTray::~XEmbedTray()
{
    // The tray ends first, because end() still asks the server for the selection's owner over this
    // connection.
    end();
    xcb_disconnect(m_connection);
}

bool XEmbedTray::start()
{
    if (m_root == 0) {
        m_error = QStringLiteral("no X display");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                     QStringLiteral("--height"), QStringLiteral("24")});
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("trayer did not start: ") + m_process.errorString();
        return false;
    }
    // A started process is not yet a tray: programs can dock only once the selection has an owner.
    if (!QTest::qWaitFor([this] { return selectionOwner() != 0; }, 20000)) {
        m_error = QStringLiteral("trayer never took the tray selection");
        return false;
    }
    return true;
}

bool XEmbedTray::end()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.kill();
    // The X server clears the selection when it notices that the owner's connection is gone, which
    // can come after the process has ended, hence the second wait.
    m_process.waitForFinished(20000);
    return QTest::qWaitFor([this] { return selectionOwner() == 0; }, 20000);
}

quint32 XEmbedTray::atom(const char *name) const
{
    // The false asks the server to create the atom if it does not exist, so 0 comes back only when
    // the request fails.
    const auto cookie = xcb_intern_atom(m_connection, false, std::strlen(name), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    const quint32 value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

quint32 XEmbedTray::selectionOwner() const
{
    const auto cookie = xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0"));
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(m_connection, cookie, nullptr);
    const quint32 owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

qint64 XEmbedTray::processOf(quint32 window) const
{
    const auto cookie =
        xcb_get_property(m_connection, false, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection, cookie, nullptr);
    qint64 processId = 0;
    // One 32-bit value is 4 bytes; a window without the property gives length 0 and so process 0.
    if (reply && xcb_get_property_value_length(reply) == 4)
        processId = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    std::free(reply);
    return processId;
}

QString XEmbedTray::titleOf(quint32 window) const
{
    // The length counts 32-bit units, so up to 1024 bytes of the title are read.
    const auto cookie =
        xcb_get_property(m_connection, false, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection, cookie, nullptr);
    QString title;
    if (reply)
        title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

QList<quint32> XEmbedTray::childrenOf(quint32 window) const
{
    xcb_query_tree_reply_t *reply =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
    QList<quint32> children;
    if (!reply)
        return children;
    const xcb_window_t *first = xcb_query_tree_children(reply);
    for (int index = 0; index < xcb_query_tree_children_length(reply); ++index)
        children.append(first[index]);
    std::free(reply);
    return children;
}

void XEmbedTray::walk(quint32 window, bool inside, QList<std::pair<quint32, bool>> &windows) const
{
    // The id is 0 when trayer does not run, and processOf() gives 0 for a window without the
    // property. Without the test for 0 below, each such window would pass for the tray.
    const qint64 trayProcess = m_process.processId();
    for (const quint32 child : childrenOf(window)) {
        // A window is stored with its parent's state, and only its children learn that it belongs
        // to the tray. For root, tray window T and icon W inside T, T is stored with false and W
        // with true.
        windows.append({child, inside});
        walk(child, inside || (trayProcess != 0 && processOf(child) == trayProcess), windows);
    }
}

QList<quint32> XEmbedTray::embeddedWindowsOf(qint64 processId) const
{
    QList<std::pair<quint32, bool>> windows;
    walk(m_root, false, windows);
    QList<quint32> embedded;
    for (const auto &[window, inside] : windows) {
        if (inside && processOf(window) == processId)
            embedded.append(window);
    }
    return embedded;
}

quint32 XEmbedTray::topLevelWindowOf(qint64 processId, const QString &title) const
{
    for (const quint32 window : childrenOf(m_root)) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        // Menus, tips and a tray icon not embedded yet go round the window manager.
        const bool managed = attributes && !attributes->override_redirect;
        std::free(attributes);
        if (managed && processOf(window) == processId && titleOf(window) == title)
            return window;
    }
    return 0;
}

bool XEmbedTray::isViewable(quint32 window) const
{
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    // Viewable is more than mapped: the window's ancestors must be mapped too.
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void XEmbedTray::requestClose(quint32 window) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server sends the event to the client that created the window.
    xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    // No reply is awaited here that would push the request out, so the buffer is flushed by hand.
    xcb_flush(m_connection);
}

QString XEmbedTray::describe(qint64 processId) const
{
    QString text = QStringLiteral("trayer %1, tray selection owner 0x%2; windows of the process:")
                       .arg(m_process.state() == QProcess::Running ? QStringLiteral("runs")
                                                                   : QStringLiteral("has ended"))
                       .arg(selectionOwner(), 0, 16);
    QList<std::pair<quint32, bool>> windows;
    walk(m_root, false, windows);
    for (const auto &[window, inside] : windows) {
        if (processOf(window) == processId)
            text += QStringLiteral(" 0x%1%2")
                        .arg(window, 0, 16)
                        .arg(inside ? QStringLiteral(" (in the tray)") : QString());
    }
    return text;
}
