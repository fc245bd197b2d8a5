#pragma once

#include "updater/core/release/release_index.h"
#include "updater/core/signature/release_public_keys.h"

#include <QCoro/QCoroTask>

// Checks the release index's signature with the trusted keys. Holds only
// immutable data, so one instance may be shared.
class Ed25519ReleaseIndexSignatureVerifier {
public:
    explicit Ed25519ReleaseIndexSignatureVerifier(ReleasePublicKeys keys);
    // True only for a valid "ed25519" signature over the canonical bytes; never fails.
    QCoro::Task<bool> verify(ReleaseIndex index) const;
    // The same for "datedSignature" over the bytes that include "generatedAt".
    QCoro::Task<bool> verifyDated(ReleaseIndex index) const;

private:
    ReleasePublicKeys m_keys;
};
