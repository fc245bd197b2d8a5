#include "app/updater_startup.h"

#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/signal_wait.h"
#include "shell/startup_options.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/native/linux_native_installer.h"
#include "updater/widget/translated_update_texts.h"
#include "updater/widget/updater_slot.h"

#include <QCoreApplication>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto startupCheckLimit = 5s;

LinuxNativeInstaller::Paths installerPaths()
{
    LinuxNativeInstaller::Paths paths = LinuxNativeInstaller::processPaths();
    paths.relaunchArguments = StartupOptions::relaunchArguments(QCoreApplication::arguments());
    return paths;
}

// The native side and its channel, owned together.
class LinuxDesktopUpdater : public MethodChannelDesktopUpdater {
public:
    explicit LinuxDesktopUpdater(std::function<void()> endApplication)
        : MethodChannelDesktopUpdater(&m_installer)
        , m_installer(installerPaths())
    {
        m_installer.setApplicationEnd(std::move(endApplication));
    }

private:
    LinuxNativeInstaller m_installer;
};

} // namespace

namespace UpdaterStartup {

std::shared_ptr<DesktopUpdaterController> createController(Logger &logger,
                                                           std::function<void()> endApplication)
{
    try {
        const QUrl feed(Configuration::instance().value(QStringLiteral("API_URL")) +
                        QStringLiteral("/app-release"));
        auto store = std::make_shared<JsonFileUpdateRecoveryStore>(
            AppPaths::applicationSupportDirectory() +
            QStringLiteral("/desktop_updater/pending-install-stable.json"));
        DesktopUpdaterController::Options options;
        options.platform = std::make_shared<LinuxDesktopUpdater>(std::move(endApplication));
        auto controller =
            std::make_shared<DesktopUpdaterController>(feed, translatedUpdateTexts(), store, options);
        UpdaterSlot::instance().setController(controller.get());
        return controller;
    } catch (...) {
        logger.error(QStringLiteral("The self-updater could not start: ") +
                     describeError(std::current_exception()));
        return nullptr;
    }
}

QCoro::Task<> awaitStartupCheck(std::shared_ptr<DesktopUpdaterController> controller)
{
    if (!controller)
        co_return;
    // Runs on in the background when the start takes longer than the window waits.
    controller->checkVersionAfterStart();
    if (controller->startFinished())
        co_return;
    co_await nextEmission(controller.get(), &DesktopUpdaterController::startCompleted, startupCheckLimit);
}

} // namespace UpdaterStartup
