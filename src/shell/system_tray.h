#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class DesktopColorScheme;
class QAction;
class QMenu;
class TranslationProvider;

// The client's icon in the desktop's tray, with a menu to show the window or to
// end the client. The icon follows the desktop's colour scheme and the menu the
// current language. Needs a QApplication (the menu is a widget), and is made
// only once SystemTrayWatch finds a tray (making the icon earlier would keep
// Qt from ever showing it).
class SystemTray : public QObject {
    Q_OBJECT

public:
    explicit SystemTray(DesktopColorScheme &colorScheme, TranslationProvider &translations,
                        QObject *parent = nullptr);
    ~SystemTray() override;

    // Sets the icon and the menu, shows the icon and from then on redoes both on
    // every colour scheme or language change. Failures only reach the debug
    // output; the window works without a tray.
    void start();

    // The asset file of the icon set last, empty before the first one.
    QString iconPath() const { return m_iconPath; }
    QMenu *contextMenu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

signals:
    // A primary click on the icon or the menu's "show_app" entry.
    void showRequested();
    // The menu's "exit_app" entry.
    void exitRequested();

private:
    void refresh();
    void applyIcon();
    void applyLabels();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    DesktopColorScheme &m_colorScheme;
    TranslationProvider &m_translations;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_showAction = nullptr;
    QAction *m_exitAction = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QString m_iconPath;
    bool m_started = false;
};
