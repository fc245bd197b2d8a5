// Opening a direct chat whose newest message has 1,000,000 characters of
// "www.a.bc " words, and scrolling up past it through older messages, beside
// the same chat of short messages only: the time from the click on the
// conversation to its first frame, and the intervals between frames while the
// mouse wheel scrolls. Goals: no frame interval over 50 ms, and the long
// chat's first frame within twice the short chat's.
// Argument: the number of runs (default 3); each opens both chats in fresh clients.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

constexpr int messages = 300;
constexpr int longMessageLength = 1000000;
constexpr int scrolledMessages = 100;
constexpr double intervalGoalMs = 50;
constexpr double openRatioGoal = 2;

struct Figures {
    std::vector<double> opens;
    std::vector<double> intervals;
};

std::vector<double> intervalsOf(const QJsonObject &report)
{
    std::vector<double> intervals;
    for (const QJsonValue &interval : report.value(QStringLiteral("intervalsMs")).toArray())
        intervals.push_back(interval.toDouble());
    return intervals;
}

QString longMessage()
{
    const QString word = QStringLiteral("www.a.bc ");
    return word.repeated(longMessageLength / word.size() + 1).left(longMessageLength);
}

// Opens the chat with `peer` in a fresh client; false when the run failed.
bool measure(BenchStandIn &standIn, const QString &peer, const char *label, Figures &figures)
{
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("chat-scroll"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), peer);
    plan.insert(QStringLiteral("QUORVANE_BENCH_SCROLL_MESSAGES"), QString::number(scrolledMessages));
    const QJsonObject report =
        ProbeRun::run(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 400000);
    if (BenchDriver::failed(report))
        return false;
    using namespace SampleStats;
    const std::vector<double> intervals = intervalsOf(report);
    const double open = report.value("openMs").toDouble();
    BenchDriver::out() << "    " << label << ": first frame " << QString::number(open, 'f', 1)
                       << " ms after the click; " << intervals.size() << " frames while scrolling: median "
                       << QString::number(median(intervals), 'f', 1) << " ms, worst "
                       << QString::number(worst(intervals), 'f', 1) << " ms\n";
    BenchDriver::out().flush();
    figures.opens.push_back(open);
    figures.intervals.insert(figures.intervals.end(), intervals.begin(), intervals.end());
    return true;
}

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BenchDriver::useClientNames();
    const int runs = BenchDriver::runsFromArguments(QCoreApplication::arguments(), 3);
    BenchStandIn standIn;
    if (!standIn.start()) {
        BenchDriver::out() << standIn.errorText() << "\n";
        return 1;
    }
    const QString signedIn = standIn.userIdOf(QStringLiteral("ana"));
    const QString shortPeer = standIn.userIdOf(QStringLiteral("bruno"));
    const QString longPeer = standIn.userIdOf(QStringLiteral("carla"));
    const double seconds = CacheSeed::write(
        signedIn,
        {SeedConversation{standIn.friendshipOf(signedIn, shortPeer), shortPeer, messages, false, {}},
         SeedConversation{standIn.friendshipOf(signedIn, longPeer), longPeer, messages, false,
                          longMessage()}},
        0);
    BenchDriver::out() << "Opening a direct chat of " << messages << " cached messages whose newest has "
                       << longMessageLength << " characters, and the same chat of short messages, then "
                       << "scrolling up through " << scrolledMessages << " older ones (cached in "
                       << QString::number(seconds, 'f', 1) << " s)\n";
    BenchDriver::out().flush();
    if (!standIn.storeSession(QStringLiteral("ana"))) {
        BenchDriver::out() << standIn.errorText() << "\n";
        return 1;
    }
    Figures shortChat;
    Figures longChat;
    for (int run = 0; run < runs; ++run) {
        BenchDriver::out() << "  run " << run + 1 << "\n";
        if (!measure(standIn, QStringLiteral("bruno"), "short messages", shortChat) ||
            !measure(standIn, QStringLiteral("carla"), "newest of 1,000,000 characters", longChat))
            return 1;
    }
    using namespace SampleStats;
    const double ratio = median(ratios(longChat.opens, shortChat.opens));
    const double worstInterval = std::max(worst(longChat.intervals), worst(shortChat.intervals));
    BenchDriver::out() << "  first frame: long chat median "
                       << QString::number(median(longChat.opens), 'f', 1) << " ms, short chat median "
                       << QString::number(median(shortChat.opens), 'f', 1) << " ms, ratio "
                       << QString::number(ratio, 'f', 2) << " (goal at most " << openRatioGoal << ": "
                       << verdict(ratio <= openRatioGoal) << ")\n";
    BenchDriver::out() << "  frame interval while scrolling: long chat worst "
                       << QString::number(worst(longChat.intervals), 'f', 1) << " ms, short chat worst "
                       << QString::number(worst(shortChat.intervals), 'f', 1) << " ms (goal none over "
                       << intervalGoalMs << " ms: " << verdict(worstInterval <= intervalGoalMs) << ")\n";
    return 0;
}
