/*
 * Keeps a kill step, a pause step and a list of failing names in one static object, filled from
 * the environment, which reach and fails then consult. Without QUORVANE_HELPER_STOP_POINTS the
 * functions have empty bodies and fails returns false.
 */
#include "updater/native/helper_stop_points.h"

#include <QByteArrayList>
#include <QtGlobal>
#include <cerrno>
#include <csignal>

#ifdef QUORVANE_HELPER_STOP_POINTS
#ifdef NDEBUG
#error "The update helper's test stop points are for Debug builds only"
#endif

namespace {

struct Points {
    // An absent variable also reads as 0, so a step numbered 0 would match with nothing set.
    int killAt = 0;
    int pauseAt = 0;
    QByteArrayList failing;
};

Points &points()
{
    static Points taken;
    return taken;
}

} // namespace

void HelperStopPoints::takeFromEnvironment()
{
    Points &taken = points();
    taken.killAt = qEnvironmentVariableIntValue("QUORVANE_TEST_HELPER_KILL_AT");
    taken.pauseAt = qEnvironmentVariableIntValue("QUORVANE_TEST_HELPER_PAUSE_AT");
    taken.failing = qgetenv("QUORVANE_TEST_HELPER_FAIL").split(',');
    qunsetenv("QUORVANE_TEST_HELPER_KILL_AT");
    qunsetenv("QUORVANE_TEST_HELPER_PAUSE_AT");
    qunsetenv("QUORVANE_TEST_HELPER_FAIL");
}

void HelperStopPoints::reach(int step)
{
    if (points().killAt == step)
        ::raise(SIGKILL);
    if (points().pauseAt == step)
        ::raise(SIGSTOP);
}

bool HelperStopPoints::fails(const char *name)
{
    if (name == nullptr || !points().failing.contains(QByteArray(name)))
        return false;
    // Callers such as checkCall build their message from errno, as after a failed system call.
    errno = EIO;
    return true;
}

#else

void HelperStopPoints::takeFromEnvironment() {}

void HelperStopPoints::reach(int) {}

bool HelperStopPoints::fails(const char *)
{
    return false;
}

#endif
