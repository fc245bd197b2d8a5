#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

// The application window's desktop behaviour: while the close guard is on, the
// close button hides the window instead of ending the program; `reveal` brings
// a hidden or minimised window forward.
class WindowController : public QObject {
    Q_OBJECT

public:
    explicit WindowController(QObject *parent = nullptr);

    void attach(QQuickWindow *window);
    QQuickWindow *window() const { return m_window; }

    bool closeGuard() const { return m_closeGuard; }
    void setCloseGuard(bool on) { m_closeGuard = on; }

    // Leaves full-screen, maximised and minimised states, centres the window on
    // the screen under the pointer where the platform lets programs place
    // windows, fixes its minimum size, title and icon, and shows it.
    void showFirstTime();
    // Shows, restores and focuses the window.
    void reveal();
    // Lifts the close guard and closes the window, which ends the program.
    void exitApplication();

signals:
    // The close button was pressed while the guard was on; the window is hidden.
    void hiddenByClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOnPointerScreen();

    QPointer<QQuickWindow> m_window;
    bool m_closeGuard = true;
};
