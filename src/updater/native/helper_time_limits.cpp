/*
 * Holds the two time limits in one static object that starts with the header's defaults; a build
 * with QUORVANE_HELPER_STOP_POINTS can replace them from the environment.
 */
#include "updater/native/helper_time_limits.h"

#include <QtGlobal>

namespace {

struct Limits {
    qint64 confirmationMs = HelperTimeLimits::defaultConfirmationMs;
    qint64 noticeMs = HelperTimeLimits::defaultNoticeMs;
};

Limits &limits()
{
    static Limits taken;
    return taken;
}

#ifdef QUORVANE_HELPER_STOP_POINTS
void take(const char *name, qint64 &limit)
{
    bool given = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&given);
    // Absent, non-numeric, zero or negative text keeps the default: "0" leaves confirmation at
    // 120000 ms, "500" makes it 500.
    if (given && value > 0)
        limit = value;
    qunsetenv(name);
}
#endif

} // namespace

void HelperTimeLimits::takeFromEnvironment()
{
#ifdef QUORVANE_HELPER_STOP_POINTS
    take("QUORVANE_TEST_HELPER_CONFIRM_MS", limits().confirmationMs);
    take("QUORVANE_TEST_HELPER_NOTICE_MS", limits().noticeMs);
#endif
}

qint64 HelperTimeLimits::confirmationMs()
{
    return limits().confirmationMs;
}

qint64 HelperTimeLimits::noticeMs()
{
    return limits().noticeMs;
}
