#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// Whether an XEmbed tray (trayer, stalonetray, tint2, i3bar, ...) runs on the
// X display: a program owns the display's `_NET_SYSTEM_TRAY_S<screen>`
// selection. Follows that owner on a connection of its own: a tray that
// starts announces itself to the root window ("MANAGER"), one that ends
// destroys the owner's window. Stays without a tray off X11.
class XEmbedTrayWatch : public QObject {
    Q_OBJECT

public:
    explicit XEmbedTrayWatch(QObject *parent = nullptr);
    ~XEmbedTrayWatch() override;

    // Looks at the display now and follows it from then on; only under the
    // xcb platform.
    void start();

    bool present() const { return m_present; }

signals:
    void presentChanged(bool present);

private:
    void readEvents();
    void lookAtOwner();
    quint32 currentOwner() const;
    quint32 internAtom(const QByteArray &name) const;

    xcb_connection_t *m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    quint32 m_root = 0;
    quint32 m_selection = 0;
    quint32 m_manager = 0;
    // The window that owns the selection; 0 while none does.
    quint32 m_owner = 0;
    bool m_present = false;
};
