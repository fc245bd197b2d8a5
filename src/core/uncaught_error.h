#pragma once

#include <exception>
#include <functional>

// The process's handling of errors that nothing else handles: code that runs
// from the event loop (socket listeners, started-and-not-awaited tasks) hands
// such an error here instead of letting it escape into Qt. Start-up installs
// the handler that reports them; until then, and after an empty handler is
// set, each one is written as one line to the debug output.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Never throws, whatever the handler does.
void reportUncaught(std::exception_ptr error);
