#pragma once

#include "updater/core/release/desktop_version_info.h"
#include "updater/core/signature/artifact_verifier.h"
#include "updater/core/signature/ed25519_release_index_signature_verifier.h"
#include "updater/core/update_problem_report.h"
#include "updater/io/bounded_update_transport.h"
#include "updater/io/newest_release_index.h"
#include "updater/io/safe_zip_extractor.h"
#include "updater/io/update_stage_result.h"

#include <memory>

// One update session: checks the signed feed for a newer release and, when
// asked, downloads, verifies and stages that check's artifact. Its owner
// keeps it alive until its tasks have ended.
class UpdateClient {
public:
    static constexpr qint64 metadataByteLimit = 4194304;
    // The largest archive a descriptor may give: a release is a few hundred
    // megabytes, and a length past this is refused before it is offered.
    static constexpr qint64 releaseByteLimit = qint64(16) * 1024 * 1024 * 1024;

    // Fails with an argument error for a blank package id and with the key
    // format errors. `transport` defaults to HTTP(S) and file downloads;
    // `temporaryDirectory` (the system's by default) holds the check's
    // files and the stages.
    UpdateClient(QUrl indexUrl, DesktopVersionInfo currentVersion, const QString &expectedPackageId,
                 const ReleasePublicKeys::Entries &releasePublicKeys,
                 std::unique_ptr<BoundedUpdateTransport> transport = {}, QString temporaryDirectory = {});
    ~UpdateClient();

    static QString updaterVersionText() { return UpdateProblemReport::packageVersion(); }
    const QString &expectedPackageId() const { return m_expectedPackageId; }
    // The identity its check and stage results carry.
    const UpdateOwnerToken &ownerToken() const { return m_ownerToken; }

    // The newest release this client may install, or none.
    QCoro::Task<std::shared_ptr<UpdateCheckResult>> checkForUpdate();
    // Stages the artifact of this client's latest check result, once.
    QCoro::Task<UpdateStageResult> downloadVerifyAndStage(std::shared_ptr<UpdateCheckResult> result,
                                                          DownloadProgress onProgress = {});

    // Where the newest accepted index date is kept; an older signed index
    // then fails the check (none kept by default).
    void keepNewestIndexIn(const QString &path) { m_newestIndex = NewestReleaseIndex(path); }
    // The installed application folder: the update helper copies the
    // unpacked release beside it, so a stage is made only when its file
    // system has room for that copy too (none checked by default).
    void installBeside(const QString &applicationDirectory);

    // The updater meets the descriptor's minimumUpdaterVersion.
    bool supportsRequiredUpdaterVersion(const ReleaseDescriptor &descriptor) const;

private:
    QCoro::Task<std::shared_ptr<UpdateCheckResult>> check(qint64 checkId, QString directory);
    QCoro::Task<> stage(std::shared_ptr<UpdateCheckResult> result, QString stagingDirectory,
                        DownloadProgress onProgress, std::shared_ptr<UpdateStageResult> out);
    void claim(UpdateCheckResult &result) const;
    void verifyDescriptorMatchesIndexItem(const ReleaseDescriptor &descriptor,
                                          const ReleaseIndexItem &item) const;

    UpdateOwnerToken m_ownerToken;
    qint64 m_checkCounter = 0;
    QUrl m_indexUrl;
    DesktopVersionInfo m_currentVersion;
    DesktopVersionInfo m_updaterVersion;
    QString m_expectedPackageId;
    QString m_temporaryDirectory;
    QString m_applicationParent;
    Ed25519ReleaseIndexSignatureVerifier m_indexVerifier;
    NewestReleaseIndex m_newestIndex;
    ArtifactVerifier m_artifactVerifier;
    std::unique_ptr<BoundedUpdateTransport> m_transport;
    SafeZipExtractor m_zipExtractor;
};
