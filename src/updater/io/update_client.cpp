/*
 * Finds an update and prepares it on disk in two phases. The check downloads and verifies the
 * index, picks an item, then downloads and verifies that item's descriptor. Staging claims the
 * check's result, downloads the archive, verifies and unpacks it, seals the stage and records it
 * in VerifiedStageRegistry. The owner token and the check counter link the phases, so a result
 * works only with the client that made it and only until the next check starts. Parsing, hashing
 * and sealing run in the background.
 */
#include "updater/io/update_client.h"

#include "core/durable_file.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/io/background_work.h"
#include "updater/io/composite_update_transport.h"
#include "updater/io/free_space.h"
#include "updater/io/staging_directories.h"
#include "updater/io/stale_staging_cleanup.h"
#include "updater/io/verified_stage_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace {

// The trimmed id is stored and later compared exactly with the descriptor's, which is not trimmed.
QString normalizeExpectedPackageId(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw UpdateArgumentError(QStringLiteral("expectedPackageId"),
                                  QStringLiteral("must not be blank: '%1'").arg(text));
    return trimmed;
}

// Loads the whole file into memory. Both callers download it under metadataByteLimit, 4 MiB,
// beforehand.
UpdateJsonValue readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    return UpdateJsonReader::parse(file.readAll());
}

// A missing number gets its own text, so missing matches missing but not 0: "null" differs from
// "0".
QString buildNumberText(const std::optional<qint64> &number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

void checkField(const QString &field, const QString &expected, const QString &actual)
{
    if (expected != actual)
        throw UpdateFormatError(
            QStringLiteral("release.json %1 does not match app-archive.json: expected %2, got %3.")
                .arg(field, expected, actual));
}

// Never overwrites. If the unpacked archive already holds a file at this path, staging fails
// instead of replacing it.
void writeManifest(const QString &path, const QByteArray &bytes)
{
    const DurableFile::Outcome outcome = DurableFile::write(path, bytes, O_CREAT | O_EXCL);
    if (outcome == DurableFile::Outcome::notOpened)
        throw UpdateFileSystemError(QStringLiteral("Cannot create release manifest."), path);
    if (outcome != DurableFile::Outcome::written)
        throw UpdateFileSystemError(QStringLiteral("Cannot write release manifest."), path);
}

} // namespace

// The token's value is never used: results are matched by its address. Results hold a reference to
// it, so the address cannot be reused by another client while one of them exists.
UpdateClient::UpdateClient(QUrl indexUrl, DesktopVersionInfo currentVersion, const QString &expectedPackageId,
                           const ReleasePublicKeys::Entries &releasePublicKeys,
                           std::unique_ptr<BoundedUpdateTransport> transport, QString temporaryDirectory)
    : m_ownerToken(std::make_shared<const int>(0))
    , m_indexUrl(std::move(indexUrl))
    , m_currentVersion(std::move(currentVersion))
    , m_updaterVersion(DesktopVersionInfo::fromParts(updaterVersionText()))
    , m_expectedPackageId(normalizeExpectedPackageId(expectedPackageId))
    , m_temporaryDirectory(temporaryDirectory.isEmpty() ? QDir::tempPath() : std::move(temporaryDirectory))
    , m_indexVerifier(ReleasePublicKeys::normalize(releasePublicKeys))
    , m_artifactVerifier(ArtifactVerificationPolicy::requireEd25519Signature(releasePublicKeys))
    , m_transport(transport ? std::move(transport) : std::make_unique<CompositeUpdateTransport>())
{
}

UpdateClient::~UpdateClient() = default;

// Keeps the containing folder, since the copy goes beside the application: "/opt/app" gives
// "/opt". An empty argument clears it.
void UpdateClient::installBeside(const QString &applicationDirectory)
{
    m_applicationParent = applicationDirectory.isEmpty() ? QString() : QFileInfo(applicationDirectory).path();
}

// A blank minimum admits any updater, and an equal version is enough.
bool UpdateClient::supportsRequiredUpdaterVersion(const ReleaseDescriptor &descriptor) const
{
    const QString minimum = descriptor.minimumUpdaterVersion.trimmed();
    return minimum.isEmpty() ||
           compareDesktopVersions(m_updaterVersion, DesktopVersionInfo::fromParts(minimum)) >= 0;
}

