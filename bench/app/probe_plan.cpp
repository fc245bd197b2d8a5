#include "probe_plan.h"

#include <QtGlobal>

namespace {

QString environmentOr(const char *key, const QString &fallback)
{
    const QString value = qEnvironmentVariable(key);
    return value.isEmpty() ? fallback : value;
}

int positiveOr(const char *key, int fallback)
{
    bool read = false;
    const int value = qEnvironmentVariableIntValue(key, &read);
    return read && value > 0 ? value : fallback;
}

} // namespace

ProbePlan ProbePlan::fromEnvironment()
{
    ProbePlan plan;
    const QString kind = qEnvironmentVariable("QUORVANE_BENCH_PROBE");
    if (kind == QLatin1String("idle"))
        plan.kind = Kind::idle;
    else if (kind == QLatin1String("chat-scroll"))
        plan.kind = Kind::chatScroll;
    plan.location = environmentOr("QUORVANE_BENCH_LOCATION", plan.kind == Kind::firstFrame
                                                                 ? QStringLiteral("/welcome")
                                                                 : QStringLiteral("/home-user"));
    plan.idleSeconds = positiveOr("QUORVANE_BENCH_IDLE_SECONDS", plan.idleSeconds);
    plan.peer = environmentOr("QUORVANE_BENCH_PEER", QStringLiteral("bruno"));
    plan.scrollMessages = positiveOr("QUORVANE_BENCH_SCROLL_MESSAGES", plan.scrollMessages);
    return plan;
}
