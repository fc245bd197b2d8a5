/*
 * Checks how desktop versions are parsed, ordered and displayed, and where the running
 * application's version is read from. The first tests work on DesktopVersionInfo alone. The later
 * ones put a scripted channel under MethodChannelDesktopUpdater and CurrentVersionReader, and give
 * the reader an executable path that decides whether a version file can be found. Slots ending in
 * _data supply rows, and Qt Test runs the slot of the same name once for each row. In the build
 * columns a null QString means that no build was given, which is not the same as an empty text.
 */
#include "fake_native_installer_channel.h"
#include "update_test_support.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/release/desktop_version_info.h"
#include "updater/io/current_version_reader.h"
#include "updater/io/unregistered_native_installer_channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

DesktopVersionInfo version(const QString &text, std::optional<QString> build = std::nullopt)
{
    return DesktopVersionInfo::fromParts(text, build);
}

// Cuts a comparison result down to -1, 0 or 1, so that the rows depend on its sign and not on its
// size.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

class TestDesktopVersion : public QObject {
    Q_OBJECT

private slots:
    void readsVersionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("buildText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("buildNumber");

        // Stands for "no build number" in the rows. It has to be negative, since build 0 is a real
        // number here, as the last row shows.
        const qint64 none = -1;
        QTest::newRow("plain") << "1.2.3" << QString() << "1.2.3" << none;
        QTest::newRow("metadata build") << "1.4.0+27" << QString() << "1.4.0" << qint64(27);
        // The number is taken from the metadata even when more identifiers follow it; the next row
        // has none to take.
        QTest::newRow("metadata build with platform")
            << "1.4.0+27.linux" << QString() << "1.4.0" << qint64(27);
        QTest::newRow("metadata without number") << "1.4.0+linux" << QString() << "1.4.0" << none;
        QTest::newRow("leading zeros") << "01.2.3" << QString() << "1.2.3" << none;
        // Leading zeros are accepted and dropped from the name, in the pre-release part as in the
        // version numbers.
        QTest::newRow("numeric identifiers normalised") << "1.0.0-rc.01" << QString() << "1.0.0-rc.1" << none;
        QTest::newRow("surrounding spaces") << "  2.0.0  " << QString() << "2.0.0" << none;
        // The spaces around 30 are deliberate: the explicit build is trimmed before it is read,
        // and then beats the 27 in the text.
        QTest::newRow("explicit build wins") << "1.4.0+27"
                                             << " 30 "
                                             << "1.4.0" << qint64(30);
        // An explicit build that is no number is no error; the 27 from the metadata counts
        // instead.
        QTest::newRow("explicit build not a number") << "1.4.0+27"
                                                     << "abc"
                                                     << "1.4.0" << qint64(27);
        QTest::newRow("explicit build zero counts") << "1.4.0"
                                                    << "0"
                                                    << "1.4.0" << qint64(0);
    }

