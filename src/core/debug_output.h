#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

// "The debug output": one process-wide sink for plain debug lines, apart from
// the Logger instances. Tests redirect it to capture what was written: a set
// sink receives every line whatever the logging rules say. Without one, a line
// goes to Qt's message handler through its layer's category at `type`, so
// QT_LOGGING_RULES filters the console by layer.
namespace DebugOutput {

using Sink = std::function<void(const QString &line)>;

void write(const QLoggingCategory &category, const QString &line, QtMsgType type = QtDebugMsg);
// A line of the core layer's own.
void write(const QString &line);
// Replaces the sink and returns the previous one; an empty sink restores stderr.
Sink setSink(Sink sink);

} // namespace DebugOutput
