/*
 * Checks how ReleaseDescriptor reads release.json, what it refuses and with which words, what it
 * writes back and which bytes its signature covers. Nearly every case starts from
 * descriptorJson(), a valid Linux zip release, and changes a few members, so a refusal can be
 * traced to that change. Bad values must raise UpdateFormatError with an exact message, while JSON
 * of the wrong type in certain members raises TypeError. Accepted documents are read, written and
 * read again to show that the written form is stable. verifyArtifactUrl() is a separate check on a
 * parsed address and has its own table.
 */
#include "release_fixtures.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/release/release_descriptor.h"

using namespace ReleaseFixtures;

namespace {

// Lets a row write a JSON list in braces: list({1}) holds one number and list({}) is an empty
// list.
UpdateJsonValue list(std::initializer_list<UpdateJsonValue> elements)
{
    return UpdateJsonValue::array(elements);
}

// An Inno block that passes every check, from which rows break one member at a time. Its
// thumbprint mixes upper and lower case on purpose of the format: that is allowed here, whereas
// artifact.sha256 must be lower case.
UpdateJsonValue innoBlock()
{
    return jsonOf(
        R"({"silentArgs":["/VERYSILENT"],"authenticode":{"required":true,"sha256Thumbprints":["ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"]}})");
}

// Platform, artifact kind and strategy have to agree, or the descriptor is refused for their
// mismatch instead of for the block under test. A null block counts as a missing one.
UpdateJsonValue windowsInno(UpdateJsonValue inno)
{
    UpdateJsonValue json = with(descriptorJson(), "platform", "windows");
    json = with(json, "artifact.kind", "innoInstaller");
    json = with(json, "install.strategy", "innoInstaller");
    return with(json, "install.inno", inno);
}

// Works like windowsInno(). The build number of the base descriptor stays in place, because
// pkgInstaller artifacts are refused without one.
UpdateJsonValue macosPkg(UpdateJsonValue pkg)
{
    UpdateJsonValue json = with(descriptorJson(), "platform", "macos");
    json = with(json, "artifact.kind", "pkgInstaller");
    json = with(json, "install.strategy", "pkgInstaller");
    return with(json, "install.macosPkg", pkg);
}

} // namespace

// QFETCH and addColumn need the type known to Qt's meta-object system; the macro has to stand
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(UpdateJsonValue)

class TestReleaseDescriptor : public QObject {
    Q_OBJECT

private slots:
    void readsAValidDescriptor();
    void writesItsJsonForm();
    void refusesBrokenDescriptors_data();
    void refusesBrokenDescriptors();
    void acceptsEdgeValues_data();
    void acceptsEdgeValues();
    void refusesWrongTypes_data();
    void refusesWrongTypes();
    void readsTheUnpackedLengthOutsideTheSignature();
    void checksArtifactAddresses_data();
    void checksArtifactAddresses();
};

void TestReleaseDescriptor::readsAValidDescriptor()
{
    // Spaces around the package id are trimmed on reading, so the expected value below has none.
    UpdateJsonValue json = with(descriptorJson(), "packageId", "  com.quorvane.app ");
    // The name " linux " must be trimmed before it can match the platform, and the number 22 is
    // turned into the text "22".
    json = with(json, "minimumOS", jsonOf(R"({" linux ":22,"windows":"10"})"));
    const ReleaseDescriptor descriptor = ReleaseDescriptor::fromJson(json);
    QCOMPARE(descriptor.packageId, QStringLiteral("com.quorvane.app"));
    QCOMPARE(descriptor.artifact.length, qint64(1234));
    QCOMPARE(descriptor.minimumOSForPlatform(), QStringLiteral("22"));
    // These microseconds are 2030-01-02T03:04:05.678 UTC, so the milliseconds survive reading.
    QCOMPARE(descriptor.generatedAt.microsecondsSinceEpoch(), Q_INT64_C(1893553445678000));
    QCOMPARE(descriptor.channel, QStringLiteral("stable"));
}

