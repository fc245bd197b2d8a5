#pragma once

#include "core/logger.h"
#include "shell/startup_options.h"
#include "shell/window_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlApplicationEngine>

#include <memory>
#include <optional>

// The ordered start-up of the application, from nothing to a shown window with
// a running view tree. `main` and the journeys run the same sequence.
class AppStartup : public QObject {
    Q_OBJECT

public:
    explicit AppStartup(StartupOptions options, QObject *parent = nullptr);
    ~AppStartup() override;

    // Runs the sequence. Yields an exit status when the process should end
    // instead of running (a later instance: 0; a start-up that went no
    // further: 1), none once the application runs.
    QCoro::Task<std::optional<int>> run();
    // Runs the sequence on the event loop and then the loop itself.
    int exec();

    QQmlApplicationEngine &engine() { return *m_engine; }
    WindowController &window() { return m_window; }
    Logger &logger() { return m_logger; }

private:
    QCoro::Task<> startSessionServices();
    void logVersionAndLocale();
    bool loadRootView();

    StartupOptions m_options;
    Logger m_logger;
    WindowController m_window;
    // Goes before the locator's instances, which its singletons show.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