    void readsVersionTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, buildText);
        QFETCH(QString, name);
        QFETCH(qint64, buildNumber);
        const DesktopVersionInfo info = DesktopVersionInfo::fromParts(
            text, buildText.isNull() ? std::nullopt : std::optional<QString>(buildText));
        // The raw text loses only its outer spaces: "01.2.3" stays as written here while name()
        // gives "1.2.3".
        QCOMPARE(info.raw(), text.trimmed());
        QCOMPARE(info.name(), name);
        QVERIFY(info.semanticVersion());
        // Metadata is not kept in the semantic version, even where part of it, like "linux", did
        // not become the build number.
        QVERIFY(info.semanticVersion()->build().empty());
        QCOMPARE(info.buildNumber().value_or(-1), buildNumber);
    }

    void refusesTextsOutsideTheGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two parts") << "1.2";
        QTest::newRow("leading letter") << "v1.2.3";
        QTest::newRow("empty identifier") << "1.2.3-";
        QTest::newRow("empty metadata") << "1.2.3+";
        QTest::newRow("bad character") << "1.2.3-rc_1";
        // Spaces around the version are trimmed, as "  2.0.0  " shows above, but text after an
        // inner space is refused.
        QTest::newRow("trailing text") << "1.2.3 beta";
        // Twenty nines exceed the largest unsigned 64-bit number, 18446744073709551615, so the
        // part has to be refused and not wrapped round.
        QTest::newRow("too large") << "99999999999999999999.0.0";
    }

    void refusesTextsOutsideTheGrammar()
    {
        QFETCH(QString, text);
        expectFailure<UpdateFormatError>([&] { version(text); },
                                         QStringLiteral("Could not parse \"%1\".").arg(text));
    }

    void emptyTextHasNoSemanticVersion()
    {
        // Blank text and missing text differ: blank text leaves an empty raw text, missing text
        // leaves none at all. Neither is a parse error.
        const DesktopVersionInfo empty = DesktopVersionInfo::fromParts(QStringLiteral("  "));
        QCOMPARE(empty.raw(), QString());
        QVERIFY(!empty.semanticVersion());
        QVERIFY(!empty.name());
        // Neither side has a build number and one has no semantic version, so there is nothing to
        // compare and the result is equal, not older.
        QCOMPARE(compareDesktopVersions(empty, version("9.9.9")), 0);
        QVERIFY(!DesktopVersionInfo::fromParts(std::nullopt).raw());
    }

    // The rows fix two rules. When both sides have a build number, the builds alone decide;
    // otherwise the semantic versions do, by the precedence of Semantic Versioning.
    void orders_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("aBuild");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("bBuild");
        QTest::addColumn<int>("expected");

        // Only the right side has a build, so 9 is left out of the comparison and 1.2.3 equals
        // 1.2.3.
        QTest::newRow("metadata ignored without both builds")
            << "1.2.3" << QString() << "1.2.3+9" << QString() << 0;
        // Build 9 is below build 10, so the left side is older although 1.2.3 is above 1.0.0.
        QTest::newRow("builds decide alone") << "1.2.3+9" << QString() << "1.0.0+10" << QString() << -1;
        QTest::newRow("builds over names") << "1.2.0"
                                           << "5"
                                           << "1.3.0"
                                           << "3" << 1;
        // Equal builds end the comparison: 1.0.0 and 2.0.0 count as equal, with no second look at
        // the names.
        QTest::newRow("equal builds equal") << "1.0.0"
                                            << "4"
                                            << "2.0.0"
                                            << "4" << 0;
        QTest::newRow("one build: semantic") << "1.3.0"
                                             << "9"
                                             << "1.4.0" << QString() << -1;
        // The parts compare as numbers, 2 below 10; compared as text, "10" would come first. The
        // minor row checks the same with 10 and 9.
        QTest::newRow("major") << "2.0.0" << QString() << "10.0.0" << QString() << -1;
        QTest::newRow("minor") << "1.10.0" << QString() << "1.9.0" << QString() << 1;
        QTest::newRow("patch") << "1.0.1" << QString() << "1.0.2" << QString() << -1;
        QTest::newRow("release above pre-release") << "1.0.0" << QString() << "1.0.0-rc.1" << QString() << 1;
        QTest::newRow("alpha < alpha.1") << "1.0.0-alpha" << QString() << "1.0.0-alpha.1" << QString() << -1;
        // A numeric identifier ranks below a textual one, so alpha.1 comes before alpha.beta.
        QTest::newRow("alpha.1 < alpha.beta")
            << "1.0.0-alpha.1" << QString() << "1.0.0-alpha.beta" << QString() << -1;
        QTest::newRow("alpha.beta < beta")
            << "1.0.0-alpha.beta" << QString() << "1.0.0-beta" << QString() << -1;
        QTest::newRow("beta < beta.2") << "1.0.0-beta" << QString() << "1.0.0-beta.2" << QString() << -1;
        QTest::newRow("beta.2 < beta.11")
            << "1.0.0-beta.2" << QString() << "1.0.0-beta.11" << QString() << -1;
        QTest::newRow("beta.11 < rc.1") << "1.0.0-beta.11" << QString() << "1.0.0-rc.1" << QString() << -1;
        QTest::newRow("rc.1 < release") << "1.0.0-rc.1" << QString() << "1.0.0" << QString() << -1;
        // "Z" is code 0x5A and "a" is 0x61, so Z comes first; an order that ignores case or
        // follows a locale would turn this round.
        QTest::newRow("texts by code units") << "1.0.0-Z" << QString() << "1.0.0-a" << QString() << -1;
        QTest::newRow("leading zeros equal") << "1.0.0-rc.01" << QString() << "1.0.0-rc.1" << QString() << 0;
    }

    void orders()
    {
        QFETCH(QString, a);
        QFETCH(QString, aBuild);
        QFETCH(QString, b);
        QFETCH(QString, bBuild);
        QFETCH(int, expected);
        const auto build = [](const QString &text) {
            return text.isNull() ? std::nullopt : std::optional<QString>(text);
        };
        const DesktopVersionInfo left = version(a, build(aBuild));
        const DesktopVersionInfo right = version(b, build(bBuild));
        QCOMPARE(sign(compareDesktopVersions(left, right)), expected);
        // Swapping the sides has to turn the sign, so each row also checks the opposite direction;
        // 0 stays 0.
        QCOMPARE(sign(compareDesktopVersions(right, left)), -expected);
    }

    void displaysVersions()
    {
        QCOMPARE(version("2.0.0", "14").displayText(), QStringLiteral("2.0.0+14"));
        // The display keeps the text as written, "rc.01", while name() would give the normalised
        // "rc.1".
        QCOMPARE(version("2.0.0-rc.01").displayText(), QStringLiteral("2.0.0-rc.01"));
        // Without a version the build number alone is shown; without either there is no text.
        QCOMPARE(DesktopVersionInfo::fromParts(std::nullopt, QStringLiteral("12")).displayText(),
                 QStringLiteral("12"));
        QVERIFY(!DesktopVersionInfo::fromParts(std::nullopt).displayText());
    }

    void asksTheNativeInstallerFirst()
    {
        FakeNativeInstallerChannel channel;
        // The host knows only its build number, which is enough for an answer. The reader's path
        // does not exist, so had it gone on to the version file, the read would have failed.
        channel.handle(QStringLiteral("getCurrentVersionInfo"), [](const QVariant &) {
            return QVariantMap{{QStringLiteral("version"), QVariant()},
                               {QStringLiteral("buildNumber"), QStringLiteral("12")}};
        });
        MethodChannelDesktopUpdater platform(&channel);
        CurrentVersionReader reader(&platform, QStringLiteral("/nonexistent/app"));
        const DesktopVersionInfo info = await(reader.currentVersionInfo());
        QCOMPARE(info.buildNumber(), qint64(12));
        QVERIFY(!info.semanticVersion());
        // The host is asked exactly once.
        QCOMPARE(channel.calls(), QStringList{QStringLiteral("getCurrentVersionInfo")});
    }

    // Two ways in which the host has nothing to tell: the method has no handler, or the handler
    // answers with null. Both have to lead to the same file.
    void fallsBackToTheVersionFile_data()
    {
        QTest::addColumn<bool>("hostAnswersNull");
        QTest::newRow("no handler on the host") << false;
        QTest::newRow("host answers none") << true;
    }

    void fallsBackToTheVersionFile()
    {
        QFETCH(bool, hostAnswersNull);
        QTemporaryDir bundle;
        QVERIFY(QDir(bundle.path()).mkpath(QStringLiteral("data/assets")));
        QFile file(bundle.filePath(QStringLiteral("data/assets/version.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":"1.5.0","build_number":42})");
        file.close();
        QFile executable(bundle.filePath(QStringLiteral("app")));
        QVERIFY(executable.open(QIODevice::WriteOnly));
        executable.close();
        QTemporaryDir elsewhere;
        // The reader gets a link in another folder. version.json lies only beside the link's
        // target, so the test passes only if the link is resolved before the folder is searched.
        const QString link = elsewhere.filePath(QStringLiteral("app-link"));
        QVERIFY(QFile::link(executable.fileName(), link));

        FakeNativeInstallerChannel channel;
        if (hostAnswersNull)
            channel.handle(QStringLiteral("getCurrentVersionInfo"),
                           [](const QVariant &) { return QVariant(); });
        MethodChannelDesktopUpdater platform(&channel);
        CurrentVersionReader reader(&platform, link);
        const DesktopVersionInfo info = await(reader.currentVersionInfo());
        QCOMPARE(info.name(), QStringLiteral("1.5.0"));
        QCOMPARE(info.buildNumber(), qint64(42));
    }

    void failsOnABadVersionFile()
    {
        QTemporaryDir bundle;
        QVERIFY(QDir(bundle.path()).mkpath(QStringLiteral("data/assets")));
        QFile file(bundle.filePath(QStringLiteral("data/assets/version.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid JSON, but a list where an object is needed, so the failure is a TypeError and not
        // one of parsing.
        file.write("[1]");
        file.close();
        UnregisteredNativeInstallerChannel channel;
        MethodChannelDesktopUpdater platform(&channel);
        // No file named "app" is made in this bundle: the reader needs only the path to find
        // data/assets beside it.
        CurrentVersionReader reader(&platform, bundle.filePath(QStringLiteral("app")));
        QVERIFY_THROWS_EXCEPTION(TypeError, await(reader.currentVersionInfo()));
        // With neither a host answer nor a version file the reader reports an UpdateError instead
        // of an empty version.
        CurrentVersionReader missing(&platform, QStringLiteral("/nonexistent/app"));
        QVERIFY_THROWS_EXCEPTION(UpdateError, await(missing.currentVersionInfo()));
    }

    // Only a missing handler or a null answer leads on to the version file. Another failure of the
    // host reaches the caller unchanged; going on to this path would have ended in an UpdateError
    // instead.
    void passesOnOtherNativeFailures()
    {
        FakeNativeInstallerChannel channel;
        channel.handle(QStringLiteral("getCurrentVersionInfo"),
                       [](const QVariant &) -> QVariant { throw StateError(QStringLiteral("host broke")); });
        MethodChannelDesktopUpdater platform(&channel);
        CurrentVersionReader reader(&platform, QStringLiteral("/nonexistent/app"));
        QVERIFY_THROWS_EXCEPTION(StateError, await(reader.currentVersionInfo()));
    }

    void channelCallsCarryTheirArguments()
    {
        FakeNativeInstallerChannel channel;
        // The handler sends the received id back, so finding "abc" in the answer shows that the
        // argument made the whole way there and back.
        channel.handle(QStringLiteral("queryInstallTransaction"), [](const QVariant &arguments) {
            return QVariantMap{
                {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
                {QStringLiteral("state"), QStringLiteral("pending")}};
        });
        MethodChannelDesktopUpdater platform(&channel);
        const QVariantMap answer = await(platform.queryInstallTransaction(QStringLiteral("abc")));
        QCOMPARE(answer.value(QStringLiteral("transactionId")).toString(), QStringLiteral("abc"));
        // A method without a handler fails with its own error type. The fake still notes the
        // arguments of the refused call, which the last check reads.
        QVERIFY_THROWS_EXCEPTION(
            NativeHandlerMissingError,
            await(platform.installUpdate({{QStringLiteral("version"), QStringLiteral("1")}})));
        QCOMPARE(channel.arguments().last().toMap().value(QStringLiteral("version")).toString(),
                 QStringLiteral("1"));
    }
};

// Supplies main() with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDesktopVersion)
#include "tst_desktop_version.moc"
