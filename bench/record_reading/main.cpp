// Prints the time of reading 10,000 match records from one JSON text, and
// its ratio to QJsonDocument::fromJson of the same text alone.

#include "best_of_runs.h"
#include "models/match.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Both timings work on one compact JSON text, built once before either starts, so neither counts
// the cost of making the records. The first parses that text alone; the second parses it again and
// turns each array element into a Match, so the ratio shows the whole reading against its parsing
// share.
constexpr int records = 10000;

// Values follow from the index, so every run reads the same text. The day stays within 1 to 28 and
// is padded to two digits: i = 29 gives 1 + 29 % 28 = 2, "2030-01-02", with status 2 and private
// false.
QJsonObject matchJson(int i)
{
    const QString id = QStringLiteral("match-%1").arg(i);
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("status"), i % 3},
            {QStringLiteral("game"), QStringLiteral("game-%1").arg(i % 50)},
            {QStringLiteral("platform"), 4},
            {QStringLiteral("date"),
             QStringLiteral("2030-01-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("user"), QStringLiteral("user-%1").arg(i % 100)},
            {QStringLiteral("inviteds"), QJsonArray{QStringLiteral("user-1"), QStringLiteral("user-2")}},
            {QStringLiteral("title"), QStringLiteral("Friday night %1").arg(i)},
            {QStringLiteral("description"), QStringLiteral("Bring snacks and a headset")},
            {QStringLiteral("duration"), 90},
            {QStringLiteral("joined"), QJsonArray{QStringLiteral("user-3")}},
            {QStringLiteral("private"), i % 2 == 0},
            {QStringLiteral("tournament"), QJsonValue::Null},
            {QStringLiteral("createdAt"), QStringLiteral("2029-12-01T08:30:15.123Z")},
            {QStringLiteral("lanEnabled"), false},
            {QStringLiteral("blockedUsers"), QJsonArray()},
            {QStringLiteral("updatedAt"), QStringLiteral("2029-12-02T08:30:15.123456Z")}};
}

} // namespace

int main()
{
    QJsonArray list;
    for (int i = 0; i < records; ++i)
        list.append(matchJson(i));
    const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);

    // Both lambdas write this count; the one printed comes from the second, the number of matches
    // built.
    qsizetype read = 0;
    const double parse = best(5, [&] { read = QJsonDocument::fromJson(text).array().size(); });
    const double reading = best(5, [&] {
        const QJsonArray array = QJsonDocument::fromJson(text).array();
        QList<Match> matches;
        // Room is reserved up front so that regrowing the list does not add to the measured time.
        matches.reserve(array.size());
        for (const QJsonValue &value : array)
            matches.append(Match::fromJson(value));
        read = matches.size();
    });
    // The ratio includes the parse in both terms: 50 ms against 20 ms prints 2.50, of which 1.50
    // is the records' share.
    QTextStream(stdout) << QStringLiteral(
                               "%1 match records: parse and read %2 ms; QJsonDocument::fromJson alone %3 ms; "
                               "ratio %4\n")
                               .arg(read)
                               .arg(reading, 0, 'f', 1)
                               .arg(parse, 0, 'f', 1)
                               .arg(reading / parse, 0, 'f', 2);
    return 0;
}
