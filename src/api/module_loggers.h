#pragma once

#include "core/logger.h"

// The module-level logger instances that the REST services log through.
// Each thread gets its own instance on first use, gone with the thread, since
// a Logger is used on one thread; none has observers, so nothing reaches
// error reporting. Both keep a history and write to the debug output.
namespace ModuleLoggers {

// The live event channel's module logger.
Logger &liveChannelLogger();
// The route table's module logger.
Logger &routingLogger();

} // namespace ModuleLoggers

using ModuleLoggers::liveChannelLogger;
using ModuleLoggers::routingLogger;
