/*
 * Checks that the translation tree compiled into this test agrees with the English and Spanish
 * JSON tables, and that the Python generator refuses a pair of tables that do not match. The maps
 * at the top are the reference: group sizes, group order and parameter lists. Helpers reduce a
 * JSON table and the tree's flat key list to the same map of counts, so both can be held against
 * one expectation. QUORVANE_SOURCE_DIR must name the source folder at run time, because the tables
 * and the generator script are read from there. The generator cases work in a temporary folder and
 * leave the source tables alone.
 */
#include "app_locale_printer.h"
#include "i18n/translations.h"
#include "i18n/translations_es.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keys directly in each group, as the tables give them.
const QMap<QString, int> expectedGroupCounts = {
    {"GENERAL", 5},
    {"DEV", 2},
    {"PRESENTATION", 2},
    {"HEADER", 12},
    {"HOME", 6},
    {"REGISTER", 13},
    {"REGISTER.VALIDATIONS", 6},
    {"FORM", 0},
    {"FORM.INPUT", 10},
    {"FORM.BUTTONS", 1},
    {"FORM.VALIDATIONS", 53},
    {"RECOVER_PASSWORD", 7},
    {"LOGIN", 5},
    {"LOGIN.ERRORS", 2},
    {"CREATE_MATCH", 27},
    {"CREATE_MATCH.WIZARD", 7},
    {"MATCH", 27},
    {"MATCH.STATUS", 4},
    {"SEARCH", 7},
    {"MATCHES", 6},
    {"MATCHES.ERRORS", 5},
    {"CONNECTIONS", 4},
    {"CONNECTIONS.ERRORS", 2},
    {"CONNECTIONS.REQUESTS", 12},
    {"RECOMMENDATIONS", 4},
    {"RECOMMENDATIONS.ERRORS", 1},
    {"CHAT", 8},
    {"CHAT.ERRORS", 6},
    {"GAME", 4},
    {"NOTIFICATIONS", 19},
    {"PROFILE", 6},
    {"PROFILE.MATCHES_PAGE", 2},
    {"PROFILE.AVAILABILITY", 3},
    {"PROFILE.USER_PAGE", 8},
    {"PROFILE.USER_PAGE.INVITATIONS", 4},
    {"PROFILE.USER_PAGE.ERRORS", 7},
    {"PROFILE.PLATFORMS_PAGE", 6},
    {"FRIENDS", 3},
    {"REPORTS", 19},
    {"UTILS", 22},
    {"ALERT", 3},
    {"ERRORS", 0},
    {"ERRORS.SERVER", 20},
    {"ERRORS.NETWORK", 1},
    {"ERRORS.LOCAL", 3},
    {"ERRORS.UI", 2},
    {"SHARE", 4},
    {"UPDATE", 3},
    {"LIVE_ROOM", 10},
    {"LIVE_ROOM.CONTROLS", 12},
    {"LIVE_ROOM.DIALOGS", 23},
    {"LIVE_ROOM.PARTICIPANT_CONTROLS", 9},
    {"LAN", 8},
    {"LAN.STATUS", 10},
    {"LAN.ERRORS", 11},
    {"NETBIRD_CLI", 5},
    {"UPDATER", 55},
    {"A11Y", 26},
};

// The names without a dot in expectedGroupCounts, in the order in which their first key appears in
// Translations::keys(). A new top-level group needs an entry here and there, and raises the 31
// checked below.
const QStringList topLevelOrder = {
    "GENERAL",
    "DEV",
    "PRESENTATION",
    "HEADER",
    "HOME",
    "REGISTER",
    "FORM",
    "RECOVER_PASSWORD",
    "LOGIN",
    "CREATE_MATCH",
    "MATCH",
    "SEARCH",
    "MATCHES",
    "CONNECTIONS",
    "RECOMMENDATIONS",
    "CHAT",
    "GAME",
    "NOTIFICATIONS",
    "PROFILE",
    "FRIENDS",
    "REPORTS",
    "UTILS",
    "ALERT",
    "ERRORS",
    "SHARE",
    "UPDATE",
    "LIVE_ROOM",
    "LAN",
    "NETBIRD_CLI",
    "UPDATER",
    "A11Y",
};

