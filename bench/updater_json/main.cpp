// Prints the time of the updater's strict JSON reader over objects of 10,000
// and 100,000 keys, and of choosing the release among 8,000 index items,
// each beside a linear baseline: QJsonDocument parsing the same bytes, and
// reading every item's version once.

#include "best_of_runs.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/core/release/release_index.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

QByteArray objectOfKeys(int keys)
{
    QByteArray text = "{";
    for (int i = 0; i < keys; ++i) {
        if (i > 0)
            text += ',';
        text += "\"key-" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    }
    return text + '}';
}

// Items newest first: every insertion of a sort by version would travel the whole list.
QByteArray indexOfItems(int items)
{
    QByteArray text = R"({"schemaVersion":3,"items":[)";
    for (int i = 0; i < items; ++i) {
        if (i > 0)
            text += ',';
        const QByteArray version = "1." + QByteArray::number(items - i) + ".0";
        text += R"({"version":")" + version + R"(","platform":"linux","release":"https://r.example/)" +
                version + R"(.json"})";
    }
    return text + "]}";
}

void readerOverKeys(int keys)
{
    const QByteArray text = objectOfKeys(keys);
    const double reader = best(3, [&] { UpdateJsonReader::parse(text); });
    const double baseline = best(3, [&] { QJsonDocument::fromJson(text); });
    out << QStringLiteral("reader, %1 keys: %2 ms; QJsonDocument %3 ms; ratio %4\n")
               .arg(keys)
               .arg(reader, 0, 'f', 1)
               .arg(baseline, 0, 'f', 1)
               .arg(reader / baseline, 0, 'f', 2);
}

void selectionOverItems(int items)
{
    const ReleaseIndex index = ReleaseIndex::fromJson(UpdateJsonReader::parse(indexOfItems(items)));
    const DesktopVersionInfo current = DesktopVersionInfo::fromParts(QStringLiteral("1.0.0"));
    std::optional<ReleaseIndexItem> chosen;
    const double selection = best(3, [&] { chosen = selectReleaseIndexItem(current, index); });
    const double baseline = best(3, [&] {
        for (const ReleaseIndexItem &item : index.items)
            item.versionInfo();
    });
    out << QStringLiteral(
               "selection, %1 items: %2 ms (chose %3); reading each version once %4 ms; ratio %5\n")
               .arg(items)
               .arg(selection, 0, 'f', 1)
               .arg(chosen ? chosen->version : QStringLiteral("none"))
               .arg(baseline, 0, 'f', 1)
               .arg(selection / baseline, 0, 'f', 2);
}

} // namespace

int main()
{
    readerOverKeys(10000);
    readerOverKeys(100000);
    selectionOverItems(8000);
    return 0;
}
