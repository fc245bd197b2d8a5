/*
 * Reads the monotonic clock and passes a launch time through an environment variable.
 */
#include "launch_clock.h"

#include <ctime>

namespace {

const QString stampKey = QStringLiteral("QUORVANE_BENCH_LAUNCHED_NS");

} // namespace

qint64 LaunchClock::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying: 3 s and 5 ns give 3000000005.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void LaunchClock::stamp(QProcessEnvironment &environment)
{
    environment.insert(stampKey, QString::number(nowNs()));
}

double LaunchClock::msFromLaunchTo(qint64 ns)
{
    bool read = false;
    const qint64 launched = qEnvironmentVariable(qPrintable(stampKey)).toLongLong(&read);
    // A missing or unreadable stamp leaves `read` false.
    return read ? (ns - launched) / 1e6 : -1;
}
