#pragma once

#include "core/logger.h"
#include "shell/desktop_application_service.h"
#include "shell/desktop_color_scheme.h"
#include "shell/single_instance_service.h"
#include "shell/startup_options.h"
#include "shell/system_tray_watch.h"
#include "shell/window_controller.h"
#include "updater/native/start_confirmation.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlApplicationEngine>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class DesktopUpdaterController;
class NotificationClickHandler;
class QQmlComponent;
class Router;
class SystemTray;

// The ordered start-up of the application, from nothing to a shown window with
// a running view tree. `main` and the journeys run the same sequence.
class AppStartup : public QObject {
    Q_OBJECT

public:
    explicit AppStartup(StartupOptions options, QObject *parent = nullptr);
    ~AppStartup() override;

    // The process-wide set-up the room's browser engine needs, which only
    // holds before the application object exists: OpenGL contexts shared
    // with the window, and the window drawn through OpenGL. The engine's own
    // libraries load with the first room's page.
    static void prepareBrowserEngine();

    // Runs the sequence. Yields an exit status when the process should end
    // instead of running (a later instance: 0; a start-up that went no
    // further: 1), none once the application runs.
    QCoro::Task<std::optional<int>> run();
    // Runs the sequence on the event loop and then the loop itself.
    int exec();

    QQmlApplicationEngine &engine() { return *m_engine; }
    WindowController &window() { return m_window; }
    Logger &logger() { return m_logger; }
    Router &router();
    // None until the desktop has shown a system tray.
    SystemTray *tray() const { return m_tray.get(); }

private:
    void compileInBackground(const QUrl &view);
    QCoro::Task<> readStoredToken();
    void decideFirstRoute();
    void compileFirstPage();
    QCoro::Task<> firstRouteDecided();
    void offerUpdateDialogs();
    QCoro::Task<> startSessionServices();
    QCoro::Task<> showKnownProfile();
    QCoro::Task<> startNotificationsThenChannel(quint64 session);
    void logSessionServicesFailure(std::exception_ptr error);
    void endSessionWork();
    void logVersionAndLocale();
    bool loadRootView();
    void startTray();
    void followTray(bool available);
    void registerRouter();
    void registerShellHooks();
    void startErrorReporting();

    StartupOptions m_options;
    Logger m_logger;
    WindowController m_window;
    SingleInstanceService m_instance;
    // The desktop's D-Bus activation: links and activations over the session bus.
    DesktopApplicationService m_desktop{m_logger};
    DesktopColorScheme m_colorScheme;
    SystemTrayWatch m_trayWatch{QDBusConnection::sessionBus()};
    std::unique_ptr<SystemTray> m_tray;
    std::unique_ptr<NotificationClickHandler> m_notificationClicks;
    // Confirms an update this start installed once the window has shown.
    StartConfirmation m_startConfirmation;
    std::shared_ptr<DesktopUpdaterController> m_updater;
    // Goes before the locator's instances, which its singletons show.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The compiled types of the root view, its first frame and page, held
    // until the window is built from them.
    std::vector<std::unique_ptr<QQmlComponent>> m_rootViewTypes;
    QCoro::Task<> m_tokenRead;
    QCoro::Task<bool> m_desktopName;
};
