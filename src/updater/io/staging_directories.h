#pragma once

#include "updater/core/install/staged_update_provenance.h"

// Stages owned by the updater: created exclusively under a random nonce,
// sealed once with a canonical provenance marker, and trusted (for
// installing and for deleting) only while the marker keeps its digest and a
// fresh inventory equals the recorded one. All of these block; callers on
// the UI thread run them through runInBackground.
class StagingDirectories {
public:
    static QString prefix() { return QStringLiteral("desktop_updater_stage_"); }
    static QString markerName() { return QStringLiteral(".desktop_updater_stage_provenance.json"); }

    // A new, empty stage directory (mode 0700) in `parent`.
    static QString createOwnedStagingDirectory(const QString &parent);
    static StagedUpdateProvenanceState
    writeStagedUpdateProvenance(const QString &artifactSha256, const QString &descriptorSha256,
                                const QString &nonce, const QString &packageId, const QString &stage);
    static StagedUpdateProvenanceState readStagedUpdateProvenance(const QString &stage);
    static StagedUpdateProvenance verifyStagedUpdateProvenance(const QString &expectedMarkerSha256,
                                                               const QString &stage);
    static void deleteOwnedStagingDirectory(const QString &nonce, const QString &parent,
                                            const QString &stage);

    // The sorted inventory of a stage, the marker left out.
    static std::vector<StagedUpdateProvenanceEntry> inventory(const QString &stage);
    // The path with links resolved; the path itself must be a real directory.
    static QString canonicalRealDirectory(const QString &path, const QString &label);
    // SHA-256 of a file's content, streamed.
    static QString fileSha256(const QString &path);

private:
    static QString createNonce();
    static void validateOwnedStageName(const QString &stage, const QString &nonce);
};