// Covers two different outputs of one descriptor: toJson(), which fills in defaults and keeps a
// fixed member order, and the canonical bytes for the signature, which are sorted and leave the
// signature's value blank.
void TestReleaseDescriptor::writesItsJsonForm()
{
    // A missing date is not an error; it is written as the start of 1970.
    UpdateJsonValue json = without(descriptorJson(), "generatedAt");
    json = with(json, "install.macosPkg", jsonOf(R"({"expectedPackageIds":["a"]})"));
    // An empty block is enough because the artifact is a zip; for a Windows installer the same
    // block is refused for its missing silentArgs. All its defaults then show up in the written
    // form.
    json = with(json, "install.inno", jsonOf("{}"));
    json = with(json, "unknownKey", 5);
    // The spaces in the key id are kept, unlike those of packageId, and must reappear in both
    // outputs.
    json = with(json, "signature", jsonOf(R"({"algorithm":"ed25519","publicKeyId":" k ","value":"v"})"));
    const ReleaseDescriptor descriptor = ReleaseDescriptor::fromJson(json);
    // The text is compared byte for byte, so adding, renaming or moving a member in toJson() means
    // changing it here too.
    const QByteArray expected =
        R"({"schemaVersion":3,"packageId":"com.quorvane.app","appName":"Quorvane","version":"2.0.0","buildNumber":20,)"
        R"("platform":"linux","channel":"stable","artifact":{"kind":"zip","url":"https://cdn.example/quorvane-2.0.0.zip",)"
        R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","length":1234},)"
        R"("install":{"strategy":"wholeBundleReplace","inno":{"silentArgs":[],"inheritInstallDirectory":true,)"
        R"("logFileName":"desktop_updater_inno_install.log","relaunchAfterInstall":true,"requiresElevation":"auto",)"
        R"("authenticode":{"required":false}},"macosPkg":{"launchMode":"installerApp","expectedPackageIds":["a"],)"
        R"("relaunchAfterInstall":false}},"signature":{"algorithm":"ed25519","publicKeyId":" k ","value":"v"},)"
        R"("minimumUpdaterVersion":"","generatedAt":"1970-01-01T00:00:00.000Z"})";
    QCOMPARE(CanonicalJson::encode(descriptor.toJson()).toUtf8(), expected);
    const QByteArray canonical = descriptor.canonicalSignatureBytes();
    // Sorting shows in two places: appName now comes first, and length follows kind directly,
    // where toJson() has url and sha256 between them.
    const QByteArray start = R"({"appName":"Quorvane","artifact":{"kind":"zip","length":1234,)";
    // A signature cannot cover its own value, so that is emptied, while algorithm and key id
    // remain part of the signed bytes.
    const QByteArray blankedSignature =
        R"("signature":{"algorithm":"ed25519","publicKeyId":" k ","value":""})";
    QVERIFY(canonical.startsWith(start));
    QVERIFY(canonical.contains(blankedSignature));
    // Members the reader does not know are dropped on reading, so they are not covered by the
    // signature either.
    QVERIFY(!canonical.contains("unknownKey"));
}