QCoro::Task<std::shared_ptr<UpdateCheckResult>> UpdateClient::checkForUpdate()
{
    // Counted before anything can fail, so starting a check makes earlier results stale even if
    // this check finds nothing or throws.
    const qint64 checkId = ++m_checkCounter;
    // Removed with its files on every way out of the check.
    QTemporaryDir directory(m_temporaryDirectory + QStringLiteral("/desktop_updater_index_XXXXXX"));
    if (!directory.isValid())
        throw UpdateFileSystemError(QStringLiteral("Cannot create temporary directory: ") +
                                        directory.errorString(),
                                    m_temporaryDirectory);
    const QString path = directory.path();
    // Awaits here instead of handing back the inner task, because the temporary directory lives in
    // this frame and must outlast the check.
    co_return co_await check(checkId, path);
}

// Returns null when there is nothing to install and throws when the feed is wrong. The id is
// passed by value because m_checkCounter may move on while this coroutine is suspended.
QCoro::Task<std::shared_ptr<UpdateCheckResult>> UpdateClient::check(qint64 checkId, QString directory)
{
    const DownloadProgress noProgress;
    const qint64 limit = metadataByteLimit;
    const QString indexPath = directory + QStringLiteral("/app-archive.json");
    co_await m_transport->downloadBounded(m_indexUrl, indexPath, limit, noProgress);
    std::function<ReleaseIndex()> readIndex = [indexPath] {
        return ReleaseIndex::fromJson(readJsonFile(indexPath));
    };
    const ReleaseIndex index = co_await runInBackgroundFor<ReleaseIndex>(std::move(readIndex));
    const bool signedIndex = co_await m_indexVerifier.verify(index);
    if (!signedIndex)
        throw UpdateFormatError(QStringLiteral("app-archive.json signature verification failed."));
    // "signature" leaves the date out (older updaters verify it), so a date
    // counts only under its own signature: a replayed index cannot be dated anew.
    if (index.generatedAt && !co_await m_indexVerifier.verifyDated(index))
        throw UpdateFormatError(
            QStringLiteral("app-archive.json generatedAt is not signed: its datedSignature is missing or "
                           "does not verify."));
    // Comes after the signature checks, so a date is considered here only once its own signature
    // has been verified.
    m_newestIndex.accept(index);
    const std::optional<ReleaseIndexItem> item = selectReleaseIndexItem(m_currentVersion, index);
    if (!item)
        co_return std::shared_ptr<UpdateCheckResult>();

    const QString descriptorPath = directory + QStringLiteral("/release.json");
    const QUrl releaseUrl = item->release;
    co_await m_transport->downloadBounded(releaseUrl, descriptorPath, limit, noProgress);
    std::function<ReleaseDescriptor()> readDescriptor = [descriptorPath] {
        return ReleaseDescriptor::fromJson(readJsonFile(descriptorPath));
    };
    const ReleaseDescriptor descriptor =
        co_await runInBackgroundFor<ReleaseDescriptor>(std::move(readDescriptor));
    co_await m_artifactVerifier.verifyDescriptor(descriptor);
    // A release for another platform or channel counts as no update, whereas a foreign package id
    // below is an error.
    if (descriptor.platform != QLatin1String("linux") || descriptor.channel != QLatin1String("stable"))
        co_return std::shared_ptr<UpdateCheckResult>();
    if (descriptor.packageId != m_expectedPackageId)
        throw UpdateFormatError(
            QStringLiteral(
                "release.json packageId does not match expected package identity: expected %1, got %2.")
                .arg(m_expectedPackageId, descriptor.packageId));
    // Index and descriptor are verified separately, so a correctly signed descriptor of a
    // different release would pass until here. If the item says 2.1.0 and the descriptor 2.0.0,
    // the check fails.
    verifyDescriptorMatchesIndexItem(descriptor, *item);
    // The unpacked length is not signed: a wrong one only asks for more room.
    if (descriptor.artifact.length > releaseByteLimit)
        throw UpdateFormatError(QStringLiteral("release.json gives an archive of %1 bytes, more than any "
                                               "release takes (%2 bytes).")
                                    .arg(descriptor.artifact.length)
                                    .arg(releaseByteLimit));
    if (!supportsRequiredUpdaterVersion(descriptor))
        co_return std::shared_ptr<UpdateCheckResult>();
    auto result = std::make_shared<UpdateCheckResult>();
    result->owner = m_ownerToken;
    result->checkId = checkId;
    result->index = index;
    result->item = *item;
    result->descriptor = descriptor;
    co_return result;
}

