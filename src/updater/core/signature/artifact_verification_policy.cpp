#include "updater/core/signature/artifact_verification_policy.h"

#include "updater/core/signature/ed25519_release_signature_verifier.h"

#include <memory>

namespace {

QCoro::Task<bool> verifyWith(std::shared_ptr<const Ed25519ReleaseSignatureVerifier> verifier,
                             ReleaseDescriptor descriptor, QByteArray bytes)
{
    co_return co_await verifier->verify(std::move(descriptor), std::move(bytes));
}

} // namespace

ArtifactVerificationPolicy
ArtifactVerificationPolicy::requireEd25519Signature(const ReleasePublicKeys::Entries &keys)
{
    return requireEd25519Signature(ReleasePublicKeys::normalize(keys));
}

ArtifactVerificationPolicy ArtifactVerificationPolicy::requireEd25519Signature(ReleasePublicKeys keys)
{
    auto verifier = std::make_shared<const Ed25519ReleaseSignatureVerifier>(std::move(keys));
    ArtifactVerificationPolicy policy;
    policy.requireSignature = true;
    policy.signatureVerifier = [verifier](ReleaseDescriptor descriptor, QByteArray bytes) {
        return verifyWith(verifier, std::move(descriptor), std::move(bytes));
    };
    return policy;
}
