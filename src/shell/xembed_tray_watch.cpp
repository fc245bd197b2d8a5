/*
 * Tracks whether the screen's tray selection has an owner, over a private xcb connection. start()
 * connects, interns the atoms, subscribes to the root window and looks at the owner once; after
 * that the socket notifier drives readEvents(), which passes tray announcements and the end of the
 * owner's window on to lookAtOwner(). That method alone changes m_present and emits the signal.
 */
#include "shell/xembed_tray_watch.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

XEmbedTrayWatch::XEmbedTrayWatch(QObject *parent)
    : QObject(parent)
{
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect() closes
    // that descriptor.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XEmbedTrayWatch::start()
{
    if (m_connection || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    int screenNumber = 0;
    // xcb_connect() returns an object even when it fails, so m_connection stays set: a later
    // start() returns at once and the destructor still frees it.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int skipped = 0; skipped < screenNumber && screens.rem > 0; ++skipped)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    m_root = screens.data->root;
    m_selection = internAtom("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));
    m_manager = internAtom("MANAGER");
    // A tray that takes the selection says so to the root window's
    // structure listeners.
    const quint32 rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Selected before the first look at the owner, so a tray that starts in between is still
    // announced. Event masks are kept per client, so Qt's own mask on the root window is
    // untouched.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XEmbedTrayWatch::readEvents);
    lookAtOwner();
    // Waiting for the replies above may have queued events in memory, for which the socket would
    // not turn readable again.
    readEvents();
}

quint32 XEmbedTrayWatch::internAtom(const QByteArray &name) const
{
    const auto cookie = xcb_intern_atom(m_connection, false, name.size(), name.constData());
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

quint32 XEmbedTrayWatch::currentOwner() const
{
    const auto cookie = xcb_get_selection_owner(m_connection, m_selection);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(m_connection, cookie, nullptr);
    const quint32 owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

// The owner's window is watched for its end before the owner is asked again:
// one that ended in between is then seen gone, never followed in vain.
void XEmbedTrayWatch::lookAtOwner()
{
    quint32 owner = currentOwner();
    while (owner != 0 && owner != m_owner) {
        const quint32 ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, owner, XCB_CW_EVENT_MASK, &ownerEvents);
        const quint32 again = currentOwner();
        if (again == owner)
            m_owner = owner;
        owner = again;
    }
    if (owner == 0)
        m_owner = 0;
    // A handover from one tray to another changes m_owner but not the presence, so nothing is
    // emitted.
    if ((m_owner != 0) == m_present)
        return;
    m_present = m_owner != 0;
    emit presentChanged(m_present);
}

void XEmbedTrayWatch::readEvents()
{
    if (xcb_connection_has_error(m_connection)) {
        // A broken socket can stay readable, and the notifier would then fire without end.
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by another client, as MANAGER is: 161 & 0x7f gives 33,
        // XCB_CLIENT_MESSAGE.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->type == m_manager && message->data.data32[1] == m_selection)
                lookAtOwner();
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
            if (destroyed->window == m_owner) {
                m_owner = 0;
                lookAtOwner();
            }
        }
        std::free(event);
    }
}