// The entries that take values and their parameters, in joining order of the English text.
const QMap<QString, QStringList> expectedParameters = {
    {"NOTIFICATIONS.SUMMARY_TITLE", {"count"}},
    {"NOTIFICATIONS.SUMMARY_BODY", {"count"}},
    {"NOTIFICATIONS.SUMMARY_ACTION", {"count"}},
    {"NOTIFICATIONS.MATCH_MESSAGE_TITLE", {"name", "match"}},
    {"A11Y.WITH_NEW", {"label", "count"}},
    {"A11Y.UNREAD_NOTIFICATIONS", {"count"}},
    {"A11Y.MESSAGE", {"author", "text", "time"}},
    {"A11Y.CHAT", {"name", "message"}},
    {"A11Y.UNREAD_CHAT", {"name", "message"}},
    {"A11Y.OPEN_PROFILE", {"name"}},
    {"FORM.VALIDATIONS.MIN_LENGTH", {"count"}},
    {"FORM.VALIDATIONS.MAX_LENGTH", {"count"}},
    {"FORM.VALIDATIONS.MIN_MAX_LENGTH", {"min", "max"}},
    {"FORM.VALIDATIONS.PASSWORD_MIN_LENGTH", {"count"}},
    {"FORM.VALIDATIONS.MIN_AGE", {"age"}},
    {"FORM.VALIDATIONS.MAX_AGE", {"age"}},
    {"FORM.VALIDATIONS.MIN_VALUE", {"value"}},
    {"FORM.VALIDATIONS.MAX_VALUE", {"value"}},
    {"CREATE_MATCH.DURATION", {"duration"}},
    {"CONNECTIONS.HAVE_A_REQUEST", {"name"}},
    {"CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT", {"name"}},
    {"CHAT.SAY_HI_TO", {"name"}},
    {"NOTIFICATIONS.CONNECTION_REQUEST", {"name"}},
    {"NOTIFICATIONS.CONNECTION_ACCEPTED", {"name"}},
    {"NOTIFICATIONS.MATCH_STARTED", {"name"}},
    {"UTILS.RECOVERING_PASSWORD_FOR", {"name"}},
    {"SHARE.SUBJECT", {"name"}},
    {"SHARE.TEXT", {"gameName", "match"}},
    {"UPDATE.MESSAGE", {"version"}},
    {"LAN.ASSIGNED_IP", {"ip"}},
    {"NETBIRD_CLI.ERROR_EXTRACTING", {"error"}},
    {"NETBIRD_CLI.ERROR_CONNECTING", {"error"}},
    {"NETBIRD_CLI.ERROR_CONNECT_GENERIC", {"error"}},
    {"NETBIRD_CLI.ERROR_POLLING", {"error"}},
    {"NETBIRD_CLI.ERROR_DISCONNECT", {"error"}},
};

// The variable is read at each call. When it is unset the path starts at the file system root, and
// readTable then stops the run because no table is found there.
QString sourcePath(const QString &relative)
{
    return qEnvironmentVariable("QUORVANE_SOURCE_DIR") + u'/' + relative;
}

