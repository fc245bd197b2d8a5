#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>

class DesktopUpdaterController;
class Logger;
class StartConfirmation;

// The self-updater's part of start-up: the feed address from "API_URL", the
// UPDATER texts of the translations current at this moment, the
// recovery store in the application-support directory, and the one update
// controller, which starts reconciling and checking on its own.
namespace UpdaterStartup {

// The controller (start-up puts it in the window's slot after the first frame); none (logged) when it
// cannot be made, so a start without a feed still runs. `endApplication`
// closes the client once an install has been handed over; an install this
// start finishes is confirmed once `startConfirmation` is.
std::shared_ptr<DesktopUpdaterController>
createController(Logger &logger, std::function<void()> endApplication, StartConfirmation *startConfirmation);

// Starts start-up's own check, which runs once the controller's start has
// ended without one (a failed reconciliation), and awaits the controller's
// reconciliation and check for a few seconds at most: a silent feed must not
// hold the window back, and neither may an install that waits for this
// start's window to confirm it. What arrives later still shows through the
// controller's state.
QCoro::Task<> awaitStartupCheck(std::shared_ptr<DesktopUpdaterController> controller,
                                StartConfirmation *startConfirmation);

} // namespace UpdaterStartup
