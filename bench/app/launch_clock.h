#pragma once

#include <QProcessEnvironment>

// One clock for a measured process and the program that starts it: the
// starter stamps the environment just before the start, and the process
// counts its figures from that stamp, so "from process start" includes the
// program's loading and static initialisation.
namespace LaunchClock {

// CLOCK_MONOTONIC in nanoseconds.
qint64 nowNs();
// Writes the current time into `environment`.
void stamp(QProcessEnvironment &environment);
// Milliseconds from the stamp of this process's environment to `ns`; -1 without a stamp.
double msFromLaunchTo(qint64 ns);

} // namespace LaunchClock