// An unreadable file ends the whole run, but text that does not parse gives an empty object, which
// then shows up as a failed count in the calling test.
QJsonObject readTable(const QString &language)
{
    QFile file(sourcePath(QStringLiteral("src/i18n/%1.json").arg(language)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Walks a table depth first. Texts directly in a group raise that group's count, while nested
// groups get an entry of their own, so FORM counts 0 although FORM.INPUT below it counts 10. The
// full dotted name of each text is appended to keys.
void countTable(const QJsonObject &group, const QString &path, QMap<QString, int> &counts, QStringList &keys)
{
    int direct = 0;
    for (auto it = group.begin(); it != group.end(); ++it) {
        const QString name = path.isEmpty() ? it.key() : path + u'.' + it.key();
        if (it->isObject()) {
            countTable(it->toObject(), name, counts, keys);
        } else {
            ++direct;
            keys.append(name);
        }
    }
    // The root has no name and holds groups, so it gets no entry; an entry for it would make the
    // map differ from expectedGroupCounts.
    if (!path.isEmpty())
        counts[path] = direct;
}

// Gives the tree's keys the same shape as countTable gives a table. Cutting the last segment
// leaves the group: "LAN.STATUS.ERROR" counts for "LAN.STATUS", not for "LAN".
QMap<QString, int> countKeys(const QStringList &keys)
{
    QMap<QString, int> counts;
    // Groups without direct keys, such as FORM and ERRORS, never turn up in the key list, so they
    // are seeded with 0. A key of an unexpected group still adds an entry of its own and makes the
    // comparison fail.
    for (auto it = expectedGroupCounts.keyBegin(); it != expectedGroupCounts.keyEnd(); ++it)
        counts[*it] = 0;
    for (const QString &key : keys)
        ++counts[key.section(u'.', 0, -2)];
    return counts;
}

// What the rejection tests need from a finished generator process: its exit code and its standard
// error as text.
struct GeneratorRun {
    int exitCode;
    QString errors;
};

// A short write counts as a failure too. The file is closed when the function returns, so the
// generator started afterwards reads the full content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Writes both tables into the given folder and runs the script on them, with "out" below that
// folder as its output. The caller owns the folder and must keep it until it has checked the
// output.
GeneratorRun runGenerator(const QByteArray &english, const QByteArray &spanish, const QString &folder)
{
    writeFile(folder + "/en.json", english);
    writeFile(folder + "/es.json", spanish);
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {sourcePath(QStringLiteral("src/i18n/generate_translations.py")), "--english",
                     folder + "/en.json", "--spanish", folder + "/es.json", "--output", folder + "/out"});
    // Blocks without an event loop; the exit code and the error text are complete only once the
    // process has ended.
    generator.waitForFinished();
    return {generator.exitCode(), QString::fromUtf8(generator.readAllStandardError())};
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name without that ending,
// which then runs once per row.
class TestTranslationTables : public QObject {
    Q_OBJECT

private slots:
    void treeHasEveryKeyOfTheTablesPerGroup()
    {
        // 552 is the sum of the numbers in expectedGroupCounts, so adding a text means raising
        // both its group's number and this total, here and in the table test.
        QCOMPARE(Translations::keys().size(), 552);
        // removeDuplicates gives the number of entries it removed, and works on a copy of the key
        // list.
        QCOMPARE(QStringList(Translations::keys()).removeDuplicates(), 0);
        QCOMPARE(countKeys(Translations::keys()), expectedGroupCounts);
    }

    void bothTablesHoldEveryGroupAndKey_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Spanish") << "es";
    }
    void bothTablesHoldEveryGroupAndKey()
    {
        QFETCH(QString, language);
        const QJsonObject table = readTable(language);
        QCOMPARE(table.keys().size(), 31);
        QMap<QString, int> counts;
        QStringList keys;
        countTable(table, {}, counts, keys);
        QCOMPARE(counts, expectedGroupCounts);
        QCOMPARE(keys.size(), 552);
        // The JSON object hands out its keys sorted while the tree keeps its own order, so both
        // lists are sorted before they are compared.
        QStringList sortedTreeKeys = Translations::keys();
        sortedTreeKeys.sort();
        keys.sort();
        QCOMPARE(keys, sortedTreeKeys);
    }

    // Takes the order from the tree, since a parsed QJsonObject no longer knows the order of the
    // file. A group is noted at its first key; later keys of the same group change nothing.
    void topLevelGroupsKeepTheirOrder()
    {
        QStringList order;
        for (const QString &key : Translations::keys()) {
            const QString group = key.section(u'.', 0, 0);
            if (!order.contains(group))
                order.append(group);
        }
        QCOMPARE(order, topLevelOrder);
    }

    // Every entry of the tree gives the table's text; an entry that takes values,
    // called with "{name}" for each value, gives back the table's text too.
    void treeTextsEqualTheTables_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Spanish") << "es";
    }
    void treeTextsEqualTheTables()
    {
        QFETCH(QString, language);
        QMap<QString, int> counts;
        QStringList keys;
        const QJsonObject table = readTable(language);
        countTable(table, {}, counts, keys);
        const std::unique_ptr<Translations> tree =
            language == "es" ? std::make_unique<TranslationsEs>() : std::make_unique<Translations>();
        for (const QString &key : keys) {
            // Goes down one level per segment: for "LAN.STATUS.ERROR" the value is first the
            // table, then LAN, then STATUS, and last the text itself.
            QJsonValue text = table;
            for (const QString &segment : key.split(u'.'))
                text = text.toObject().value(segment);
            const TranslationEntry entry = *(*tree)[key];
            // Each parameter is given its own placeholder as its value, so "hi {name}" called with
            // name set to "{name}" comes back unchanged and can be compared with the raw table
            // text.
            QVariantMap markers;
            for (const QString &parameter : entry.parameters())
                markers.insert(parameter, u'{' + parameter + u'}');
            QCOMPARE(entry(markers), text.toString());
        }
    }

    void everyEnglishKeyHasASpanishTextOfTheSameKind()
    {
        const Translations english;
        const TranslationsEs spanish;
        for (const QString &key : Translations::keys()) {
            const std::optional<TranslationEntry> en = english[key];
            const std::optional<TranslationEntry> es = spanish[key];
            QVERIFY2(en && es, qPrintable(key));
            // A key missing from expectedParameters yields an empty list, so a text that gains a
            // placeholder fails here until it is listed. The order of the parameters counts as
            // well.
            QCOMPARE(en->parameters(), expectedParameters.value(key));
            QCOMPARE(es->parameters(), en->parameters());
            if (!en->takesValues()) {
                QVERIFY2(!en->text().isEmpty() && !es->text().isEmpty(), qPrintable(key));
            }
        }
    }

    void spanishTreeOverridesEveryText()
    {
        // Texts that are the same in both languages; every other Spanish text differs
        // from the English one, so no Spanish accessor falls back to English.
        const QStringList sameInBoth = {
            "HEADER.INVITATIONS", "REPORTS.SPAM",     "UTILS.ADMIN",  "UTILS.NO",
            "LIVE_ROOM.ERROR",    "LAN.STATUS.ERROR", "A11Y.MESSAGE", "NOTIFICATIONS.SUMMARY_TITLE"};
        const Translations english;
        const TranslationsEs spanish;
        for (const QString &key : Translations::keys()) {
            const TranslationEntry en = *english[key];
            const TranslationEntry es = *spanish[key];
            QVariantMap markers;
            for (const QString &parameter : en.parameters())
                markers.insert(parameter, u'{' + parameter + u'}');
            // Works in both directions: a Spanish text equal to the English one fails unless it is
            // listed, and a listed key fails once its two texts differ.
            QCOMPARE(es(markers) == en(markers), sameInBoth.contains(key));
        }
        QCOMPARE(spanish.locale(), AppLocale::es);
        QCOMPARE(english.locale(), AppLocale::en);
    }

    // Empty braces name no parameter, so the accessor takes no arguments and the braces reach the
    // caller as written.
    void placeholderFreeBracesStayPlainCharacters()
    {
        const Translations english;
        QCOMPARE(english.UPDATER().NEW_VERSION_AVAILABLE(), QStringLiteral("{} {} is available"));
        QVERIFY(!english["UPDATER.NEW_VERSION_LONG"]->takesValues());
    }

    // Each row breaks one rule and names a part of the message expected on standard error, mostly
    // the dotted key at fault.
    void generatorRejectsTablesThatDiffer_data()
    {
        QTest::addColumn<QByteArray>("english");
        QTest::addColumn<QByteArray>("spanish");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("missing Spanish key")
            << QByteArray(R"({"A": {"X": "x", "Y": "y"}})") << QByteArray(R"({"A": {"X": "x"}})") << "A.Y";
        QTest::newRow("extra Spanish key")
            << QByteArray(R"({"A": {"X": "x"}})") << QByteArray(R"({"A": {"X": "x", "Z": "z"}})") << "A.Z";
        // Both texts take one value, but under different names, so comparing the number of
        // placeholders would not be enough.
        QTest::newRow("different values") << QByteArray(R"({"A": {"X": "hi {name}"}})")
                                          << QByteArray(R"({"A": {"X": "hola {nombre}"}})") << "A.X";
        QTest::newRow("empty text") << QByteArray(R"({"A": {"X": ""}})") << QByteArray(R"({"A": {"X": "x"}})")
                                    << "A.X";
        // The repeated key has to be caught while the JSON is parsed, because an ordinary parsed
        // object keeps one value per key.
        QTest::newRow("duplicate key") << QByteArray(R"({"A": {"X": "x", "X": "y"}})")
                                       << QByteArray(R"({"A": {"X": "x"}})") << "duplicate";
        QTest::newRow("not a text") << QByteArray(R"({"A": {"X": 3}})") << QByteArray(R"({"A": {"X": "x"}})")
                                    << "A.X";
        QTest::newRow("broken JSON") << QByteArray(R"({"A": )") << QByteArray(R"({"A": {"X": "x"}})") << "";
    }
    void generatorRejectsTablesThatDiffer()
    {
        QFETCH(QByteArray, english);
        QFETCH(QByteArray, spanish);
        QFETCH(QString, complaint);
        QTemporaryDir folder;
        const GeneratorRun run = runGenerator(english, spanish, folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(complaint), qPrintable(run.errors));
        // A refused pair must leave no header behind, or a build could go on with it.
        QVERIFY(!QFile::exists(folder.path() + "/out/translations.h"));
    }
};

// Needs no windows, so a plain core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestTranslationTables)
#include "tst_translation_tables.moc"
