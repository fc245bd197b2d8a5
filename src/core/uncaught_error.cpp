/*
 * Keeps one process-wide handler behind a mutex and falls back to the debug output when that
 * handler is absent or itself throws.
 */
#include "core/uncaught_error.h"

#include "core/debug_output.h"
#include "core/logger.h"

#include <QMutex>

namespace {

QMutex handlerMutex;
UncaughtErrorHandler currentHandler;

void writeToDebugOutput(const std::exception_ptr &error)
{
    DebugOutput::write(QStringLiteral("Uncaught error: ") + describeError(error));
}

} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    QMutexLocker lock(&handlerMutex);
    currentHandler = std::move(handler);
}

void reportUncaught(std::exception_ptr error)
{
    UncaughtErrorHandler handler;
    {
        QMutexLocker lock(&handlerMutex);
        // The copy is called after the lock is released, so a handler that calls
        // setUncaughtErrorHandler cannot deadlock on this non-recursive mutex.
        handler = currentHandler;
    }
    if (!handler) {
        writeToDebugOutput(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        writeToDebugOutput(error);
        writeToDebugOutput(std::current_exception());
    }
}
