#include "updater/core/signature/ed25519_release_index_signature_verifier.h"

#include "updater/core/signature/ed25519_signature_check.h"

Ed25519ReleaseIndexSignatureVerifier::Ed25519ReleaseIndexSignatureVerifier(ReleasePublicKeys keys)
    : m_keys(std::move(keys))
{
}

QCoro::Task<bool> Ed25519ReleaseIndexSignatureVerifier::verify(ReleaseIndex index) const
{
    co_return checkEd25519ReleaseSignature(index.signature, index.canonicalSignatureBytes(), m_keys);
}

QCoro::Task<bool> Ed25519ReleaseIndexSignatureVerifier::verifyDated(ReleaseIndex index) const
{
    co_return checkEd25519ReleaseSignature(index.datedSignature, index.datedSignatureBytes(), m_keys);
}
