/*
 * Reads a release description from JSON, checks its rules, and writes it back in the form that a
 * signature covers. fromJson fills the fields and calls validate last, which goes from the
 * identity fields to the artifacts and then to the install section, and reports the first broken
 * rule. For signing, toJson is the base: its result gets a signature member without the real
 * value, is sorted and is encoded to UTF-8 bytes. A change to what toJson writes therefore also
 * changes the signed bytes.
 */
#include "updater/core/release/release_descriptor.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_object_reader.h"
#include "updater/core/release/release_text_forms.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool isLowerHexDigest(const QString &text)
{
    // Uppercase digits are refused, so one digest has one spelling. \z is used because $ would
    // also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\z"));
    return pattern.match(text).hasMatch();
}

// Asks for a scheme and no fragment, nothing more; which schemes may be fetched is decided by
// verifyArtifactUrl.
bool isAbsolute(const QUrl &url)
{
    return !url.scheme().isEmpty() && !url.hasFragment();
}

// Turns the object into trimmed name and text pairs in document order. Null means no entries,
// while any other type than an object fails.
std::vector<std::pair<QString, QString>> readMinimumOS(const UpdateJsonValue &value)
{
    std::vector<std::pair<QString, QString>> entries;
    if (value.isNull())
        return entries;
    if (!value.isObject())
        failFormat(QStringLiteral("release.json minimumOS must be an object."));
    // Names are compared trimmed: two that only differ in blanks would name one
    // platform twice, and the signed form could keep only one of them.
    QSet<QString> names;
    for (size_t i = 0; i < value.keys().size(); ++i) {
        const UpdateJsonValue &entry = value.values()[i];
        const QString key = value.keys()[i].trimmed();
        // textForm lets a number stand where a text is expected: 10.15 written without quotes
        // becomes "10.15". A null would turn into the word "null", so it is mapped to an empty
        // text, which the next check refuses.
        const QString text = entry.isNull() ? QString() : entry.textForm().trimmed();
        if (key.isEmpty() || text.isEmpty())
            failFormat(QStringLiteral("release.json minimumOS entries must use non-empty strings."));
        if (names.contains(key))
            failFormat(QStringLiteral("release.json minimumOS names a platform twice: ") + key);
        names.insert(key);
        entries.emplace_back(key, text);
    }
    return entries;
}

// Null gives an empty list, so deltas are optional. The entries are only read here; their contents
// are checked in validateArtifacts.
std::vector<ReleaseArtifact> readDeltas(const UpdateJsonValue &value)
{
    std::vector<ReleaseArtifact> deltas;
    if (value.isNull())
        return deltas;
    if (!value.isArray())
        failFormat(QStringLiteral("release.json deltaArtifacts must be a list."));
    for (const UpdateJsonValue &element : value.values()) {
        if (!element.isObject())
            failFormat(QStringLiteral("release.json deltaArtifacts entries must be objects."));
        // The path is the same for each entry, so messages built from it do not tell which entry
        // is wrong.
        deltas.push_back(ReleaseArtifact::fromJson(element, QStringLiteral("deltaArtifacts[]"), true));
    }
    return deltas;
}

void validateInno(const ReleaseInstall::Inno &inno)
{
    if (inno.silentArgs.isEmpty())
        failFormat(QStringLiteral("release.json install.inno.silentArgs must not be empty."));
    // Either of the two switches is enough.
    if (!inno.silentArgs.contains(QStringLiteral("/VERYSILENT")) &&
        !inno.silentArgs.contains(QStringLiteral("/SILENT")))
        failFormat(
            QStringLiteral("release.json install.inno.silentArgs must include /VERYSILENT or /SILENT."));
    // Both kinds of slash are refused, so the name cannot lead into another folder.
    if (inno.logFileName.trimmed().isEmpty() || inno.logFileName.contains(QLatin1Char('/')) ||
        inno.logFileName.contains(QLatin1Char('\\')))
        failFormat(QStringLiteral("release.json install.inno.logFileName must be a simple file name."));
    static const QStringList elevations{QStringLiteral("auto"), QStringLiteral("always"),
                                        QStringLiteral("never")};
    if (!elevations.contains(inno.requiresElevation))
        failFormat(
            QStringLiteral("release.json install.inno.requiresElevation must be auto, always, or never."));
    if (inno.authenticode.required && inno.authenticode.sha256Thumbprints.isEmpty())
        failFormat(QStringLiteral("release.json install.inno.authenticode.sha256Thumbprints is required when "
                                  "Authenticode is required."));
    static const QRegularExpression thumbprint(QStringLiteral("^[0-9A-Fa-f]{64}\\z"));
    // Thumbprints that are given are checked even when Authenticode is not required. Unlike the
    // artifact digest, they may use uppercase hex digits.
    for (const QString &print : inno.authenticode.sha256Thumbprints) {
        if (!thumbprint.match(print).hasMatch())
            failFormat(
                QStringLiteral("release.json Authenticode SHA-256 thumbprints must be 64 hex characters."));
    }
}

