/*
 * Hands a line to the current sink or, without one, to Qt's message handler. The mutex guards the
 * sink variable, not the calls made through it.
 */
#include "core/debug_output.h"

#include "core/core_log.h"

#include <QMutex>

namespace {

QMutex sinkMutex;
DebugOutput::Sink currentSink;

} // namespace

namespace DebugOutput {

void write(const QLoggingCategory &category, const QString &line, QtMsgType type)
{
    Sink sink;
    {
        // The sink is copied so that it runs unlocked: it may itself call write() or setSink()
        // without deadlocking on this non-recursive mutex.
        QMutexLocker lock(&sinkMutex);
        sink = currentSink;
    }
    if (sink) {
        sink(line);
        return;
    }
    // The logger calls below do not consult the category's filter themselves.
    if (!category.isEnabled(type))
        return;
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtInfoMsg:
        logger.info("%ls", qUtf16Printable(line));
        break;
    case QtWarningMsg:
        logger.warning("%ls", qUtf16Printable(line));
        break;
    // A fatal type is logged as critical, because Qt's fatal call would end the process.
    case QtCriticalMsg:
    case QtFatalMsg:
        logger.critical("%ls", qUtf16Printable(line));
        break;
    case QtDebugMsg:
        logger.debug("%ls", qUtf16Printable(line));
        break;
    }
}

void write(const QString &line)
{
    write(coreLog(), line);
}

Sink setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    return std::exchange(currentSink, std::move(sink));
}

} // namespace DebugOutput
