#pragma once

#include <QString>

#include <functional>

// "The debug output": one process-wide sink for plain debug lines, apart from
// the Logger instances. Tests redirect it to capture what was written.
namespace DebugOutput {

using Sink = std::function<void(const QString &line)>;

void write(const QString &line);
// Replaces the sink and returns the previous one; an empty sink restores stderr.
Sink setSink(Sink sink);

} // namespace DebugOutput