void validatePkg(const ReleaseInstall::MacOSPkg &pkg)
{
    if (pkg.normalizedLaunchMode() != QLatin1String("privilegedInstallerTool"))
        failFormat(
            QStringLiteral("release.json install.macosPkg.launchMode must be privilegedInstallerTool."));
    if (pkg.expectedPackageIds.isEmpty())
        failFormat(QStringLiteral("release.json install.macosPkg.expectedPackageIds must not be empty."));
}

// The ending is compared with case: "Tool.app" passes, "Tool.APP" and "sub/Tool.app" fail.
void validateDmg(const ReleaseInstall::MacOSDmg &dmg)
{
    if (!dmg.appBundleName.endsWith(QLatin1String(".app")) || dmg.appBundleName.contains(QLatin1Char('/')))
        failFormat(QStringLiteral("release.json install.macosDmg.appBundleName must be a simple .app name."));
}

} // namespace

ReleaseDescriptor ReleaseDescriptor::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("release.json"));
    ReleaseDescriptor descriptor;
    // A missing schema version becomes 0, which validate refuses.
    descriptor.schemaVersion = reader.integer(QStringLiteral("schemaVersion"), 0);
    // The identity texts are trimmed on reading, so a text of blanks ends up empty and the plain
    // isEmpty checks in validate catch it. appName keeps its blanks, which is why validate trims
    // it for the check.
    descriptor.packageId = reader.text(QStringLiteral("packageId")).trimmed();
    descriptor.appName = reader.text(QStringLiteral("appName"));
    descriptor.version = reader.text(QStringLiteral("version")).trimmed();
    descriptor.buildNumber = reader.optionalInteger(QStringLiteral("buildNumber"));
    descriptor.platform = reader.text(QStringLiteral("platform")).trimmed();
    descriptor.channel = reader.text(QStringLiteral("channel"), QStringLiteral("stable")).trimmed();
    const UpdateJsonValue artifact = reader.value(QStringLiteral("artifact"));
    // A null artifact is read as an empty object, so its fields are handled one by one as missing;
    // install below is treated the same way.
    descriptor.artifact = ReleaseArtifact::fromJson(artifact.isNull() ? UpdateJsonValue::object() : artifact,
                                                    QStringLiteral("artifact"), false);
    const UpdateJsonValue install = reader.value(QStringLiteral("install"));
    descriptor.install = ReleaseInstall::fromJson(install.isNull() ? UpdateJsonValue::object() : install);
    descriptor.minimumOS = readMinimumOS(reader.value(QStringLiteral("minimumOS")));
    descriptor.deltaArtifacts = readDeltas(reader.value(QStringLiteral("deltaArtifacts")));
    // Optional, and validate does not look at it: a descriptor without a signature can be read, so
    // a caller that needs one must test for it.
    if (reader.has(QStringLiteral("signature")))
        descriptor.signature = ReleaseSignature::fromJson(reader.value(QStringLiteral("signature")));
    descriptor.minimumUpdaterVersion = reader.text(QStringLiteral("minimumUpdaterVersion"));
    // Without this key the field keeps its default, the epoch, and toJson writes that date out.
    if (reader.has(QStringLiteral("generatedAt")))
        descriptor.generatedAt = ReleaseTextForms::parseInstant(reader.text(QStringLiteral("generatedAt")),
                                                                QStringLiteral("release.json generatedAt"));
    // Must come last, because the rules compare fields with each other, such as the artifact kind
    // with the build number and the platform.
    descriptor.validate();
    return descriptor;
}

