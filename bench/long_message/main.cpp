// Opening a direct chat whose newest message has 1,000,000 characters of
// "www.a.bc " words, and scrolling up past it through older messages, beside
// the same chat of short messages only: the time from the click on the
// conversation to its first frame, and the intervals between frames while the
// mouse wheel scrolls. Goals: no frame interval over 50 ms, and the long
// chat's first frame within twice the short chat's.
// Then messages of 90,000 and of 999,000 characters arriving over the live
// channel while the short chat is open, and that chat opened again after
// another one: the longest stall of the event loop on arrival and on
// reopening, and the growth of the resident memory. Goals: no stall over
// 200 ms at either length, growth under 30 MB at 999,000.
// Argument: the number of runs (default 3); each opens both chats in fresh
// clients, then receives the long message in another fresh client.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"
#include "core/moment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QUuid>

#include <array>

namespace {

constexpr int messages = 300;
constexpr int longMessageLength = 1000000;
constexpr int scrolledMessages = 100;
constexpr double intervalGoalMs = 50;
constexpr double openRatioGoal = 2;
// The long text of the chat journey, and about the longest the service
// relays: it takes a message of at most 1,000,000 bytes, envelope included,
// and the client refuses a live message over 2 MiB (a longer text reaches a
// chat only through its pages of messages).
constexpr std::array arrivingLengths{90000, 999000};
constexpr double stallGoalMs = 200;
constexpr double growthGoalMb = 30;

struct Figures {
    std::vector<double> opens;
    std::vector<double> intervals;
};

struct ArrivalFigures {
    std::vector<double> arrivalStalls;
    std::vector<double> reopenStalls;
    std::vector<double> growthsKb;
    std::vector<double> peakGrowthsKb;
};

std::vector<double> intervalsOf(const QJsonObject &report)
{
    std::vector<double> intervals;
    for (const QJsonValue &interval : report.value(QStringLiteral("intervalsMs")).toArray())
        intervals.push_back(interval.toDouble());
    return intervals;
}

QString longMessage(int length = longMessageLength)
{
    const QString word = QStringLiteral("www.a.bc ");
    return word.repeated(length / word.size() + 1).left(length);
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

// A fresh client opens Bruno's chat; the long message arrives from him over
// the live channel; then Carla's chat is opened and Bruno's again.
bool measureArrival(BenchStandIn &standIn, int run, int length, ArrivalFigures &figures)
{
    const QString ana = standIn.userIdOf(QStringLiteral("ana"));
    const QString bruno = standIn.userIdOf(QStringLiteral("bruno"));
    const QString marker = QStringLiteral("LONG%1-%2 ").arg(length).arg(run);
    const QJsonObject message{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {QStringLiteral("status"), 0},
                              {QStringLiteral("content"), marker + longMessage(length - marker.size())},
                              {QStringLiteral("type"), 0},
                              {QStringLiteral("conversation"), standIn.friendshipOf(ana, bruno)},
                              {QStringLiteral("creator"), bruno},
                              {QStringLiteral("date"), Moment::now().toUtc().toIsoString()},
                              {QStringLiteral("updatedAt"), QJsonValue::Null}};
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("live-arrival"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), QStringLiteral("bruno"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_OTHER_PEER"), QStringLiteral("carla"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_ARRIVAL_SHOWN"), QStringLiteral("message:") + marker);
    const QJsonObject report =
        ProbeRun::runWithCue(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 400000,
                             [&] { standIn.emitTo(ana, QStringLiteral("chat:message"), {message}); });
    if (BenchDriver::failed(report))
        return false;
    const double baseline = report.value("baselineRssKb").toDouble();
    const double arrivalStall = report.value("arrivalStallMs").toDouble();
    const double reopenStall = report.value("reopenStallMs").toDouble();
    const double growth = report.value("afterRssKb").toDouble() - baseline;
    const double peakGrowth = report.value("peakRssKb").toDouble() - baseline;
    BenchDriver::out() << "    " << QLocale::c().toString(length) << " characters arriving: shown after "
                       << QString::number(report.value("shownMs").toDouble(), 'f', 0) << " ms, worst stall "
                       << QString::number(arrivalStall, 'f', 0) << " ms, growth "
                       << BenchDriver::megabytes(growth) << " (peak " << BenchDriver::megabytes(peakGrowth)
                       << "); reopening: worst stall " << QString::number(reopenStall, 'f', 0)
                       << " ms, growth "
                       << BenchDriver::megabytes(report.value("reopenRssKb").toDouble() - baseline) << "\n";
    BenchDriver::out().flush();
    figures.arrivalStalls.push_back(arrivalStall);
    figures.reopenStalls.push_back(reopenStall);
    figures.growthsKb.push_back(growth);
    figures.peakGrowthsKb.push_back(peakGrowth);
    return true;
}

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

void reportArrival(const ArrivalFigures &arrival, bool growthGoal)
{
    using namespace SampleStats;
    const double worstStall = std::max(worst(arrival.arrivalStalls), worst(arrival.reopenStalls));
    const double worstGrowthMb = worst(arrival.growthsKb) / 1024;
    BenchDriver::out() << "  stall: arrival worst " << QString::number(worst(arrival.arrivalStalls), 'f', 0)
                       << " ms, median " << QString::number(median(arrival.arrivalStalls), 'f', 0)
                       << " ms, reopening worst " << QString::number(worst(arrival.reopenStalls), 'f', 0)
                       << " ms (goal none over " << stallGoalMs
                       << " ms: " << verdict(worstStall <= stallGoalMs) << ")\n";
    BenchDriver::out() << "  growth: worst " << BenchDriver::megabytes(worst(arrival.growthsKb))
                       << ", median " << BenchDriver::megabytes(median(arrival.growthsKb)) << ", worst peak "
                       << BenchDriver::megabytes(worst(arrival.peakGrowthsKb));
    if (growthGoal)
        BenchDriver::out() << " (goal under " << growthGoalMb
                           << " MB: " << verdict(worstGrowthMb < growthGoalMb) << ")";
    BenchDriver::out() << "\n";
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
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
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

    for (const int length : arrivingLengths) {
        BenchDriver::out() << "A message of " << length
                           << " characters arriving from Bruno while his chat is open, then his chat opened "
                              "again\n";
        ArrivalFigures arrival;
        for (int run = 0; run < runs; ++run) {
            BenchDriver::out() << "  run " << run + 1 << "\n";
            if (!measureArrival(standIn, run + 1, length, arrival))
                return 1;
        }
        reportArrival(arrival, length == arrivingLengths.back());
    }
    return 0;
}
