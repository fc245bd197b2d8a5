// Other people's texts of 1,000,000 characters where the window shows them on
// one or a few lines: Bruno's name, and the description of a match he joined.
// A fresh client walks his profile, the user search typing "bru", the friends
// grid, the chats page and his chat, the matches page, the match's room and
// its dialog, each page once it shows what it is about. Figures: the longest
// stall of the event loop on each page, and the growth of the resident memory
// over its level at the home (after the walk, and its peak), beside the same
// walk with short texts. Goals with the long texts: no stall over 200 ms,
// growth under 20 MB.
// Argument: the number of runs (default 3) of each walk, each in a fresh
// client; QUORVANE_BENCH_RUN_SECONDS ends a walk that takes longer (a window
// that lays the whole texts out stalls for minutes on each page).

#include "app/bench_driver.h"
#include "app/bench_stand_in.h"
#include "app/cache_seed.h"
#include "app/probe_run.h"
#include "app/sample_stats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include <array>

namespace {

constexpr int messages = 30;
constexpr int longLength = 1000000;
constexpr double stallGoalMs = 200;
constexpr double growthGoalMb = 20;

struct Texts {
    const char *label;
    QString name;
    QString description;
    QString match;
};

struct Figures {
    std::vector<double> stalls;
    std::vector<double> growthsKb;
    std::vector<double> peakGrowthsKb;
};

// How long one walk may take: QUORVANE_BENCH_RUN_SECONDS, 20 minutes unless set.
int runLimitSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("QUORVANE_BENCH_RUN_SECONDS");
    return seconds > 0 ? seconds : 1200;
}

const char *verdict(bool met)
{
    return met ? "met" : "missed";
}

QString longText(const QString &start)
{
    return start + QString(longLength - start.size(), QLatin1Char('W'));
}

// Ana's match on the first game, which Bruno joins.
QString createMatch(BenchStandIn &standIn, const QString &description)
{
    const QJsonObject game = standIn.call("GET", QStringLiteral("/__test/data"))
                                 .toObject()
                                 .value(QStringLiteral("games"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
    const QString match =
        standIn
            .call(
                "POST", QStringLiteral("/match/create"),
                QJsonObject{{"title", QStringLiteral("Night")},
                            {"description", description},
                            {"date", QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODateWithMs)},
                            {"inviteds", QJsonArray()},
                            {"platform", 4},
                            {"duration", 60},
                            {"lanEnabled", false},
                            {"game", game.value(QStringLiteral("gameId")).toInt()}},
                standIn.signIn(QStringLiteral("ana")))
            .toObject()
            .value(QStringLiteral("_id"))
            .toString();
    standIn.call("PATCH", QStringLiteral("/match/join/") + match, {},
                 standIn.signIn(QStringLiteral("bruno")));
    return match;
}

bool measure(BenchStandIn &standIn, const Texts &texts, Figures &figures)
{
    standIn.call("PUT", QStringLiteral("/user/update"), QJsonObject{{"name", texts.name}},
                 standIn.signIn(QStringLiteral("bruno")));
    QProcessEnvironment plan;
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROBE"), QStringLiteral("long-texts"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PEER"), QStringLiteral("bruno"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_PROFILE"), standIn.userIdOf(QStringLiteral("bruno")));
    plan.insert(QStringLiteral("QUORVANE_BENCH_SEARCH"), QStringLiteral("bru"));
    plan.insert(QStringLiteral("QUORVANE_BENCH_MATCH"), texts.match);
    const QJsonObject report =
        ProbeRun::run(ProbeRun::clientProbe(), standIn.clientArguments(), plan, runLimitSeconds() * 1000);
    QStringList pages;
    for (const QJsonValue &page : report.value("pages").toArray()) {
        const QJsonObject figures = page.toObject();
        pages << QStringLiteral("%1 %2 ms")
                     .arg(figures.value("name").toString(),
                          QString::number(figures.value("stallMs").toDouble(), 'f', 0));
    }
    if (BenchDriver::failed(report)) {
        BenchDriver::out() << "    pages before it: " << pages.join(QStringLiteral(", ")) << "\n";
        return false;
    }
    const double baseline = report.value("baselineRssKb").toDouble();
    const double growth = report.value("afterRssKb").toDouble() - baseline;
    const double peakGrowth = report.value("peakRssKb").toDouble() - baseline;
    const double stall = report.value("worstStallMs").toDouble();
    BenchDriver::out() << "    " << texts.label << ": worst stall " << QString::number(stall, 'f', 0)
                       << " ms (" << pages.join(QStringLiteral(", ")) << "); growth "
                       << BenchDriver::megabytes(growth) << " (peak " << BenchDriver::megabytes(peakGrowth)
                       << ")\n";
    BenchDriver::out().flush();
    figures.stalls.push_back(stall);
    figures.growthsKb.push_back(growth);
    figures.peakGrowthsKb.push_back(peakGrowth);
    return true;
}

void reportFigures(const char *label, const Figures &figures, bool goals)
{
    using namespace SampleStats;
    BenchDriver::out() << "  " << label << ": stall worst " << QString::number(worst(figures.stalls), 'f', 0)
                       << " ms, median " << QString::number(median(figures.stalls), 'f', 0) << " ms";
    if (goals)
        BenchDriver::out() << " (goal none over " << stallGoalMs
                           << " ms: " << verdict(worst(figures.stalls) <= stallGoalMs) << ")";
    BenchDriver::out() << "; growth worst " << BenchDriver::megabytes(worst(figures.growthsKb)) << ", median "
                       << BenchDriver::megabytes(median(figures.growthsKb)) << ", worst peak "
                       << BenchDriver::megabytes(worst(figures.peakGrowthsKb));
    if (goals)
        BenchDriver::out() << " (goal under " << growthGoalMb
                           << " MB: " << verdict(worst(figures.growthsKb) / 1024 < growthGoalMb) << ")";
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
    const QString bruno = standIn.userIdOf(QStringLiteral("bruno"));
    CacheSeed::write(
        signedIn, {SeedConversation{standIn.friendshipOf(signedIn, bruno), bruno, messages, false, {}}}, 0);
    if (!standIn.storeSession(QStringLiteral("ana")))
        return 1;
    const Texts shortTexts{"short texts", QStringLiteral("Bruno Short"), QStringLiteral("Bring snacks"), {}};
    const Texts longTexts{"texts of 1,000,000 characters",
                          longText(QStringLiteral("Bruno ")),
                          longText(QStringLiteral("Bring ")),
                          {}};
    BenchDriver::out()
        << "Bruno's name and a match's description of " << QLocale::c().toString(longLength)
        << " characters on his profile, in the search, the friends grid, the chats page and his "
           "chat, the match cards, room and dialog, after the same with short ones\n";
    std::array<Figures, 2> figures;
    std::array<Texts, 2> walks{shortTexts, longTexts};
    for (size_t walk = 0; walk < walks.size(); ++walk) {
        walks.at(walk).match = createMatch(standIn, walks.at(walk).description);
        for (int run = 0; run < runs; ++run) {
            BenchDriver::out() << "  run " << run + 1 << "\n";
            if (!measure(standIn, walks.at(walk), figures.at(walk)))
                return 1;
        }
    }
    reportFigures(shortTexts.label, figures.at(0), false);
    reportFigures(longTexts.label, figures.at(1), true);
    return 0;
}
