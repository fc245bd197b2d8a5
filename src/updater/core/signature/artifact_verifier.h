#pragma once

#include "updater/core/signature/artifact_verification_policy.h"

// Decides whether a release descriptor, and later its artifact file, can be trusted.
class ArtifactVerifier {
public:
    explicit ArtifactVerifier(ArtifactVerificationPolicy policy);

    // Validation, the artifact address and, under the policy, the signature;
    // checked afresh at every call. Fails with the first problem found.
    QCoro::Task<> verifyDescriptor(ReleaseDescriptor descriptor) const;
    // The downloaded file must have the declared length and SHA-256; fails
    // with a file-system error naming the file. Reads the whole file: call
    // it off the UI thread.
    static void verifyArtifactFile(const ReleaseArtifact &artifact, const QString &path);

private:
    ArtifactVerificationPolicy m_policy;
};
