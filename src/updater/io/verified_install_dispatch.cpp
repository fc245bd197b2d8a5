/*
 * Turns a finished stage into the argument map for the native installer. The request builder first
 * claims the stage, which spends the caller's result and looks up the retained copy, then compares
 * marker, descriptor and retained provenance field by field. A mismatch throws UpdateStateError,
 * so a map is returned only when these sources agree. The map's transaction id is taken from the
 * marker, not created on the way.
 */
#include "updater/io/verified_install_dispatch.h"

#include "updater/core/errors/update_state_error.h"
#include "updater/io/staging_directories.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace VerifiedInstallDispatch {

namespace {

[[noreturn]] void fail(const char *message)
{
    throw UpdateStateError(QString::fromLatin1(message));
}

} // namespace

// The caller's stageResult is changed by this call, and a call that fails leaves it claimed.
RetainedVerifiedStage claimRetainedVerifiedStageForDispatch(const QString &expectedPackageId, qint64 checkId,
                                                            const UpdateOwnerToken &owner,
                                                            UpdateStageResult &stageResult)
{
    if (stageResult.dispatchClaimed)
        fail("Staged update has already been claimed for dispatch.");
    if (owner != stageResult.owner || checkId != stageResult.checkId) {
        // A call from the wrong session also uses up the claim, so the rightful owner can't
        // dispatch this result afterwards either.
        stageResult.dispatchClaimed = true;
        fail("Staged update belongs to a different update session.");
    }
    // Set before the remaining checks, so a wrong package id or a missing directory can't be
    // followed by a second try with the same result.
    stageResult.dispatchClaimed = true;
    if (stageResult.descriptor.packageId != expectedPackageId)
        fail("Staged update package identity does not match the persisted request.");
    const QFileInfo stage(stageResult.stagingPath);
    if (!stage.isDir())
        fail("Staged update path is not a directory.");
    // The lookup uses the canonical path, so a stagingPath that runs through a symbolic link still
    // finds an entry kept under the real directory.
    const std::optional<RetainedVerifiedStage> retained =
        VerifiedStageRegistry::instance().find(stage.canonicalFilePath());
    // Owner, check id, marker hash and provenance must all agree with the caller's result; the
    // provenance is compared through its canonical JSON text.
    if (!retained || retained->owner != stageResult.owner || retained->checkId != stageResult.checkId ||
        retained->provenanceState.markerSha256 != stageResult.stageProvenanceSha256 ||
        retained->provenanceState.provenance.canonicalJson() != stageResult.provenance.canonicalJson())
        fail("Retained verified stage provenance is unavailable.");
    return *retained;
}

QVariantMap verifiedNativeInstallRequestFromStage(const UpdateInstallRecoveryMarker &marker,
                                                  const UpdateOwnerToken &clientOwner,
                                                  UpdateStageResult &stageResult)
{
    // Claiming comes first, so a marker mismatch found below still leaves the stage spent.
    const RetainedVerifiedStage retained = claimRetainedVerifiedStageForDispatch(
        marker.expectedPackageId, stageResult.checkId, clientOwner, stageResult);
    const ReleaseDescriptor &descriptor = stageResult.descriptor;
    if (descriptor.packageId != marker.expectedPackageId || descriptor.version != marker.updateVersion ||
        descriptor.buildNumber != marker.updateBuildNumber || descriptor.platform != marker.platform ||
        descriptor.channel != marker.channel)
        fail("Persisted install transaction does not match the signed release descriptor.");
    const StagedUpdateProvenance &provenance = retained.provenanceState.provenance;
    // The path is compared as text, so the marker must hold the canonical form. The hash has to be
    // the same in the registry, the result and the marker.
    if (retained.canonicalStagedRoot != marker.stagingPath ||
        retained.provenanceState.markerSha256 != marker.stageProvenanceSha256 ||
        stageResult.stageProvenanceSha256 != marker.stageProvenanceSha256 ||
        provenance.packageId != descriptor.packageId ||
        provenance.artifactSha256 != descriptor.artifact.sha256)
        fail("Persisted install transaction does not match the verified stage.");
    // The build number travels as text, so 42 becomes "42", while a missing one becomes an invalid
    // QVariant and its key stays in the map.
    return {
        {QStringLiteral("stagingPath"), marker.stagingPath},
        {QStringLiteral("expectedPackageId"), marker.expectedPackageId},
        {QStringLiteral("expectedArtifactSha256"), descriptor.artifact.sha256},
        {QStringLiteral("stageProvenanceSha256"), marker.stageProvenanceSha256},
        {QStringLiteral("transactionId"), marker.transactionId},
        {QStringLiteral("updateVersion"), marker.updateVersion},
        {QStringLiteral("updateBuildNumber"),
         marker.updateBuildNumber ? QVariant(QString::number(*marker.updateBuildNumber)) : QVariant()},
        {QStringLiteral("platform"), marker.platform},
        {QStringLiteral("channel"), marker.channel},
    };
}

QString createInstallTransactionId()
{
    quint8 bytes[16];
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes),
                                         reinterpret_cast<quint32 *>(bytes) + 4);
    // The high half of byte 6 becomes the version 4 and the top two bits of byte 8 become binary
    // 10: 0x3A turns into 0x4A, and 0xC7 into 0x87.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    // Cuts the 32 hex digits into groups of 8, 4, 4, 4 and 12, which makes 36 characters with the
    // dashes.
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

} // namespace VerifiedInstallDispatch
