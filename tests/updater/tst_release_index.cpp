/*
 * Checks how a release index is read and which of its items is offered to a running version. Small
 * helpers build the JSON text of items and wrap it in an index of schema version 3, so each test
 * spells out only the members it is about. Broken values must raise UpdateFormatError with an
 * exact message, and wrong JSON types in certain members a TypeError. The choice is checked
 * against fixed expectations first, and then against a separate insertion sort over every order of
 * the same items. That second check matters because the ranking of versions can run in a circle,
 * where the result depends on the order of the index.
 */
#include "update_test_support.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/release/release_index.h"

#include <QSet>
#include <numeric>

namespace {

// Both arguments are spliced in as raw JSON: extra has to begin with a comma, and items must
// already be separated by commas. Empty items give an empty list.
ReleaseIndex indexOf(const QByteArray &items, const QByteArray &extra = {})
{
    return ReleaseIndex::fromJson(jsonOf("{\"schemaVersion\":3" + extra + ",\"items\":[" + items + "]}"));
}

// The release address is made from the version, so a test can tell from the address which item was
// chosen: "1.3.0" gives an address ending in 1.3.0.json. Text in more has to begin with a comma.
QByteArray item(const char *version, const char *more = "")
{
    return QByteArray("{\"version\":\"") + version +
           "\",\"platform\":\"linux\",\"release\":\"https://r.example/" + version + ".json\"" + more + "}";
}

// Without a build the running version has no build number, and comparisons fall back to the
// version text.
DesktopVersionInfo current(const char *version, std::optional<QString> build = std::nullopt)
{
    return DesktopVersionInfo::fromParts(QString::fromLatin1(version), build);
}

// Like item(), but the caller names the release, so that items with equal versions can still be
// told apart.
QByteArray ranked(const char *version, const char *release, const char *more = "")
{
    return QByteArray("{\"version\":\"") + version + "\",\"platform\":\"linux\",\"release\":\"" + release +
           "\"" + more + "}";
}

// The choice as a stable insertion sort by compareDesktopVersions makes it:
// what the sorted list holds last.
QString insertionSortChoice(const DesktopVersionInfo &now, const ReleaseIndex &index)
{
    // Filters by version alone. Platform, channel and rollout are not looked at, so this agrees
    // with the real selection only for items that pass those checks anyway.
    std::vector<ReleaseIndexItem> kept;
    for (const ReleaseIndexItem &item : index.items) {
        // Strictly newer: an item equal to the running version is left out.
        if (compareDesktopVersions(item.versionInfo(), now) > 0)
            kept.push_back(item);
    }
    for (size_t i = 1; i < kept.size(); ++i) {
        // A copy, because the loop below overwrites the place the item came from.
        const ReleaseIndexItem moving = kept[i];
        size_t j = i;
        // Equal items are not moved past each other, so of two equal ones the later in the index
        // ends up last and is chosen. The walk stops at the first neighbour that is not greater,
        // which is what makes the result depend on the order when the ranking is circular.
        while (j > 0 && compareDesktopVersions(kept[j - 1].versionInfo(), moving.versionInfo()) > 0) {
            kept[j] = kept[j - 1];
            --j;
        }
        kept[j] = moving;
    }
    return kept.empty() ? QString() : kept.back().release.toString();
}

} // namespace

class TestReleaseIndex : public QObject {
    Q_OBJECT

private slots:
    void readsItemsWithDefaults();
    void readsPolicyRolloutAndFreshInstall();
    void refusesBrokenIndexes_data();
    void refusesBrokenIndexes();
    void refusesWrongTypes_data();
    void refusesWrongTypes();
    void acceptsANumberAsReleaseAddress();
    void selectsTheNewestEligibleItem_data();
    void selectsTheNewestEligibleItem();
    void selectionFailsOnABadEligibleVersion();
    void selectionKeepsTheInsertionSortChoiceInEveryOrder_data();
    void selectionKeepsTheInsertionSortChoiceInEveryOrder();
    void supportPolicyAppliesAndIsEnforcedFromItsInstant();
};