// Several rows break more than one rule at once, and then the message shows which check runs
// first. Reordering the checks in the reader can therefore fail rows whose document is still
// refused.
void TestReleaseDescriptor::refusesBrokenDescriptors_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    QTest::addColumn<QString>("message");
    const UpdateJsonValue base = descriptorJson();
    // A missing schema version is read as 0 and refused like any other number that is not
    // supported.
    QTest::newRow("no schema") << without(base, "schemaVersion")
                               << "Unsupported release descriptor schema version: 0";
    QTest::newRow("schema 2") << with(base, "schemaVersion", 2)
                              << "Unsupported release descriptor schema version: 2";
    QTest::newRow("blank package") << with(base, "packageId", "  ") << "release.json packageId is required.";
    QTest::newRow("blank app name") << with(base, "appName", " ") << "release.json appName is required.";
    QTest::newRow("no version") << without(base, "version") << "release.json version is required.";
    QTest::newRow("no platform") << without(base, "platform") << "release.json platform is required.";
    QTest::newRow("blank channel") << with(base, "channel", " ") << "release.json channel is required.";
    QTest::newRow("negative build") << with(base, "buildNumber", -1)
                                    << "release.json buildNumber must be zero or greater when provided.";
    // A missing artifact has no message of its own: its kind is read as empty text, which is why
    // the message ends after the colon.
    QTest::newRow("no artifact") << without(base, "artifact") << "Unsupported release artifact kind: ";
    QTest::newRow("unknown kind") << with(base, "artifact.kind", "tar")
                                  << "Unsupported release artifact kind: tar";
    QTest::newRow("relative url") << with(base, "artifact.url", "files/a.zip")
                                  << "release.json artifact.url must be absolute.";
    // This address is absolute, yet the fragment alone gets it refused, with the same message as a
    // relative one.
    QTest::newRow("url with fragment") << with(base, "artifact.url", "https://a.example/a.zip#x")
                                       << "release.json artifact.url must be absolute.";
    // The digest is not lowered on reading; upper-case letters are an error.
    QTest::newRow("upper-case digest")
        << with(base, "artifact.sha256", QString::fromLatin1(zipDigest()).toUpper())
        << "release.json artifact.sha256 must be 64 lowercase hex characters.";
    // 63 characters, one fewer than a SHA-256 digest has in hex.
    QTest::newRow("short digest") << with(base, "artifact.sha256", QString::fromLatin1(zipDigest()).left(63))
                                  << "release.json artifact.sha256 must be 64 lowercase hex characters.";
    // A null length counts as missing. A length of 0 is accepted, as the edge values below show.
    QTest::newRow("no length") << with(base, "artifact.length", UpdateJsonValue())
                               << "release.json artifact.length is required.";
    QTest::newRow("minimumOS not object")
        << with(base, "minimumOS", list({"x"})) << "release.json minimumOS must be an object.";
    // Numbers are turned into text here, but null is not.
    QTest::newRow("minimumOS null value") << with(base, "minimumOS", jsonOf(R"({"linux":null})"))
                                          << "release.json minimumOS entries must use non-empty strings.";
    QTest::newRow("minimumOS blank value") << with(base, "minimumOS", jsonOf(R"({"linux":"  "})"))
                                           << "release.json minimumOS entries must use non-empty strings.";
    // Both names become "linux" after trimming; the reader refuses the document rather than pick
    // 5.10 or 6.1.
    QTest::newRow("minimumOS name twice once trimmed")
        << with(base, "minimumOS", jsonOf(R"({"linux":"5.10"," linux ":"6.1"})"))
        << "release.json minimumOS names a platform twice: linux";
    QTest::newRow("deltas not list") << with(base, "deltaArtifacts", jsonOf("{}"))
                                     << "release.json deltaArtifacts must be a list.";
    QTest::newRow("delta not object")
        << with(base, "deltaArtifacts", list({1})) << "release.json deltaArtifacts entries must be objects.";
    // One delta entry with all its members filled in; the %1 takes the digest of the zip.
    const QString delta =
        QString::fromLatin1(
            R"({"fromVersion":"1.0.0","kind":"bsdiff","url":"https://a.example/d","sha256":"%1","length":5})")
            .arg(QString::fromLatin1(zipDigest()));
    // Replaces one member of the entry and puts the result into the base descriptor as its only
    // delta.
    const auto deltaWith = [&](const QString &key, const UpdateJsonValue &value) {
        return with(base, "deltaArtifacts", list({with(jsonOf(delta.toUtf8()), key, value)}));
    };
    QTest::newRow("delta without from")
        << deltaWith("fromVersion", " ") << "release.json deltaArtifacts.fromVersion is required.";
    // "zip" is a valid kind for the full artifact but not for a delta.
    QTest::newRow("delta kind") << deltaWith("kind", "zip") << "Unsupported release delta artifact kind: zip";
    QTest::newRow("delta url") << deltaWith("url", "d")
                               << "release.json deltaArtifacts.url must be absolute.";
    QTest::newRow("delta upper-case digest")
        << deltaWith("sha256", QString::fromLatin1(zipDigest()).toUpper())
        << "release.json deltaArtifacts.sha256 must be 64 lowercase hex characters.";
    QTest::newRow("delta length") << deltaWith("length", UpdateJsonValue())
                                  << "release.json deltaArtifacts.length is required.";
    QTest::newRow("no strategy") << with(base, "install.strategy", " ")
                                 << "release.json install.strategy is required.";
    // Kind and strategy are checked against each other in both directions: here the strategy does
    // not fit the zip, and in "linux pkg" the kind lacks its strategy.
    QTest::newRow("zip with pkg strategy")
        << with(base, "install.strategy", "pkgInstaller")
        << "release.json pkgInstaller strategy is only supported for pkgInstaller artifacts.";
    QTest::newRow("zip with inno strategy on linux")
        << with(base, "install.strategy", "innoInstaller")
        << "release.json innoInstaller is only supported for windows installer artifacts.";
    QTest::newRow("linux dmg")
        << with(base, "artifact.kind", "dmg")
        << "release.json dmg artifacts are only supported for macos wholeBundleReplace.";
    QTest::newRow("linux pkg")
        << with(base, "artifact.kind", "pkgInstaller")
        << "release.json pkgInstaller artifacts require install.strategy pkgInstaller on macos.";
    // The platform and the strategy do not fit either, as in "linux pkg", but the missing build
    // number is reported first.
    QTest::newRow("pkg without build") << with(without(base, "buildNumber"), "artifact.kind", "pkgInstaller")
                                       << "release.json buildNumber is required for pkgInstaller artifacts.";
    QTest::newRow("linux inno")
        << with(base, "artifact.kind", "innoInstaller")
        << "release.json innoInstaller artifacts require install.strategy innoInstaller.";
    // Platform, kind and strategy all fit, which leaves the missing block as the one thing to
    // complain about.
    QTest::newRow("dmg without block") << with(with(with(base, "platform", "macos"), "artifact.kind", "dmg"),
                                               "install.strategy", UpdateJsonValue("wholeBundleReplace"))
                                       << "release.json install.macosDmg is required for dmg artifacts.";
    // The name ends in .app as it should, but the slash makes it a path rather than a simple name.
    QTest::newRow("dmg bundle name")
        << with(with(with(base, "platform", "macos"), "artifact.kind", "dmg"), "install.macosDmg",
                jsonOf(R"({"appBundleName":"a/B.app"})"))
        << "release.json install.macosDmg.appBundleName must be a simple .app name.";
    QTest::newRow("pkg without block")
        << with(macosPkg(UpdateJsonValue()), "install.macosPkg", UpdateJsonValue())
        << "release.json install.macosPkg is required for pkgInstaller.";
    QTest::newRow("pkg launch mode")
        << macosPkg(jsonOf(R"({"launchMode":"open","expectedPackageIds":["a"]})"))
        << "release.json install.macosPkg.launchMode must be privilegedInstallerTool.";
    // The launch mode has a default, so an empty block fails on its package ids alone; missing ids
    // count as an empty list.
    QTest::newRow("pkg without ids") << macosPkg(jsonOf("{}"))
                                     << "release.json install.macosPkg.expectedPackageIds must not be empty.";
    // A wrong type inside this list gives an UpdateFormatError with a message, not the TypeError
    // that the members in refusesWrongTypes() raise.
    QTest::newRow("pkg ids not list") << macosPkg(jsonOf(R"({"expectedPackageIds":"a"})"))
                                      << "release.json install.macosPkg.expectedPackageIds must be a list.";
    QTest::newRow("pkg ids not texts")
        << macosPkg(jsonOf(R"({"expectedPackageIds":[1]})"))
        << "release.json install.macosPkg.expectedPackageIds must contain only strings.";
    QTest::newRow("inno without block")
        << windowsInno(UpdateJsonValue()) << "release.json install.inno is required for innoInstaller.";
    QTest::newRow("inno without args")
        << windowsInno(jsonOf("{}")) << "release.json install.inno.silentArgs must not be empty.";
    // One argument is present, so the list is not empty; it has to be one of the two that Inno
    // Setup knows for a silent run.
    QTest::newRow("inno args not silent")
        << windowsInno(with(innoBlock(), "silentArgs", list({"/quiet"})))
        << "release.json install.inno.silentArgs must include /VERYSILENT or /SILENT.";
    // The text holds a single backslash. It counts as a directory separator whatever system the
    // reader runs on.
    QTest::newRow("inno log with directory")
        << windowsInno(with(innoBlock(), "logFileName", "logs\\a.log"))
        << "release.json install.inno.logFileName must be a simple file name.";
    QTest::newRow("inno elevation")
        << windowsInno(with(innoBlock(), "requiresElevation", "sometimes"))
        << "release.json install.inno.requiresElevation must be auto, always, or never.";
    // Thumbprints may be left out only while Authenticode is not required; writesItsJsonForm()
    // shows such a block written without them.
    QTest::newRow("authenticode without prints")
        << windowsInno(with(innoBlock(), "authenticode", jsonOf(R"({"required":true})")))
        << "release.json install.inno.authenticode.sha256Thumbprints is required when Authenticode is "
           "required.";
    // "required" is not set here, yet a thumbprint that is given still has to be well formed.
    QTest::newRow("authenticode bad print")
        << windowsInno(with(innoBlock(), "authenticode", jsonOf(R"({"sha256Thumbprints":["xyz"]})")))
        << "release.json Authenticode SHA-256 thumbprints must be 64 hex characters.";
    QTest::newRow("args not texts") << windowsInno(with(innoBlock(), "silentArgs", list({1})))
                                    << "release.json install.inno.silentArgs must contain only strings.";
    // A time without a zone would mean a different instant on each machine, so it is refused
    // instead of being read as local time.
    QTest::newRow("date without zone")
        << with(base, "generatedAt", "2030-01-02T03:04:05")
        << "release.json generatedAt must carry a time zone designator: 2030-01-02T03:04:05";
    QTest::newRow("date unparsable") << with(base, "generatedAt", "yesterday")
                                     << "Invalid date format for release.json generatedAt: yesterday";
}

