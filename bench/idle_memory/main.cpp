// The signed-in client at rest with a long history: 100,000 chat messages
// over 100 direct conversations and 1,000 notifications in its cache, the home
// shown, then 10 s of idling; prints the RSS and PSS then, beside a bare
// Qt Quick Controls window idling as long, run in turn.
// Argument: the number of counted runs (default 3).

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"

#include <QCoreApplication>

namespace {

constexpr int conversations = 100;
constexpr int messagesPerConversation = 1000;
constexpr int notifications = 1000;
constexpr int idleSeconds = 10;
constexpr double rssGoalMb = 150;

// The demo user's two friends, and 98 more that only the cache knows.
QList<SeedConversation> conversationsOf(BenchStandIn &standIn, const QString &signedIn)
{
    // The real friends come first because the loop that fills up the rest starts at the list's
    // size: with two of them it runs from 2 to 99 and the total stays at `conversations`.
    QList<SeedConversation> seeds;
    for (const QString &friendName : {QStringLiteral("bruno"), QStringLiteral("carla")}) {
        const QString friendId = standIn.userIdOf(friendName);
        seeds << SeedConversation{
            standIn.friendshipOf(signedIn, friendId), friendId, messagesPerConversation, false, {}};
    }
    for (int number = int(seeds.size()); number < conversations; ++number) {
        // Ids are 24 hexadecimal digits padded with zeros: number 2 gives a conversation id ending
        // in be0002 and a friend id ending in be1002. The two bases lie 0x1000 apart, so the
        // ranges would meet only from 4,096 conversations on.
        seeds << SeedConversation{QStringLiteral("%1").arg(0xbe0000 + number, 24, 16, QLatin1Char('0')),
                                  QStringLiteral("%1").arg(0xbe1000 + number, 24, 16, QLatin1Char('0')),
                                  messagesPerConversation,
                                  true,
                                  {}};
    }
    return seeds;
}

// Prints one figure for both programs. The reports hold kilobytes and the goal is in megabytes,
// hence the division by 1024: 150 MB is 153,600 KB. A `goalMb` of 0 leaves the verdict out.
void printMemory(const std::vector<QJsonObject> &client, const std::vector<QJsonObject> &bare,
                 const QString &key, const QString &label, double goalMb)
{
    using namespace SampleStats;
    const std::vector<double> ours = BenchDriver::figures(client, key);
    const std::vector<double> theirs = BenchDriver::figures(bare, key);
    BenchDriver::out() << "  " << label << ": client " << BenchDriver::megabytes(median(ours));
    if (goalMb > 0)
        BenchDriver::out() << " (goal at most " << goalMb
                           << " MB: " << (median(ours) / 1024 <= goalMb ? "met" : "missed") << ")";
    // The last figure is the median of the ratios, not the quotient of the two medians printed
    // before it, so it can differ from what a reader works out from the line.
    BenchDriver::out() << ", bare window " << BenchDriver::megabytes(median(theirs)) << "; client / bare "
                       << BenchDriver::ratioText(median(ratios(ours, theirs))) << "\n";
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
    // Seeding comes before the session is stored and any client is started, so the client finds
    // the full history when it opens its cache.
    const double seconds = CacheSeed::write(signedIn, conversationsOf(standIn, signedIn), notifications);
    BenchDriver::out() << "Idle memory, signed in with " << conversations * messagesPerConversation
                       << " cached chat messages over " << conversations << " conversations and "
                       << notifications << " notifications (cached in " << QString::number(seconds, 'f', 1)
                       << " s), home shown, then " << idleSeconds << " s idle\n";
    BenchDriver::out().flush();
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("idle"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_IDLE_SECONDS"), QString::number(idleSeconds));
    std::vector<QJsonObject> client;
    std::vector<QJsonObject> bare;
    for (int run = 0; run < runs; ++run) {
        client.push_back(ProbeRun::run(ProbeRun::clientProbe(), standIn.clientArguments(), plan));
        bare.push_back(ProbeRun::run(ProbeRun::bareWindow(), {}, plan));
        // Checked after both have run; a failure of either ends the benchmark, which keeps the two
        // lists equally long for the ratios.
        if (BenchDriver::failed(client.back()) || BenchDriver::failed(bare.back()))
            return 1;
    }
    // The graphics API is taken from the first run's report, so at least one run must have been
    // made.
    BenchDriver::out() << "  drawn by " << client.front().value("graphicsApi").toString() << ", median of "
                       << runs << " runs in turn; home first drawn after "
                       << QString::number(
                              SampleStats::median(BenchDriver::figures(client, QStringLiteral("homeMs"))),
                              'f', 0)
                       << " ms\n";
    printMemory(client, bare, QStringLiteral("rssKb"), QStringLiteral("RSS"), rssGoalMb);
    // PSS has no goal of its own; the 0 prints it without a verdict.
    printMemory(client, bare, QStringLiteral("pssKb"), QStringLiteral("PSS"), 0);
    return 0;
}