// The build number is taken from shortVersion when buildNumber is missing, the channel is trimmed,
// and the app name keeps its spaces.
void TestReleaseIndex::readsItemsWithDefaults()
{
    const ReleaseIndex index =
        indexOf(item("1.2.0", R"(,"shortVersion":17,"unknown":1,"channel":" stable ")"),
                QByteArray(R"(,"appName":" Quorvane ")"));
    QCOMPARE(index.appName, QStringLiteral(" Quorvane "));
    QCOMPARE(index.items.size(), size_t(1));
    const ReleaseIndexItem &first = index.items.front();
    QCOMPARE(first.channel, QStringLiteral("stable"));
    QCOMPARE(first.buildNumber, qint64(17));
    QVERIFY(!first.mandatory);
    QCOMPARE(first.release, QUrl(QStringLiteral("https://r.example/1.2.0.json")));
    // The written item carries the 17 under buildNumber, states the default for mandatory and
    // leaves out the member it did not know.
    const QString expected = QString::fromLatin1(QByteArray(
        R"({"version":"1.2.0","buildNumber":17,"platform":"linux","channel":"stable","mandatory":false,"release":"https://r.example/1.2.0.json"})"));
    QCOMPARE(CanonicalJson::encode(first.toJson()), expected);
}

void TestReleaseIndex::readsPolicyRolloutAndFreshInstall()
{
    const ReleaseIndex index = indexOf(
        item(
            "2.0.0",
            R"(,"freshInstall":{"downloadUrl":"https://d.example/get","message":"Reinstall"},"rollout":{"percentage":100,"salt":" s "})"),
        QByteArray(
            R"(,"supportPolicy":{"minimumSupportedVersion":" 1.5.0 ","enforcedAfter":"2030-01-01T05:45:00+05:45"})"));
    // The minimum version is trimmed, while the salt below keeps its spaces.
    QCOMPARE(index.supportPolicy->minimumSupportedVersion, QStringLiteral("1.5.0"));
    // 05:45 at an offset of +05:45 is midnight UTC; the date is written in UTC with milliseconds
    // whatever offset it was read with.
    QCOMPARE(index.supportPolicy->toJson().member("enforcedAfter").toText({}),
             QStringLiteral("2030-01-01T00:00:00.000Z"));
    QCOMPARE(index.items.front().rollout->salt, QStringLiteral(" s "));
    QCOMPARE(index.items.front().freshInstall->message, QStringLiteral("Reinstall"));
    // Reading the written index must give the same canonical bytes again, so no member is lost or
    // changed on the way.
    const ReleaseIndex readBack = ReleaseIndex::fromJson(index.toJson());
    QCOMPARE(CanonicalJson::bytes(readBack.toJson()), CanonicalJson::bytes(index.toJson()));
}

// Rows hold whole documents as text, parsed when the row runs.
void TestReleaseIndex::refusesBrokenIndexes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");
    QTest::newRow("no schema") << QByteArray(R"({"items":[]})")
                               << "Release index must include schemaVersion 3.";
    QTest::newRow("schema 2") << QByteArray(R"({"schemaVersion":2})")
                              << "Release index must include schemaVersion 3.";
    // For supportPolicy, freshInstall and rollout a wrong type is a format error with its own
    // message; other members raise a TypeError, as refusesWrongTypes() shows.
    QTest::newRow("policy not object") << QByteArray(R"({"schemaVersion":3,"supportPolicy":[]})")
                                       << "Release index supportPolicy must be an object.";
    QTest::newRow("policy without minimum")
        << QByteArray(
               R"({"schemaVersion":3,"supportPolicy":{"minimumSupportedVersion":" ","enforcedAfter":"2030-01-01T00:00:00Z"}})")
        << "supportPolicy.minimumSupportedVersion must be a non-empty string.";
    // The number is not turned into text here, although a number as the release address is
    // accepted.
    QTest::newRow("policy minimum not text")
        << QByteArray(
               R"({"schemaVersion":3,"supportPolicy":{"minimumSupportedVersion":1,"enforcedAfter":"2030-01-01T00:00:00Z"}})")
        << "supportPolicy.minimumSupportedVersion must be a non-empty string.";
    QTest::newRow("policy without date")
        << QByteArray(R"({"schemaVersion":3,"supportPolicy":{"minimumSupportedVersion":"1.0.0"}})")
        << "supportPolicy.enforcedAfter must be a non-empty ISO-8601 string.";
    QTest::newRow("policy date without zone")
        << QByteArray(
               R"({"schemaVersion":3,"supportPolicy":{"minimumSupportedVersion":"1.0.0","enforcedAfter":"2030-01-01T00:00:00"}})")
        << "supportPolicy.enforcedAfter must carry a time zone designator: 2030-01-01T00:00:00";
    QTest::newRow("item without release")
        << QByteArray(R"({"schemaVersion":3,"items":[{"version":"1.0.0","platform":"linux"}]})")
        << "Release index schema v3 items must include release.";
    // A channel that is left out is accepted, but one that is blank after trimming is not.
    QTest::newRow("blank channel")
        << QByteArray(
               R"({"schemaVersion":3,"items":[{"version":"1.0.0","platform":"linux","channel":"  ","release":"x"}]})")
        << "Release index identity fields must be non-empty strings.";
    QTest::newRow("missing version")
        << QByteArray(R"({"schemaVersion":3,"items":[{"platform":"linux","release":"x"}]})")
        << "Release index identity fields must be non-empty strings.";
    QTest::newRow("fresh install not object")
        << "{\"schemaVersion\":3,\"items\":[" + item("1.0.0", R"(,"freshInstall":"x")") + "]}"
        << "Release index freshInstall must be an object.";
    QTest::newRow("fresh install without url")
        << "{\"schemaVersion\":3,\"items\":[" + item("1.0.0", R"(,"freshInstall":{})") + "]}"
        << "freshInstall.downloadUrl must be a non-empty string.";
    // The message may be missing, but if it is there it has to be text.
    QTest::newRow("fresh install message number")
        << "{\"schemaVersion\":3,\"items\":[" +
               item("1.0.0", R"(,"freshInstall":{"downloadUrl":"https://x","message":3})") + "]}"
        << "freshInstall.message must be a string when present.";
    QTest::newRow("rollout not object")
        << "{\"schemaVersion\":3,\"items\":[" + item("1.0.0", R"(,"rollout":5)") + "]}"
        << "Release index rollout must be an object.";
    // Each value is spliced in as raw JSON: 101 and -1 lie just outside the range, 50.5 is a
    // fraction, "50" a text, and null is not taken as missing. All five get the same message.
    for (const char *percentage : {"101", "-1", "50.5", "\"50\"", "null"}) {
        // The QByteArray behind constData() is a temporary that lives until the end of the whole
        // statement, long enough for item() to copy the text.
        QTest::addRow("rollout percentage %s", percentage)
            << "{\"schemaVersion\":3,\"items\":[" +
                   item("1.0.0", (QByteArray(R"(,"rollout":{"salt":"s","percentage":)") + percentage + "}")
                                     .constData()) +
                   "]}"
            << "Release rollout percentage must be an integer from 0 to 100.";
    }
    QTest::newRow("rollout salt blank")
        << "{\"schemaVersion\":3,\"items\":[" + item("1.0.0", R"(,"rollout":{"percentage":5,"salt":"  "})") +
               "]}"
        << "Release rollout salt must be a non-empty string.";
}

void TestReleaseIndex::refusesBrokenIndexes()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    expectFailure<UpdateFormatError>([&] { ReleaseIndex::fromJson(jsonOf(document)); }, message);
}

// Unlike a missing or different schema version, one of the wrong type does not reach the check of
// its value.
void TestReleaseIndex::refusesWrongTypes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("schema as fraction") << QByteArray(R"({"schemaVersion":3.0})");
    QTest::newRow("schema as text") << QByteArray(R"({"schemaVersion":"3"})");
    QTest::newRow("items not a list") << QByteArray(R"({"schemaVersion":3,"items":{}})");
    QTest::newRow("item not an object") << QByteArray(R"({"schemaVersion":3,"items":[1]})");
    QTest::newRow("signature not an object") << QByteArray(R"({"schemaVersion":3,"signature":"x"})");
    // 1 does not pass for true.
    QTest::newRow("mandatory as number")
        << "{\"schemaVersion\":3,\"items\":[" + item("1.0.0", R"(,"mandatory":1)") + "]}";
    QTest::newRow("top level list") << QByteArray("[]");
}

void TestReleaseIndex::refusesWrongTypes()
{
    QFETCH(QByteArray, document);
    QVERIFY_THROWS_EXCEPTION(TypeError, ReleaseIndex::fromJson(jsonOf(document)));
}

void TestReleaseIndex::acceptsANumberAsReleaseAddress()
{
    const ReleaseIndex index = ReleaseIndex::fromJson(
        jsonOf(R"({"schemaVersion":3,"items":[{"version":"1.0.0","platform":"linux","release":42}]})"));
    // The number becomes the text "42" and then a relative address; reading an index does not
    // demand an absolute one, which the short names in the rows below rely on.
    QCOMPARE(index.items.front().release.toString(), QStringLiteral("42"));
}

// A null build means the running version has none, and a null choice means that no item may be
// offered.
void TestReleaseIndex::selectsTheNewestEligibleItem_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QString>("currentVersion");
    QTest::addColumn<QString>("currentBuild");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("no items") << QByteArray() << "1.0.0" << QString() << QString();
    // Both items are far newer, but one is for another platform and the other for another channel.
    QTest::newRow("other platform and channel")
        << QByteArray(
               R"({"version":"9.0.0","platform":"windows","release":"a"},{"version":"9.0.0","platform":"linux","channel":"beta","release":"b"})")
        << "1.0.0" << QString() << QString();
    // The newest stands in the middle, so taking simply the first or the last item would fail.
    QTest::newRow("newest wins") << item("1.1.0") + "," + item("1.3.0") + "," + item("1.2.0") << "1.0.0"
                                 << QString() << "https://r.example/1.3.0.json";
    QTest::newRow("not newer") << item("1.0.0") << "1.0.0" << QString() << QString();
    QTest::newRow("equal items: the later wins")
        << QByteArray(
               R"({"version":"2.0.0","platform":"linux","release":"first"},{"version":"2.0.0","platform":"linux","release":"second"})")
        << "1.0.0" << QString() << "second";
    QTest::newRow("rollout 100 whatever its salt")
        << item("2.0.0", R"(,"rollout":{"percentage":100,"salt":"zzz"})") << "1.0.0" << QString()
        << "https://r.example/2.0.0.json";
    // Anything below full rollout in this table is withheld: 99 is treated just like 0 in the next
    // row.
    QTest::newRow("rollout 99 never")
        << item("2.0.0", R"(,"rollout":{"percentage":99,"salt":"a"})") << "1.0.0" << QString() << QString();
    QTest::newRow("rollout 0 never") << item("2.0.0", R"(,"rollout":{"percentage":0,"salt":"a"})") << "1.0.0"
                                     << QString() << QString();
    // Both sides have a build number, so 21 against 20 decides, although 1.3.0 is the lower
    // version.
    QTest::newRow("build numbers decide") << item("1.3.0", R"(,"buildNumber":21)") << "1.4.0"
                                          << "20"
                                          << "https://r.example/1.3.0.json";
    // Taken as a real build number, 0 would lose to 2 and nothing would be chosen. It counts as
    // not given, and the 3 after the plus sign is used.
    QTest::newRow("build zero uses the text's metadata") << item("1.5.0+3", R"(,"buildNumber":0)") << "1.0.0"
                                                         << "2"
                                                         << "https://r.example/1.5.0+3.json";
    // An item for another platform is dropped before its version is parsed, so its unreadable
    // version cannot spoil the choice.
    QTest::newRow("bad version of another platform is never parsed")
        << QByteArray(R"({"version":"garbage","platform":"macos","release":"x"},)") + item("1.1.0") << "1.0.0"
        << QString() << "https://r.example/1.1.0.json";
}