// Reading happens inside the lambda so that expectFailure() can catch the exception and compare
// its type and message.
void TestReleaseDescriptor::refusesBrokenDescriptors()
{
    QFETCH(UpdateJsonValue, json);
    QFETCH(QString, message);
    expectFailure<UpdateFormatError>([&] { ReleaseDescriptor::fromJson(json); }, message);
}

// Values close to a refusal that must still be read; most have a refused neighbour in the table
// above.
void TestReleaseDescriptor::acceptsEdgeValues_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    const UpdateJsonValue base = descriptorJson();
    QTest::newRow("length zero") << with(base, "artifact.length", 0);
    // The values of an Inno block are checked only when the release is an Inno installer; "odd"
    // would be refused there.
    QTest::newRow("unvalidated inno block beside a zip")
        << with(base, "install.inno", jsonOf(R"({"requiresElevation":"odd"})"));
    QTest::newRow("windows installer") << windowsInno(innoBlock());
    // installerApp is accepted beside the privilegedInstallerTool that the refusal of "open"
    // names, and it is what toJson() writes when no mode is given.
    QTest::newRow("pkg in installerApp mode")
        << macosPkg(jsonOf(R"({"launchMode":"installerApp","expectedPackageIds":["a"]})"));
    QTest::newRow("default log name") << windowsInno(with(innoBlock(), "logFileName", UpdateJsonValue()));
    // An offset of +05:45 puts 08:49:05 at 03:04:05 UTC; the sum crosses neither a full hour nor a
    // day by accident, so the minutes of the offset count.
    QTest::newRow("date with offset") << with(base, "generatedAt", "2030-01-02T08:49:05+05:45");
    QTest::newRow("file url") << with(base, "artifact.url", "file:///srv/a.zip");
    QTest::newRow("unpacked length") << with(base, "artifact.unpackedLength", 52428800);
}

