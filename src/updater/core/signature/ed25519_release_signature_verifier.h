#pragma once

#include "updater/core/release/release_descriptor.h"
#include "updater/core/signature/release_public_keys.h"

#include <QCoro/QCoroTask>

// Checks a release descriptor's signature with the trusted keys.
class Ed25519ReleaseSignatureVerifier {
public:
    explicit Ed25519ReleaseSignatureVerifier(ReleasePublicKeys keys);
    // Over `bytes` when given, else over the descriptor's canonical bytes;
    // true or false, never fails.
    QCoro::Task<bool> verify(ReleaseDescriptor descriptor,
                             std::optional<QByteArray> bytes = std::nullopt) const;

private:
    ReleasePublicKeys m_keys;
};