void TestReleaseIndex::selectsTheNewestEligibleItem()
{
    QFETCH(QByteArray, items);
    QFETCH(QString, currentVersion);
    QFETCH(QString, currentBuild);
    QFETCH(QString, chosen);
    // isNull() rather than isEmpty() decides whether a build is passed on, so a row without one
    // has to use QString().
    const auto choice = selectReleaseIndexItem(
        current(qPrintable(currentVersion),
                currentBuild.isNull() ? std::nullopt : std::optional<QString>(currentBuild)),
        indexOf(items));
    QCOMPARE(choice ? choice->release.toString() : QString(), chosen);
}

void TestReleaseIndex::selectionFailsOnABadEligibleVersion()
{
    // The item passes the platform and channel checks, so its version is parsed, and the failure
    // reaches the caller instead of the item being skipped.
    expectFailure<UpdateFormatError>([] { selectReleaseIndexItem(current("1.0.0"), indexOf(item("1.x"))); },
                                     QStringLiteral("Could not parse \"1.x\"."));
}

void TestReleaseIndex::selectionKeepsTheInsertionSortChoiceInEveryOrder_data()
{
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<QString>("currentBuild");
    // Build numbers decide between items that both have one, versions
    // otherwise: "a" ranks below "c", "c" below "b" and "b" below "a".
    const QList<QByteArray> cycle{ranked("3.0.0", "a", R"(,"buildNumber":5)"), ranked("2.0.0", "b"),
                                  ranked("1.0.0", "c", R"(,"buildNumber":9)")};
    // "a" loses to "c" by build, 5 against 9; "c" loses to "b" and "b" to "a" by version. In the
    // order a, b, c the sort ends with "c" last, in the order a, c, b with "b".
    QTest::newRow("a ranking in a circle") << cycle << QString();
    // "d" equals "b" and "e" equals "a", so the rule for equal items is tested inside the circle
    // as well.
    QTest::newRow("a circle and equals")
        << (cycle + QList<QByteArray>{ranked("2.0.0", "d"), ranked("3.0.0", "e", R"(,"buildNumber":5)")})
        << QString();
    // All three remain newer than the running version: 5 and 9 exceed build 4, and "b", having no
    // build, wins by version.
    QTest::newRow("a circle above a current build") << cycle << QStringLiteral("4");
    // "s" loses to "t" by build, 7 against 8, while "t" lies below "p" by version because "p" has
    // no build; the order of the index counts here too.
    QTest::newRow("pre-releases and builds")
        << QList<QByteArray>{ranked("2.0.0-beta.2", "p"), ranked("2.0.0-beta.10", "q"),
                             ranked("2.0.0+7", "r"), ranked("2.0.0", "s", R"(,"buildNumber":7)"),
                             ranked("1.9.9", "t", R"(,"buildNumber":8)")}
        << QString();
}

