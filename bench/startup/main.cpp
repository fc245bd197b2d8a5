// Start-up of the real client against a bare Qt Quick Controls window, run in
// turn (client, bare, client, ...) on the platform this process is given
// (QT_QPA_PLATFORM: offscreen, or xcb under Xvfb): the time from process start
// to the first frame of the guest page, then of the signed-in home with a
// stored session against the stand-in, and the RSS and PSS at that frame.
// Prints the medians and the client / bare ratios taken pair by pair, and
// whether each ratio meets its goal.
// Argument: the number of counted runs (default 7), after one warm-up pair.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace {

// The most the client may take of the bare window's first frame and RSS.
struct Goals {
    double firstFrame = 0;
    double rss = 0;
};

struct Pairs {
    std::vector<QJsonObject> client;
    std::vector<QJsonObject> bare;
};

bool measure(Pairs &pairs, const BenchStandIn &standIn, const QString &location, bool counted)
{
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("first-frame"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_LOCATION"), location);
    const QJsonObject client = ProbeRun::run(ProbeRun::clientProbe(), standIn.clientArguments(), plan);
    const QJsonObject bare = ProbeRun::run(ProbeRun::bareWindow(), {}, plan);
    if (BenchDriver::failed(client) || BenchDriver::failed(bare))
        return false;
    if (counted) {
        pairs.client.push_back(client);
        pairs.bare.push_back(bare);
    }
    return true;
}

void printFigure(const Pairs &pairs, const QString &key, const QString &label, double goal)
{
    using namespace SampleStats;
    const std::vector<double> client = BenchDriver::figures(pairs.client, key);
    const std::vector<double> bare = BenchDriver::figures(pairs.bare, key);
    const bool memory = key != QLatin1String("ms");
    auto shown = [memory](double value) {
        return memory ? BenchDriver::megabytes(value)
                      : QString::number(value, 'f', 1) + QStringLiteral(" ms");
    };
    BenchDriver::out() << "  " << label << ": client " << shown(median(client)) << " ("
                       << shown(*std::min_element(client.begin(), client.end())) << " to "
                       << shown(worst(client)) << "), bare " << shown(median(bare)) << "; client / bare "
                       << BenchDriver::ratioText(median(ratios(client, bare)), goal) << "\n";
}

bool run(BenchStandIn &standIn, const QString &location, const QString &title, int runs, Goals goals)
{
    Pairs pairs;
    BenchDriver::out() << title << "\n";
    BenchDriver::out().flush();
    if (!measure(pairs, standIn, location, false))
        return false;
    for (int run = 0; run < runs; ++run) {
        if (!measure(pairs, standIn, location, true))
            return false;
    }
    const QJsonObject &first = pairs.client.front();
    BenchDriver::out() << "  drawn by " << first.value("graphicsApi").toString() << " on "
                       << first.value("platform").toString()
                       << " (bare window: " << pairs.bare.front().value("graphicsApi").toString()
                       << "), median of " << runs << " runs in turn\n";
    printFigure(pairs, QStringLiteral("ms"), QStringLiteral("first frame"), goals.firstFrame);
    printFigure(pairs, QStringLiteral("rssKb"), QStringLiteral("RSS"), goals.rss);
    printFigure(pairs, QStringLiteral("pssKb"), QStringLiteral("PSS"), 0);
    BenchDriver::out().flush();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchDriver::runsFromArguments(QCoreApplication::arguments(), 7);
    BenchStandIn standIn;
    if (!standIn.start())
        return 1;
    standIn.forgetSession();
    if (!run(standIn, QStringLiteral("/welcome"),
             QStringLiteral("Start-up to the first frame of the guest page"), runs, {1.5, 1.3}))
        return 1;
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    if (!run(standIn, QStringLiteral("/home-user"),
             QStringLiteral("Start-up with a stored session to the first frame of the signed-in home"), runs,
             {2.0, 1.5}))
        return 1;
    return 0;
}