void ReleaseDescriptor::validate() const
{
    // Tested before the rest, so a document of another schema is reported as such and not by some
    // field it lacks.
    if (schemaVersion != 3)
        failFormat(QStringLiteral("Unsupported release descriptor schema version: %1").arg(schemaVersion));
    if (packageId.isEmpty())
        failFormat(QStringLiteral("release.json packageId is required."));
    if (appName.trimmed().isEmpty())
        failFormat(QStringLiteral("release.json appName is required."));
    if (version.isEmpty())
        failFormat(QStringLiteral("release.json version is required."));
    if (platform.isEmpty())
        failFormat(QStringLiteral("release.json platform is required."));
    if (channel.isEmpty())
        failFormat(QStringLiteral("release.json channel is required."));
    // Zero is a valid build number, and so is none, except for the pkgInstaller kind below.
    if (buildNumber && *buildNumber < 0)
        failFormat(QStringLiteral("release.json buildNumber must be zero or greater when provided."));
    if (artifact.kind == QLatin1String("pkgInstaller") && !buildNumber)
        failFormat(QStringLiteral("release.json buildNumber is required for pkgInstaller artifacts."));
    // Runs before validateInstall, which can then count on a known artifact kind.
    validateArtifacts();
    validateInstall();
}

void ReleaseDescriptor::validateArtifacts() const
{
    static const QStringList kinds{QStringLiteral("zip"), QStringLiteral("dmg"),
                                   QStringLiteral("pkgInstaller"), QStringLiteral("innoInstaller")};
    if (!kinds.contains(artifact.kind))
        failFormat(QStringLiteral("Unsupported release artifact kind: ") + artifact.kind);
    if (!isAbsolute(artifact.url))
        failFormat(QStringLiteral("release.json artifact.url must be absolute."));
    if (!isLowerHexDigest(artifact.sha256))
        failFormat(QStringLiteral("release.json artifact.sha256 must be 64 lowercase hex characters."));
    // Catches the -1 that stands for a missing length; a length of 0 passes.
    if (artifact.length < 0)
        failFormat(QStringLiteral("release.json artifact.length is required."));
    // Deltas follow the same URL, digest and length rules as the main artifact, but have one
    // permitted kind and must name the version they start from.
    for (const ReleaseArtifact &delta : deltaArtifacts) {
        if (delta.fromVersion.trimmed().isEmpty())
            failFormat(QStringLiteral("release.json deltaArtifacts.fromVersion is required."));
        if (delta.kind != QLatin1String("bsdiff"))
            failFormat(QStringLiteral("Unsupported release delta artifact kind: ") + delta.kind);
        if (!isAbsolute(delta.url))
            failFormat(QStringLiteral("release.json deltaArtifacts.url must be absolute."));
        if (!isLowerHexDigest(delta.sha256))
            failFormat(
                QStringLiteral("release.json deltaArtifacts.sha256 must be 64 lowercase hex characters."));
        if (delta.length < 0)
            failFormat(QStringLiteral("release.json deltaArtifacts.length is required."));
    }
}

// Kind and strategy are tied together from both sides. A dmg, pkgInstaller or innoInstaller kind
// demands its strategy, and the two installer strategies demand their kind. So a zip with strategy
// pkgInstaller skips the blocks for its kind and is stopped by the later strategy check. With a
// zip, any other strategy that is not empty passes.
void ReleaseDescriptor::validateInstall() const
{
    const QString &kind = artifact.kind;
    const QString &strategy = install.strategy;
    if (strategy.isEmpty())
        failFormat(QStringLiteral("release.json install.strategy is required."));
    // Checks just the strategy; the platform and the inno section are tested in the last block,
    // which this kind then always reaches.
    if (kind == QLatin1String("innoInstaller") && strategy != QLatin1String("innoInstaller"))
        failFormat(
            QStringLiteral("release.json innoInstaller artifacts require install.strategy innoInstaller."));
    if (kind == QLatin1String("dmg")) {
        if (platform != QLatin1String("macos") || strategy != QLatin1String("wholeBundleReplace"))
            failFormat(QStringLiteral(
                "release.json dmg artifacts are only supported for macos wholeBundleReplace."));
        // The section is optional when read, so its presence has to be settled before the
        // dereference below. The pkg and inno blocks keep the same order.
        if (!install.macosDmg)
            failFormat(QStringLiteral("release.json install.macosDmg is required for dmg artifacts."));
        validateDmg(*install.macosDmg);
    }
    if (kind == QLatin1String("pkgInstaller")) {
        if (platform != QLatin1String("macos") || strategy != QLatin1String("pkgInstaller"))
            failFormat(QStringLiteral(
                "release.json pkgInstaller artifacts require install.strategy pkgInstaller on macos."));
        if (!install.macosPkg)
            failFormat(QStringLiteral("release.json install.macosPkg is required for pkgInstaller."));
        validatePkg(*install.macosPkg);
    }
    if (strategy == QLatin1String("pkgInstaller") && kind != QLatin1String("pkgInstaller"))
        failFormat(QStringLiteral(
            "release.json pkgInstaller strategy is only supported for pkgInstaller artifacts."));
    if (strategy == QLatin1String("innoInstaller")) {
        if (platform != QLatin1String("windows") || kind != QLatin1String("innoInstaller"))
            failFormat(QStringLiteral(
                "release.json innoInstaller is only supported for windows installer artifacts."));
        if (!install.inno)
            failFormat(QStringLiteral("release.json install.inno is required for innoInstaller."));
        validateInno(*install.inno);
    }
}