void TestReleaseIndex::selectionKeepsTheInsertionSortChoiceInEveryOrder()
{
    QFETCH(QList<QByteArray>, items);
    QFETCH(QString, currentBuild);
    // Lower than every version in the rows, so no item is filtered out and all of them take part
    // in the ranking.
    const DesktopVersionInfo now =
        current("0.1.0", currentBuild.isEmpty() ? std::nullopt : std::optional<QString>(currentBuild));
    std::vector<int> order(size_t(items.size()));
    // next_permutation() visits every order only when it starts from the ascending one: 6 orders
    // for three items, 120 for five.
    std::iota(order.begin(), order.end(), 0);
    QSet<QString> choices;
    do {
        QByteArrayList listed;
        for (int position : order)
            listed << items[position];
        // The index is read anew from text for each order, so the order has to survive reading as
        // well.
        const ReleaseIndex index = indexOf(listed.join(','));
        const auto choice = selectReleaseIndexItem(now, index);
        const QString expected = insertionSortChoice(now, index);
        QCOMPARE(choice ? choice->release.toString() : QString(), expected);
        choices << expected;
    } while (std::next_permutation(order.begin(), order.end()));
    // The order of the index matters here, which is what the rows are for.
    QVERIFY(choices.size() > 1);
}

// The policy applies to versions below the minimum, and is enforced on those from its instant
// onwards.
void TestReleaseIndex::supportPolicyAppliesAndIsEnforcedFromItsInstant()
{
    const ReleaseIndex index = indexOf(
        {}, R"(,"supportPolicy":{"minimumSupportedVersion":"1.5.0","enforcedAfter":"2030-01-01T00:00:00Z"})");
    // A reference into the index, which therefore has to outlive it.
    const ReleaseSupportPolicy &policy = *index.supportPolicy;
    const Moment instant = *Moment::parse(QStringLiteral("2030-01-01T00:00:00Z"));
    QVERIFY(policy.appliesTo(current("1.4.9")));
    // The minimum version itself is still supported.
    QVERIFY(!policy.appliesTo(current("1.5.0")));
    // One microsecond before the instant is too early; the next check shows that the instant
    // itself is already included.
    QVERIFY(!policy.isEnforced(current("1.4.9"), instant.addMicroseconds(-1)));
    QVERIFY(policy.isEnforced(current("1.4.9"), instant));
    // The same point in time in local form, so the machine's time zone must make no difference.
    QVERIFY(policy.isEnforced(current("1.4.9"), instant.toLocal().addSeconds(5)));
    // Past the instant, but 1.6.0 is above the minimum, so the date alone enforces nothing.
    QVERIFY(!policy.isEnforced(current("1.6.0"), instant.addSeconds(5)));
}

QTEST_GUILESS_MAIN(TestReleaseIndex)
#include "tst_release_index.moc"