// The written form is compared with itself after another reading, not with the input, because
// defaults are added and the unpacked length is left out. Canonical bytes make the comparison
// independent of member order.
void TestReleaseDescriptor::acceptsEdgeValues()
{
    QFETCH(UpdateJsonValue, json);
    const ReleaseDescriptor descriptor = ReleaseDescriptor::fromJson(json);
    QCOMPARE(CanonicalJson::bytes(ReleaseDescriptor::fromJson(descriptor.toJson()).toJson()),
             CanonicalJson::bytes(descriptor.toJson()));
}

// These members must have the right JSON type, with no conversion between numbers, texts and
// booleans.
void TestReleaseDescriptor::refusesWrongTypes_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    const UpdateJsonValue base = descriptorJson();
    // The value is whole, but JSON written with a decimal point is a fraction to the reader. It
    // goes through jsonOf() so that the point is kept.
    QTest::newRow("schema as fraction") << with(base, "schemaVersion", jsonOf("3.0"));
    QTest::newRow("build as text") << with(base, "buildNumber", "20");
    // A list in place of the object is a TypeError, while a missing artifact is a format error
    // about its kind.
    QTest::newRow("artifact as list") << with(base, "artifact", list({}));
    QTest::newRow("length as fraction") << with(base, "artifact.length", jsonOf("12.0"));
    QTest::newRow("unpacked length as text") << with(base, "artifact.unpackedLength", "52428800");
    // The types inside a macosDmg block are checked even though the release is a Linux zip; 1 does
    // not pass for true.
    QTest::newRow("bool as number") << with(base, "install.macosDmg",
                                            jsonOf(R"({"verifyPrimarySignature":1})"));
    QTest::newRow("signature as text") << with(base, "signature", "abc");
}

