#pragma once

#include "core/logger.h"

// The route table's logger: it keeps a history and writes to the debug output,
// with no observers, so nothing reaches error reporting. Logger instances
// belong to one thread, so each thread gets its own on first use: the UI
// thread's is the one the route table and the services share; a worker
// thread's lives and ends with that worker.
Logger &routingLogger();
