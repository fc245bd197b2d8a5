// Opening and scrolling a long direct chat: 100,000 cached messages between
// the signed-in user and one friend; the time from the click on the
// conversation to the first frame that draws one of its messages, then the
// intervals between frames while the mouse wheel scrolls up through 1,000
// older messages (the chat loads them page by page as it goes).
// Argument: the number of runs (default 3); each is a fresh client.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

constexpr int messages = 100000;
constexpr int scrolledMessages = 1000;
constexpr double openGoalMs = 100;
// Just under two display frames: a frame that misses one refresh comes after about 33.4 ms and is
// over the goal.
constexpr double intervalGoalMs = 32;
// One frame of a 60 Hz display.
constexpr double displayFrameMs = 16.7;

// A report without the key gives an empty list, because toArray() returns an empty array for
// anything that is not one.
std::vector<double> intervalsOf(const QJsonObject &report)
{
    std::vector<double> intervals;
    for (const QJsonValue &interval : report.value(QStringLiteral("intervalsMs")).toArray())
        intervals.push_back(interval.toDouble());
    return intervals;
}

// `run` counts from zero and is printed from one. The two counts overlap: an interval of 20 ms is
// over a display frame but within the goal, one of 40 ms is in both.
void printRun(int run, const QJsonObject &report)
{
    using namespace SampleStats;
    const std::vector<double> intervals = intervalsOf(report);
    BenchDriver::out() << "  run " << run + 1 << ": first message drawn "
                       << QString::number(report.value("openMs").toDouble(), 'f', 1)
                       << " ms after the click; " << intervals.size() << " frames while scrolling to "
                       << report.value("loaded").toInt() << " loaded messages: median "
                       << QString::number(median(intervals), 'f', 1) << " ms, worst "
                       << QString::number(worst(intervals), 'f', 1) << " ms, "
                       << countAbove(intervals, intervalGoalMs) << " over " << intervalGoalMs << " ms, "
                       << countAbove(intervals, displayFrameMs) << " over " << displayFrameMs << " ms\n";
    BenchDriver::out().flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchDriver::runsFromArguments(QCoreApplication::arguments(), 3);
    BenchStandIn standIn;
    if (!standIn.start())
        return 1;
    const QString signedIn = standIn.userIdOf(QStringLiteral("ana"));
    const QString peer = standIn.userIdOf(QStringLiteral("bruno"));
    // The history is written once, before the first client starts, so the runs share one seeded
    // cache. The last argument is the number of notifications, none here.
    const double seconds = CacheSeed::write(
        signedIn, {SeedConversation{standIn.friendshipOf(signedIn, peer), peer, messages, false, {}}}, 0);
    BenchDriver::out() << "Opening a direct chat of " << messages << " cached messages (cached in "
                       << QString::number(seconds, 'f', 1) << " s) and scrolling up through "
                       << scrolledMessages << " of them\n";
    BenchDriver::out().flush();
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    // The probe gets its orders through environment variables: which probe to run, whose chat to
    // open (by user name, not id) and how far to scroll.
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("chat-scroll"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), QStringLiteral("bruno"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_SCROLL_MESSAGES"), QString::number(scrolledMessages));
    std::vector<double> opens;
    std::vector<double> intervals;
    for (int run = 0; run < runs; ++run) {
        const QJsonObject report =
            ProbeRun::run(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 400000);
        // One failed run ends the benchmark with exit code 1, so the summary below is printed only
        // when all runs gave a report.
        if (BenchDriver::failed(report))
            return 1;
        if (run == 0)
            BenchDriver::out() << "  drawn by " << report.value("graphicsApi").toString() << "\n";
        printRun(run, report);
        opens.push_back(report.value("openMs").toDouble());
        // The frames of all runs go into one pool. The summary's median is therefore taken over
        // frames, not over the runs' medians, and a run with more frames weighs more in it.
        const std::vector<double> own = intervalsOf(report);
        intervals.insert(intervals.end(), own.begin(), own.end());
    }
    using namespace SampleStats;
    // One value per run, so a single slow opening can be outvoted: 80, 90 and 140 ms give 90 and
    // meet the goal. The interval goal is stricter, as one late frame in any run misses it.
    const double open = median(opens);
    const double worstInterval = worst(intervals);
    BenchDriver::out() << "  click to first message: median " << QString::number(open, 'f', 1)
                       << " ms (goal under " << openGoalMs
                       << " ms: " << (open < openGoalMs ? "met" : "missed") << ")\n";
    // This goal includes its limit, so a worst interval of exactly 32 ms meets it, while an
    // opening of exactly 100 ms misses the one above.
    BenchDriver::out() << "  frame interval while scrolling: median "
                       << QString::number(median(intervals), 'f', 1) << " ms, worst "
                       << QString::number(worstInterval, 'f', 1) << " ms (goal none over " << intervalGoalMs
                       << " ms: " << (worstInterval <= intervalGoalMs ? "met" : "missed") << "), "
                       << countAbove(intervals, displayFrameMs) << " of " << intervals.size() << " over "
                       << displayFrameMs << " ms\n";
    return 0;
}
