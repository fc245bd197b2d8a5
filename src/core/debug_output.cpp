#include "core/debug_output.h"

#include <QMutex>

#include <cstdio>

namespace {

QMutex sinkMutex;
DebugOutput::Sink currentSink;

} // namespace

namespace DebugOutput {

void write(const QString &line)
{
    Sink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = currentSink;
    }
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

Sink setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex);
    return std::exchange(currentSink, std::move(sink));
}

} // namespace DebugOutput