// Only the exception's type is compared here, not its message.
void TestReleaseDescriptor::refusesWrongTypes()
{
    QFETCH(UpdateJsonValue, json);
    QVERIFY_THROWS_EXCEPTION(TypeError, ReleaseDescriptor::fromJson(json));
}

// A hint for the room a download needs: read, but neither signed nor
// written back, so descriptors signed before it verify the same.
void TestReleaseDescriptor::readsTheUnpackedLengthOutsideTheSignature()
{
    const ReleaseDescriptor plain = ReleaseDescriptor::fromJson(descriptorJson());
    const ReleaseDescriptor hinted =
        ReleaseDescriptor::fromJson(with(descriptorJson(), "artifact.unpackedLength", 52428800));
    // -1 means that no length was given, which keeps it apart from a real length of 0.
    QCOMPARE(plain.artifact.unpackedLength, qint64(-1));
    QCOMPARE(hinted.artifact.unpackedLength, qint64(52428800));
    QCOMPARE(hinted.canonicalSignatureBytes(), plain.canonicalSignatureBytes());
    QCOMPARE(CanonicalJson::bytes(hinted.toJson()), CanonicalJson::bytes(plain.toJson()));
}

// An empty error means the address is accepted. Otherwise the text before the first colon picks
// the exception type and the rest is the exact message.
void TestReleaseDescriptor::checksArtifactAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");
    QTest::newRow("https") << "https://cdn.example/a.zip" << QString();
    QTest::newRow("http") << "http://127.0.0.1:8080/a.zip" << QString();
    // A file address needs no host, while the https row after it is refused for lacking one.
    QTest::newRow("file without host") << "file:///tmp/a.zip" << QString();
    QTest::newRow("https without host") << "https:///a.zip"
                                        << "format:Artifact URL must be exact and absolute: https:///a.zip";
    // A scheme that is well formed but not supported has its own exception type, so callers can
    // tell it from a malformed address.
    QTest::newRow("ftp") << "ftp://cdn.example/a.zip"
                         << "unsupported:Unsupported update URL scheme: ftp";
}

void TestReleaseDescriptor::checksArtifactAddresses()
{
    QFETCH(QString, url);
    QFETCH(QString, error);
    const QUrl parsed(url);
    if (error.isEmpty()) {
        // Nothing is compared: the row passes if the call returns, and an exception fails it.
        verifyArtifactUrl(parsed);
    } else if (error.startsWith(QLatin1String("format:"))) {
        // Drops the 7 characters of "format:"; the branch below drops the 12 of "unsupported:".
        expectFailure<UpdateFormatError>([&] { verifyArtifactUrl(parsed); }, error.mid(7));
    } else {
        expectFailure<UpdateUnsupportedError>([&] { verifyArtifactUrl(parsed); }, error.mid(12));
    }
}

QTEST_GUILESS_MAIN(TestReleaseDescriptor)
#include "tst_release_descriptor.moc"