void UpdateClient::verifyDescriptorMatchesIndexItem(const ReleaseDescriptor &descriptor,
                                                    const ReleaseIndexItem &item) const
{
    checkField(QStringLiteral("version"), item.version, descriptor.version);
    checkField(QStringLiteral("buildNumber"), buildNumberText(item.buildNumber),
               buildNumberText(descriptor.buildNumber));
    checkField(QStringLiteral("platform"), item.platform, descriptor.platform);
    checkField(QStringLiteral("channel"), item.channel, descriptor.channel);
}

// Spends the result before any work starts, and nothing gives it back: after a failed download a
// new check is needed. There is no suspension between the test and the assignment, so two staging
// calls on one thread cannot both pass.
void UpdateClient::claim(UpdateCheckResult &result) const
{
    if (result.owner != m_ownerToken) {
        // Marks even a foreign result as used, so the client that made it will refuse it too.
        result.claimed = true;
        throw UpdateStateError(
            QStringLiteral("Update check result was created by a different UpdateClient."));
    }
    // After a second check the counter is 2, and a result with checkId 1 is turned away.
    if (result.checkId != m_checkCounter) {
        result.claimed = true;
        throw UpdateStateError(QStringLiteral("Update check result is stale."));
    }
    if (result.claimed)
        throw UpdateStateError(QStringLiteral("Update check result has already been used."));
    result.claimed = true;
}

// The result must not be null, although checkForUpdate returns null when there is no update.
QCoro::Task<UpdateStageResult> UpdateClient::downloadVerifyAndStage(std::shared_ptr<UpdateCheckResult> result,
                                                                    DownloadProgress onProgress)
{
    claim(*result);
    const ReleaseDescriptor descriptor = result->descriptor;
    // The result object is shared with the caller and may have changed since the check, so
    // signature, identity and required version are tested again.
    co_await m_artifactVerifier.verifyDescriptor(descriptor);
    if (descriptor.packageId != m_expectedPackageId)
        throw UpdateStateError(
            QStringLiteral("Checked release package identity no longer matches this client."));
    if (!supportsRequiredUpdaterVersion(descriptor))
        throw UpdateUnsupportedError(QStringLiteral("release.json requires desktop_updater %1 or newer.")
                                         .arg(descriptor.minimumUpdaterVersion.trimmed()));
    const QString parent = m_temporaryDirectory;
    std::function<void()> cleanup = [parent] { StaleStagingCleanup::run(parent); };
    // Runs before the space check so that room freed from old stages is counted.
    co_await runInBackground(std::move(cleanup));
    // The archive and its unpacked stage, and the helper's copy of that
    // beside the application, before a byte is downloaded: the unpacked size
    // the publisher gives (at least the archive's) is checked again from the
    // archive itself once it is here.
    const qint64 length = descriptor.artifact.length;
    // For a 300 MB archive that unpacks to 700 MB, the staging folder needs 1000 MB and the
    // application's parent 700 MB. If the descriptor gives 0 as unpacked size, 300 MB is used,
    // which makes 600 MB and 300 MB.
    const qint64 unpacked = std::max(length, descriptor.artifact.unpackedLength);
    FreeSpace::require({{parent, length + unpacked}, {m_applicationParent, unpacked}});
    const QString stagingDirectory = StagingDirectories::createOwnedStagingDirectory(parent);
    auto out = std::make_shared<UpdateStageResult>();
    try {
        co_await stage(result, stagingDirectory, onProgress, out);
    } catch (...) {
        // Removes the folder directly, since deleteOwnedStagingDirectory refuses a stage without a
        // marker and the stale cleanup would skip it for good. The outcome is ignored so that the
        // original error reaches the caller.
        QDir(stagingDirectory).removeRecursively();
        throw;
    }
    co_return *out;
}

