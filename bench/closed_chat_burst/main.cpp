// Long messages from a friend whose chat is not open: Ana's client shows her
// chat with Carla while 100 messages of 900,000 characters arrive from Bruno
// over the live channel (the stand-in's test route sends them). Figures: the
// longest stall of the event loop from the first one until the chat list's
// preview shows the last and 3 s more have passed, the growth of the resident
// memory then (and at its peak), and the same once Bruno's chat has been
// opened. Goal: growth under 30 MB. (The record of shown notifications is
// measured by tst_local_notifications_service against a real notification
// server, which the benchmark's session lacks.)
// Argument: the number of runs (default 3), each in a fresh client.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"
#include "core/moment.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>

namespace {

constexpr int messages = 300;
constexpr int burst = 100;
constexpr int messageLength = 900000;
constexpr double growthGoalMb = 30;

struct Figures {
    std::vector<double> stalls;
    std::vector<double> growthsKb;
    std::vector<double> peakGrowthsKb;
    std::vector<double> openedGrowthsKb;
};

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

QJsonObject messageOf(const QString &conversation, const QString &creator, const QString &start)
{
    return {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("status"), 0},
            {QStringLiteral("content"), start + QString(messageLength - start.size(), QLatin1Char('x'))},
            {QStringLiteral("type"), 0},
            {QStringLiteral("conversation"), conversation},
            {QStringLiteral("creator"), creator},
            {QStringLiteral("date"), Moment::now().toUtc().toIsoString()},
            {QStringLiteral("updatedAt"), QJsonValue::Null}};
}

bool measure(BenchStandIn &standIn, int run, Figures &figures)
{
    const QString ana = standIn.userIdOf(QStringLiteral("ana"));
    const QString bruno = standIn.userIdOf(QStringLiteral("bruno"));
    const QString room = standIn.friendshipOf(ana, bruno);
    const QString last = QStringLiteral("BURST%1-%2 ").arg(run).arg(burst - 1);
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("live-arrival"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), QStringLiteral("carla"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_SENDER"), QStringLiteral("bruno"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_ARRIVAL_PREVIEW"), last);
    plan.insert(QStringLiteral("QUORVANE_BENCH_ARRIVAL_SHOWN"), QStringLiteral("message:") + last);
    const QJsonObject report =
        ProbeRun::runWithCue(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 600000, [&] {
            for (int i = 0; i < burst; ++i)
                standIn.emitTo(ana, QStringLiteral("chat:message"),
                               {messageOf(room, bruno, QStringLiteral("BURST%1-%2 ").arg(run).arg(i))});
        });
    if (BenchDriver::failed(report))
        return false;
    const double baseline = report.value("baselineRssKb").toDouble();
    const double stall = report.value("arrivalStallMs").toDouble();
    const double growth = report.value("afterRssKb").toDouble() - baseline;
    const double peakGrowth = report.value("peakRssKb").toDouble() - baseline;
    const double openedGrowth = report.value("reopenRssKb").toDouble() - baseline;
    BenchDriver::out() << "    the last one in the chat list after "
                       << QString::number(report.value("shownMs").toDouble(), 'f', 0) << " ms; worst stall "
                       << QString::number(stall, 'f', 0) << " ms; growth " << BenchDriver::megabytes(growth)
                       << " 3 s after it (peak " << BenchDriver::megabytes(peakGrowth) << "), "
                       << BenchDriver::megabytes(openedGrowth) << " once his chat is open\n";
    BenchDriver::out().flush();
    figures.stalls.push_back(stall);
    figures.growthsKb.push_back(growth);
    figures.peakGrowthsKb.push_back(peakGrowth);
    figures.openedGrowthsKb.push_back(openedGrowth);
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
    const QString carla = standIn.userIdOf(QStringLiteral("carla"));
    CacheSeed::write(signedIn,
                     {SeedConversation{standIn.friendshipOf(signedIn, bruno), bruno, messages, false, {}},
                      SeedConversation{standIn.friendshipOf(signedIn, carla), carla, messages, false, {}}},
                     0);
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    BenchDriver::out() << burst << " messages of " << messageLength
                       << " characters from Bruno while Ana's chat with Carla is open\n";
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        BenchDriver::out() << "  run " << run + 1 << "\n";
        if (!measure(standIn, run + 1, figures))
            return 1;
    }
    using namespace SampleStats;
    BenchDriver::out() << "  stall: worst " << QString::number(worst(figures.stalls), 'f', 0)
                       << " ms, median " << QString::number(median(figures.stalls), 'f', 0) << " ms\n";
    BenchDriver::out() << "  growth: worst " << BenchDriver::megabytes(worst(figures.growthsKb))
                       << ", median " << BenchDriver::megabytes(median(figures.growthsKb)) << ", worst peak "
                       << BenchDriver::megabytes(worst(figures.peakGrowthsKb))
                       << ", worst once his chat is open "
                       << BenchDriver::megabytes(worst(figures.openedGrowthsKb)) << " (goal under "
                       << growthGoalMb << " MB: " << verdict(worst(figures.growthsKb) / 1024 < growthGoalMb)
                       << ")\n";
    return 0;
}
