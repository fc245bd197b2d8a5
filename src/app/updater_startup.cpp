/*
 * Builds the self-updater's controller and lets start-up wait briefly for its first check.
 * Creation joins the feed address, the recovery store and the native installer, and turns any
 * exception into a logged null pointer, which the waiting coroutine accepts. The wait ends at the
 * controller's start, at an install that needs the window's confirmation, or at the time limit,
 * whichever comes first.
 */
#include "app/updater_startup.h"

#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/signal_wait.h"
#include "shell/startup_options.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/dialogs/translated_update_texts.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/native/linux_native_installer.h"
#include "updater/native/start_confirmation.h"

#include <QCoreApplication>
#include <QTimer>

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
    // The base is constructed before `m_installer` and gets the address of a member that does not
    // exist yet, so its constructor may only store the pointer. On destruction the member goes
    // first, so the base destructor must not use it either.
    LinuxDesktopUpdater(std::function<void()> endApplication, StartConfirmation *startConfirmation)
        : MethodChannelDesktopUpdater(&m_installer)
        , m_installer(installerPaths())
    {
        m_installer.setApplicationEnd(std::move(endApplication));
        m_installer.setStartConfirmation(startConfirmation);
    }

private:
    LinuxNativeInstaller m_installer;
};

} // namespace

namespace UpdaterStartup {

std::shared_ptr<DesktopUpdaterController>
createController(Logger &logger, std::function<void()> endApplication, StartConfirmation *startConfirmation)
{
    try {
        // The path is appended with its own slash, so the configured value should end without one.
        const QUrl feed(Configuration::instance().value(QStringLiteral("API_URL")) +
                        QStringLiteral("/app-release"));
        const QString support = AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater");
        auto store = std::make_shared<JsonFileUpdateRecoveryStore>(
            support + QStringLiteral("/pending-install-stable.json"));
        DesktopUpdaterController::Options options;
        options.heldBackReleasePath = support + QStringLiteral("/held-back-stable.json");
        options.platform =
            std::make_shared<LinuxDesktopUpdater>(std::move(endApplication), startConfirmation);
        return std::make_shared<DesktopUpdaterController>(feed, translatedUpdateTexts(), store, options);
    } catch (...) {
        logger.error(QStringLiteral("The self-updater could not start: ") +
                     describeError(std::current_exception()));
        return nullptr;
    }
}

QCoro::Task<> awaitStartupCheck(std::shared_ptr<DesktopUpdaterController> controller,
                                StartConfirmation *startConfirmation)
{
    if (!controller)
        co_return;
    // Runs on in the background when the start takes longer than the window waits.
    controller->checkVersionAfterStart();
    // Checked before connecting: a signal that has already fired would not come again, and the
    // window would wait out the full limit.
    if (controller->startFinished() || startConfirmation->awaited())
        co_return;
    // Either ends the wait: the start's end, or an install that waits for the window.
    QTimer either;
    // Two signals are folded into one timeout: a zero delay fires from the event loop, after the
    // wait below has begun, and a second signal before that merely restarts the timer.
    either.setSingleShot(true);
    const auto end = [&either] { either.start(0); };
    QObject::connect(controller.get(), &DesktopUpdaterController::startCompleted, &either, end);
    QObject::connect(startConfirmation, &StartConfirmation::awaitedChanged, &either, end);
    // A start that completes after 2 s ends the wait then; one that needs 8 s holds the window for
    // 5 s and carries on behind it. `controller` is held by value, so it stays alive meanwhile,
    // but `startConfirmation` is a plain pointer that must outlast the wait.
    co_await nextEmission(&either, &QTimer::timeout, startupCheckLimit);
}

} // namespace UpdaterStartup