// Optional parts that are absent are left out and not written as null. This matters beyond looks,
// since a member that appears or disappears changes the text that is signed.
UpdateJsonValue ReleaseDescriptor::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("schemaVersion"), schemaVersion);
    json.insert(QStringLiteral("packageId"), packageId);
    json.insert(QStringLiteral("appName"), appName);
    json.insert(QStringLiteral("version"), version);
    if (buildNumber)
        json.insert(QStringLiteral("buildNumber"), *buildNumber);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("channel"), channel);
    json.insert(QStringLiteral("artifact"), artifact.toJson(false));
    json.insert(QStringLiteral("install"), install.toJson());
    if (signature)
        json.insert(QStringLiteral("signature"), signature->toJson());
    json.insert(QStringLiteral("minimumUpdaterVersion"), minimumUpdaterVersion);
    // An empty object in the document and no object at all give the same output: no member.
    if (!minimumOS.empty()) {
        UpdateJsonValue entries = UpdateJsonValue::object();
        // The plain append relies on unique names, which readMinimumOS ensures for a descriptor
        // read from JSON.
        for (const auto &[key, value] : minimumOS)
            entries.appendMember(key, value);
        json.insert(QStringLiteral("minimumOS"), entries);
    }
    // An empty list is dropped as well, so reading and writing "deltaArtifacts": [] loses the
    // member.
    if (!deltaArtifacts.empty()) {
        UpdateJsonValue deltas = UpdateJsonValue::array();
        for (const ReleaseArtifact &delta : deltaArtifacts)
            deltas.append(delta.toJson(true));
        json.insert(QStringLiteral("deltaArtifacts"), deltas);
    }
    json.insert(QStringLiteral("generatedAt"), ReleaseTextForms::instantText(generatedAt));
    return json;
}

UpdateJsonValue ReleaseDescriptor::toCanonicalSignatureJson() const
{
    UpdateJsonValue json = toJson();
    // A signature cannot cover its own value, so the member written by toJson is replaced by a
    // copy made with an empty text. Without any signature the member stays absent.
    if (signature)
        json.insert(QStringLiteral("signature"), signature->copyWith(QString()).toJson());
    return CanonicalJson::sortJsonValue(json);
}

// Signing and checking must both work on exactly these bytes; encoding the result of toJson
// directly would include the signature's value.
QByteArray ReleaseDescriptor::canonicalSignatureBytes() const
{
    return CanonicalJson::encode(toCanonicalSignatureJson()).toUtf8();
}

std::optional<QString> ReleaseDescriptor::minimumOSForPlatform() const
{
    for (const auto &[key, value] : minimumOS) {
        // The comparison is exact, so a key "Linux" is not found.
        if (key == QLatin1String("linux"))
            return value;
    }
    return std::nullopt;
}

void verifyArtifactUrl(const QUrl &url)
{
    // QUrl gives the scheme in lower case, so plain comparisons are enough here.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") &&
        scheme != QLatin1String("file"))
        throw UpdateUnsupportedError(QStringLiteral("Unsupported update URL scheme: ") + scheme);
    // A file URL names a local path and needs no host; the web schemes do.
    if (scheme != QLatin1String("file") && url.host().isEmpty())
        throw UpdateFormatError(QStringLiteral("Artifact URL must be exact and absolute: ") +
                                ReleaseTextForms::urlText(url));
}
