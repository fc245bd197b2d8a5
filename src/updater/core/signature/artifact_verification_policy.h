#pragma once

#include "updater/core/release/release_descriptor.h"
#include "updater/core/signature/release_public_keys.h"

#include <QCoro/QCoroTask>
#include <functional>

// Whether a descriptor must be signed, and who checks the signature.
struct ArtifactVerificationPolicy {
    using SignatureVerifier = std::function<QCoro::Task<bool>(ReleaseDescriptor, QByteArray)>;

    bool requireSignature = true;
    SignatureVerifier signatureVerifier;

    // The only policy the application builds: a signature is required and
    // checked by Ed25519 with the normalised `keys`.
    static ArtifactVerificationPolicy requireEd25519Signature(const ReleasePublicKeys::Entries &keys);
    static ArtifactVerificationPolicy requireEd25519Signature(ReleasePublicKeys keys);
};
