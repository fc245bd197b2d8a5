/*
 * Sets up the self-updater and gives start-up a bounded wait for the controller's start.
 * `createController` joins feed, recovery file and Linux installer into a controller, or returns
 * null after logging a failure. `awaitStartupCheck` takes that null as nothing to wait for, so its
 * result can be passed straight on.
 */
#include "shell/updater_startup.h"

#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "core/logger.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/native/linux_native_installer.h"
#include "updater/widget/translated_update_texts.h"
#include "updater/widget/updater_slot.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto startupCheckLimit = 5s;

// The native side and its channel, owned together.
class LinuxDesktopUpdater : public MethodChannelDesktopUpdater {
public:
    LinuxDesktopUpdater()
        : MethodChannelDesktopUpdater(&m_installer) {}

private:
    LinuxNativeInstaller m_installer;
};

} // namespace

namespace UpdaterStartup {

std::shared_ptr<DesktopUpdaterController> createController(Logger &logger) {
    try {
        const QUrl feed(Configuration::instance().value(QStringLiteral("API_URL")) + QStringLiteral("/app-release"));
        auto store = std::make_shared<JsonFileUpdateRecoveryStore>(
            AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater/pending-install-stable.json"));
        DesktopUpdaterController::Options options;
        options.platform = std::make_shared<LinuxDesktopUpdater>();
        auto controller = std::make_shared<DesktopUpdaterController>(feed, translatedUpdateTexts(), store, options);
        // The slot gets a plain pointer; ownership goes to the caller with the return value.
        UpdaterSlot::instance().setController(controller.get());
        return controller;
    } catch (...) {
        logger.error(QStringLiteral("The self-updater could not start: ") + describeError(std::current_exception()));
        return nullptr;
    }
}

// The pointer is taken by value so that the coroutine holds a share of the controller while it is
// suspended.
QCoro::Task<> awaitStartupCheck(std::shared_ptr<DesktopUpdaterController> controller) {
    // A start that has already finished would not signal again, and the wait would run its full
    // five seconds.
    if (!controller || controller->startFinished())
        co_return;
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(startupCheckLimit);
    // The end of the controller's start ends the wait at once.
    QObject::connect(controller.get(), &DesktopUpdaterController::startCompleted, &limit, [&limit] { limit.start(0); });
    // One timer serves both endings. If the start completes after one second, the timer is
    // restarted with 0 and fires on the next pass of the event loop; if not, it fires at five
    // seconds.
    co_await qCoro(&limit, &QTimer::timeout);
}

} // namespace UpdaterStartup