// The order matters: the archive is verified before it is opened as a zip, and the seal follows
// the last file written. `out` is filled only at the end, so a failure leaves it untouched.
QCoro::Task<> UpdateClient::stage(std::shared_ptr<UpdateCheckResult> result, QString stagingDirectory,
                                  DownloadProgress onProgress, std::shared_ptr<UpdateStageResult> out)
{
    const ReleaseDescriptor descriptor = result->descriptor;
    // Recovers the nonce from the directory name, the same value that sealing checks against that
    // name.
    const QString nonce = QFileInfo(stagingDirectory).fileName().mid(StagingDirectories::prefix().size());
    // The archive is saved inside the stage, so removing the stage after a failure removes it as
    // well.
    const QString artifactPath = stagingDirectory + QStringLiteral("/.desktop_updater_artifact.zip");
    const QUrl artifactUrl = descriptor.artifact.url;
    const qint64 cap = descriptor.artifact.length;
    co_await m_transport->downloadBounded(artifactUrl, artifactPath, cap, onProgress);

    const ReleaseArtifact artifact = descriptor.artifact;
    std::function<void()> verifyFile = [artifact, artifactPath] {
        ArtifactVerifier::verifyArtifactFile(artifact, artifactPath);
    };
    co_await runInBackground(std::move(verifyFile));
    // The background task refers to this member, so the client must stay alive until the task has
    // ended.
    const SafeZipExtractor &extractor = m_zipExtractor;
    std::function<qint64()> unpackedSize = [&extractor, artifactPath] {
        const std::vector<ZipEntryRecord> records = extractor.preflight(artifactPath);
        return std::accumulate(
            records.begin(), records.end(), qint64(0),
            [](qint64 sum, const ZipEntryRecord &record) { return sum + record.uncompressedSize; });
    };
    const qint64 unpacked = co_await runInBackgroundFor<qint64>(std::move(unpackedSize));
    // Repeats the space check with the sizes listed in the verified archive. The archive is
    // already on disk, so its own length is no longer added.
    FreeSpace::require({{QFileInfo(stagingDirectory).path(), unpacked}, {m_applicationParent, unpacked}});
    const QString platform = descriptor.platform;
    co_await m_zipExtractor.extract(artifactPath, stagingDirectory, platform);

    const UpdateJsonValue descriptorJson = descriptor.toJson();
    // Written before sealing so that the inventory covers the manifest too.
    writeManifest(stagingDirectory + QStringLiteral("/.desktop_updater_release_manifest.json"),
                  CanonicalJson::bytes(descriptorJson));
    // Taken from the same JSON value as the manifest, which ties the marker to that descriptor.
    const QString descriptorSha256 = CanonicalJson::sha256(descriptorJson);
    const QString packageId = descriptor.packageId;
    std::function<StagedUpdateProvenanceState()> seal = [artifact, descriptorSha256, nonce, packageId,
                                                         stagingDirectory] {
        return StagingDirectories::writeStagedUpdateProvenance(artifact.sha256, descriptorSha256, nonce,
                                                               packageId, stagingDirectory);
    };
    const StagedUpdateProvenanceState state =
        co_await runInBackgroundFor<StagedUpdateProvenanceState>(std::move(seal));

    // The registry key is the resolved path, so reaching the stage through a linked parent folder
    // leads to the same key.
    const QString canonicalRoot =
        StagingDirectories::canonicalRealDirectory(stagingDirectory, QStringLiteral("stage root"));
    VerifiedStageRegistry::instance().retain(canonicalRoot,
                                             {canonicalRoot, state, result->owner, result->checkId});
    out->owner = result->owner;
    out->checkId = result->checkId;
    out->descriptor = descriptor;
    out->stagingPath = stagingDirectory;
    // This is the digest that verifyStagedUpdateProvenance expects when the stage is checked
    // again.
    out->stageProvenanceSha256 = state.markerSha256;
    out->provenance = state.provenance;
}
