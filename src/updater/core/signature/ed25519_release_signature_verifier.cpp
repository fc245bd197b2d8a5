#include "updater/core/signature/ed25519_release_signature_verifier.h"

#include "updater/core/signature/ed25519_signature_check.h"

Ed25519ReleaseSignatureVerifier::Ed25519ReleaseSignatureVerifier(ReleasePublicKeys keys)
    : m_keys(std::move(keys))
{
}

QCoro::Task<bool> Ed25519ReleaseSignatureVerifier::verify(ReleaseDescriptor descriptor,
                                                          std::optional<QByteArray> bytes) const
{
    const QByteArray signedBytes = bytes ? *bytes : descriptor.canonicalSignatureBytes();
    co_return checkEd25519ReleaseSignature(descriptor.signature, signedBytes, m_keys);
}
