#pragma once

#include "core/logger.h"

// The live event channel module's logger: it keeps a history and writes to
// the debug output, with no observers, so nothing reaches error reporting.
// A Logger belongs to one thread, so each thread gets its own on first use.
Logger &liveChannelLogger();
