/*
 * Turns the environment into a ProbePlan, starting from the struct's own defaults and replacing
 * what is set. The kind is settled first because the default location depends on it. Numbers that
 * cannot be used fall back silently, while several texts are taken as they are and stay empty when
 * unset.
 */
#include "probe_plan.h"

#include <QtGlobal>

namespace {

// A variable that is set but empty counts as unset.
QString environmentOr(const char *key, const QString &fallback)
{
    const QString value = qEnvironmentVariable(key);
    return value.isEmpty() ? fallback : value;
}

// With a fallback of 10, "20" gives 20, while "0", "-5", "abc" and an unset variable all give 10.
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
    // An unset or unknown name matches no branch and leaves the kind at firstFrame.
    if (kind == QLatin1String("idle"))
        plan.kind = Kind::idle;
    else if (kind == QLatin1String("chat-scroll"))
        plan.kind = Kind::chatScroll;
    else if (kind == QLatin1String("live-arrival"))
        plan.kind = Kind::liveArrival;
    else if (kind == QLatin1String("long-texts"))
        plan.kind = Kind::longTexts;
    else if (kind == QLatin1String("request-flood"))
        plan.kind = Kind::requestFlood;
    plan.location = environmentOr("QUORVANE_BENCH_LOCATION", plan.kind == Kind::firstFrame
                                                                 ? QStringLiteral("/welcome")
                                                                 : QStringLiteral("/home-user"));
    // The member's initial value doubles as the fallback, so the default number is written only in
    // the struct.
    plan.idleSeconds = positiveOr("QUORVANE_BENCH_IDLE_SECONDS", plan.idleSeconds);
    plan.peer = environmentOr("QUORVANE_BENCH_PEER", QStringLiteral("bruno"));
    plan.scrollMessages = positiveOr("QUORVANE_BENCH_SCROLL_MESSAGES", plan.scrollMessages);
    plan.arrivalShown = qEnvironmentVariable("QUORVANE_BENCH_ARRIVAL_SHOWN");
    plan.settleSeconds = positiveOr("QUORVANE_BENCH_SETTLE_SECONDS", plan.settleSeconds);
    plan.otherPeer = qEnvironmentVariable("QUORVANE_BENCH_OTHER_PEER");
    plan.arrivalPreview = qEnvironmentVariable("QUORVANE_BENCH_ARRIVAL_PREVIEW");
    plan.sender = qEnvironmentVariable("QUORVANE_BENCH_SENDER");
    plan.profile = qEnvironmentVariable("QUORVANE_BENCH_PROFILE");
    plan.search = qEnvironmentVariable("QUORVANE_BENCH_SEARCH");
    plan.match = qEnvironmentVariable("QUORVANE_BENCH_MATCH");
    plan.floodEvents = positiveOr("QUORVANE_BENCH_FLOOD_EVENTS", plan.floodEvents);
    return plan;
}
