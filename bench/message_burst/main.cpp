// A flood of messages from one friend while his chat is open: Bruno's client
// (a real socket.io-client, tests/peers/chat_peer.js) sends 10,000 short
// messages as fast as it can, about one second, to Ana's client, which shows
// his chat. Figures: the longest stall of Ana's event loop from the first
// message until the last one shows and 5 s more have passed, the growth of
// her resident memory then (and at its peak), and how many messages were
// stored, each once. Goals: no stall over 200 ms, growth under 40 MB, every
// message stored once.
// Argument: the number of runs (default 3), each in a fresh client.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"
#include "peers/chat_peer_process.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>

namespace {

// Bruno's chat gets this many cached messages once, before the first run, so the flood lands on a
// chat that already has a history.
constexpr int messages = 300;
// Sets the number sent, the index of the last message (burst - 1) and the number of rows expected
// in the cache, so these three stay in step.
constexpr int burst = 10000;
constexpr double stallGoalMs = 200;
constexpr double growthGoalMb = 40;

// Each completed run adds one entry to every vector; a failed run adds none. Growths are in KB,
// while the goal is in MB.
struct Figures {
    std::vector<double> stalls;
    std::vector<double> growthsKb;
    std::vector<double> peakGrowthsKb;
    // Starts true and is only ever and-ed with a run's result, so one bad run keeps it false for
    // the whole bench.
    bool storedOnce = true;
};

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

bool measure(BenchStandIn &standIn, int run, Figures &figures)
{
    const QString ana = standIn.userIdOf(QStringLiteral("ana"));
    const QString room = standIn.friendshipOf(ana, standIn.userIdOf(QStringLiteral("bruno")));
    // The cache is not seeded again between runs, so the tag tells this run's rows from earlier
    // ones. The space at its end keeps "flood1 " from also matching the texts of run 10, "flood10
    // ...".
    const QString tag = QStringLiteral("flood%1 ").arg(run);
    // Started before Ana's client, so that the cue has only to send. It must outlive the call
    // below, whose lambda uses it by reference.
    ChatPeerProcess bruno;
    if (!bruno.start(standIn.baseUrl(), QString::fromUtf8(standIn.signIn(QStringLiteral("bruno"))))) {
        BenchDriver::out() << bruno.errorText() << "\n";
        return false;
    }
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("live-arrival"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), QStringLiteral("bruno"));
    // The text of the last message sent, "message:flood1 9999" in run 1: its showing marks the end
    // of the flood.
    plan.insert(QStringLiteral("QUORVANE_BENCH_ARRIVAL_SHOWN"),
                QStringLiteral("message:") + tag + QString::number(burst - 1));
    // The summary line below names the same 5 s in its text; change both together.
    plan.insert(QStringLiteral("QUORVANE_BENCH_SETTLE_SECONDS"), QStringLiteral("5"));
    // The lambda runs in this process when the client gives its cue, and the limit of 400000 is in
    // milliseconds.
    const QJsonObject report =
        ProbeRun::runWithCue(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 400000, [&] {
            for (int i = 0; i < burst; ++i)
                bruno.emitEvent(QStringLiteral("chat:message"),
                                {QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                             {"conversation", room},
                                             {"content", tag + QString::number(i)},
                                             {"type", 0}}});
        });
    if (BenchDriver::failed(report))
        return false;
    const double baseline = report.value("baselineRssKb").toDouble();
    const double stall = report.value("arrivalStallMs").toDouble();
    const double growth = report.value("afterRssKb").toDouble() - baseline;
    const double peakGrowth = report.value("peakRssKb").toDouble() - baseline;
    // Both counts are needed. A message stored twice under one id gives 10001 rows but 10000 ids;
    // one lost and another doubled gives 10000 rows but 9999 ids.
    const auto [stored, distinct] = CacheSeed::messagesStartingWith(tag);
    BenchDriver::out() << "    the last message shown after "
                       << QString::number(report.value("shownMs").toDouble(), 'f', 0) << " ms; worst stall "
                       << QString::number(stall, 'f', 0) << " ms; growth " << BenchDriver::megabytes(growth)
                       << " 5 s after it (peak " << BenchDriver::megabytes(peakGrowth) << "); stored "
                       << stored << " rows, " << distinct << " ids\n";
    BenchDriver::out().flush();
    figures.stalls.push_back(stall);
    figures.growthsKb.push_back(growth);
    figures.peakGrowthsKb.push_back(peakGrowth);
    figures.storedOnce = figures.storedOnce && stored == burst && distinct == burst;
    return true;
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
    const QString bruno = standIn.userIdOf(QStringLiteral("bruno"));
    CacheSeed::write(
        signedIn, {SeedConversation{standIn.friendshipOf(signedIn, bruno), bruno, messages, false, {}}}, 0);
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    BenchDriver::out() << burst
                       << " messages from Bruno as fast as his client sends them, while Ana's chat with "
                       << "him is open\n";
    Figures figures;
    // A failed run ends the bench with 1 and without the summary, so the figures below always
    // cover every run asked for.
    for (int run = 0; run < runs; ++run) {
        BenchDriver::out() << "  run " << run + 1 << "\n";
        if (!measure(standIn, run + 1, figures))
            return 1;
    }
    using namespace SampleStats;
    BenchDriver::out() << "  stall: worst " << QString::number(worst(figures.stalls), 'f', 0)
                       << " ms, median " << QString::number(median(figures.stalls), 'f', 0)
                       << " ms (goal none over " << stallGoalMs
                       << " ms: " << verdict(worst(figures.stalls) <= stallGoalMs) << ")\n";
    // The worst run decides, not the median. Growth must stay below the goal: 40960 KB is exactly
    // 40 MB and counts as missed, while a stall of exactly 200 ms still meets its goal.
    BenchDriver::out() << "  growth: worst " << BenchDriver::megabytes(worst(figures.growthsKb))
                       << ", median " << BenchDriver::megabytes(median(figures.growthsKb)) << ", worst peak "
                       << BenchDriver::megabytes(worst(figures.peakGrowthsKb)) << " (goal under "
                       << growthGoalMb << " MB: " << verdict(worst(figures.growthsKb) / 1024 < growthGoalMb)
                       << ")\n";
    BenchDriver::out() << "  every message stored once: " << verdict(figures.storedOnce) << "\n";
    // Missed goals show only in the printed text; the exit code says that all runs completed.
    return 0;
}
