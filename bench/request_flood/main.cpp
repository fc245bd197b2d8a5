// A flood of friend requests whose senders have pictures, into the real
// client: Ana's client at rest on the home gets 2,000 "user:new_request_connection"
// events over the live channel at once (the stand-in's test route sends
// them), each from a sender of his own with his own 512 x 512 JPEG. The client
// does for each what it does for one: reads the sender from the service,
// fetches and rounds his picture and raises a desktop notice (dunst on a
// display of its own is the notification server). Figures: the resident
// memory's growth over the home's level 20 s after the last request arrived
// (and each second before, and its peak), the longest stall of the event
// loop, and what the stand-in served. Goal: under 20 MB kept.
// Argument: the number of runs (default 3), each in a fresh client.

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/probe_run.h"
#include "app/sample_picture.h"
#include "app/sample_stats.h"
#include "core/moment.h"
#include "peers/dunst_server.h"

#include <QGuiApplication>
#include <QJsonArray>

namespace {

constexpr int floodRequests = 2000;
constexpr int settleSeconds = 20;
constexpr double keptGoalMb = 20;

struct Figures {
    std::vector<double> keptKb;
    std::vector<double> peakKb;
    std::vector<double> stalls;
};

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

QStringList addSenders(BenchStandIn &standIn, const QByteArray &picture)
{
    const QJsonArray ids = standIn
                               .call("POST", QStringLiteral("/__test/users"),
                                     QJsonObject{{"count", floodRequests},
                                                 {"prefix", QStringLiteral("flood")},
                                                 {"picture", QString::fromLatin1(picture.toBase64())},
                                                 {"contentType", QStringLiteral("image/jpeg")}})
                               .toObject()
                               .value(QStringLiteral("ids"))
                               .toArray();
    QStringList senders;
    for (const QJsonValue &id : ids)
        senders << id.toString();
    return senders;
}

QJsonArray requestsFrom(const QStringList &senders, const QString &receiver)
{
    const QString now = Moment::now().toUtc().toIsoString();
    QJsonArray series;
    for (qsizetype index = 0; index < senders.size(); ++index)
        series.append(
            QJsonArray{QJsonObject{{"_id", QStringLiteral("%1").arg(index, 24, 16, QLatin1Char('0'))},
                                   {"sender", senders.at(index)},
                                   {"receiver", receiver},
                                   {"status", 0},
                                   {"createdAt", now},
                                   {"updatedAt", now}}});
    return series;
}

// What the client asked the stand-in for during the run: the senders' rows and pictures.
QString served(BenchStandIn &standIn)
{
    int rows = 0;
    int pictures = 0;
    for (const QJsonValue &entry : standIn.call("GET", QStringLiteral("/__test/requests")).toArray()) {
        const QString path = entry.toObject().value(QStringLiteral("path")).toString();
        if (path.startsWith(QLatin1String("/media/uploads/flood-")))
            ++pictures;
        else if (path.startsWith(QLatin1String("/user/")))
            ++rows;
    }
    standIn.call("DELETE", QStringLiteral("/__test/requests"));
    return QStringLiteral("%1 user reads, %2 pictures").arg(rows).arg(pictures);
}

bool measure(BenchStandIn &standIn, const QStringList &senders, Figures &figures)
{
    const QString ana = standIn.userIdOf(QStringLiteral("ana"));
    const QJsonArray series = requestsFrom(senders, ana);
    standIn.call("DELETE", QStringLiteral("/__test/requests"));
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("request-flood"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_FLOOD_EVENTS"), QString::number(senders.size()));
    plan.insert(QStringLiteral("QUORVANE_BENCH_SETTLE_SECONDS"), QString::number(settleSeconds));
    const QJsonObject report =
        ProbeRun::runWithCue(ProbeRun::clientProbe(), standIn.clientArguments(), plan, 600000, [&] {
            standIn.call("POST", QStringLiteral("/__test/live/emit"),
                         QJsonObject{{"event", QStringLiteral("user:new_request_connection")},
                                     {"series", series},
                                     {"user", ana}});
        });
    if (BenchDriver::failed(report))
        return false;
    const double baseline = report.value("baselineRssKb").toDouble();
    const double kept = report.value("afterRssKb").toDouble() - baseline;
    const double peak = report.value("peakRssKb").toDouble() - baseline;
    const double stall = report.value("stallMs").toDouble();
    QStringList settling;
    for (const QJsonValue &sample : report.value("settlingRssKb").toArray())
        settling << QString::number((sample.toDouble() - baseline) / 1024, 'f', 1);
    BenchDriver::out() << "    all arrived after "
                       << QString::number(report.value("arrivedMs").toDouble(), 'f', 0) << " ms; kept "
                       << BenchDriver::megabytes(kept) << " 20 s after (peak " << BenchDriver::megabytes(peak)
                       << "; each second, MB: " << settling.join(u' ') << "); heap in use "
                       << BenchDriver::megabytes(report.value("heapInUseKb").toDouble()) << " ("
                       << BenchDriver::megabytes(report.value("baselineHeapInUseKb").toDouble())
                       << " on the home before), free in the heap "
                       << BenchDriver::megabytes(report.value("heapFreeKb").toDouble()) << "; worst stall "
                       << QString::number(stall, 'f', 0) << " ms; served " << served(standIn) << "\n";
    BenchDriver::out().flush();
    figures.keptKb.push_back(kept);
    figures.peakKb.push_back(peak);
    figures.stalls.push_back(stall);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The picture is drawn here; the measured client is a process of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = BenchDriver::runsFromArguments(QCoreApplication::arguments(), 3);
    DunstServer notices;
    if (!notices.start()) {
        BenchDriver::out() << "dunst did not start (scripts/install-deps.sh installs it)\n";
        return 1;
    }
    BenchStandIn standIn;
    if (!standIn.start())
        return 1;
    const QByteArray picture = SamplePicture::profileJpeg();
    const QStringList senders = addSenders(standIn, picture);
    if (senders.size() != floodRequests) {
        BenchDriver::out() << "the stand-in did not add the senders\n";
        return 1;
    }
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    BenchDriver::out() << floodRequests
                       << " friend requests at once into Ana's client on the home, each sender with his own "
                       << picture.size() << "-byte 512 x 512 JPEG\n";
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        BenchDriver::out() << "  run " << run + 1 << "\n";
        if (!measure(standIn, senders, figures))
            return 1;
    }
    using namespace SampleStats;
    BenchDriver::out() << "  kept 20 s after: worst " << BenchDriver::megabytes(worst(figures.keptKb))
                       << ", median " << BenchDriver::megabytes(median(figures.keptKb)) << ", worst peak "
                       << BenchDriver::megabytes(worst(figures.peakKb)) << "; worst stall "
                       << QString::number(worst(figures.stalls), 'f', 0) << " ms (goal under " << keptGoalMb
                       << " MB kept: " << verdict(worst(figures.keptKb) / 1024 < keptGoalMb) << ")\n";
    return 0;
}
