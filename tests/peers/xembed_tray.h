#pragma once

#include <QList>
#include <QProcess>
#include <QString>

struct xcb_connection_t;

// An XEmbed-only tray for tests: Debian's trayer on the test's X display
// (Xvfb), and a look at the display's windows through xcb: which windows a
// process shows, which of them the tray has embedded, and a close request
// as a window manager sends it.
class XEmbedTray {
public:
    XEmbedTray();
    ~XEmbedTray();

    // Starts trayer and waits until it owns the display's tray selection.
    bool start();
    // Ends trayer and waits until the selection has no owner.
    bool end();
    QString errorText() const { return m_error; }

    // The windows of the process (by _NET_WM_PID) that sit inside the tray's
    // windows instead of on the root window.
    QList<quint32> embeddedWindowsOf(qint64 processId) const;
    // The process's top-level window with that title (a window the window
    // manager would manage), 0 when none.
    quint32 topLevelWindowOf(qint64 processId, const QString &title) const;
    bool isViewable(quint32 window) const;
    // What a failure message says of the tray and of the process's windows.
    QString describe(qint64 processId) const;
    // Asks the window to close (WM_DELETE_WINDOW), as a window manager does.
    void requestClose(quint32 window) const;

private:
    quint32 selectionOwner() const;
    quint32 atom(const char *name) const;
    qint64 processOf(quint32 window) const;
    QString titleOf(quint32 window) const;
    QList<quint32> childrenOf(quint32 window) const;
    // Every window of the tree below `window`, with whether it sits inside a
    // tray window (below a window of the tray's process).
    void walk(quint32 window, bool inside, QList<std::pair<quint32, bool>> &windows) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QProcess m_process;
    QString m_error;
};
