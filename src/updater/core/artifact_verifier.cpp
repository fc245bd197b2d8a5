/*
 * Checks a release descriptor before it is relied on: first its own rules and the artifact's
 * address, then, if the policy asks for it, the signature over its canonical bytes. Each failed
 * check ends in an exception, so a normal return means acceptance.
 */
#include "updater/core/artifact_verifier.h"

#include "updater/core/update_state_error.h"

ArtifactVerifier::ArtifactVerifier(ArtifactVerificationPolicy policy) : m_policy(std::move(policy)) {}

QCoro::Task<> ArtifactVerifier::verifyDescriptor(ReleaseDescriptor descriptor) const
{
    descriptor.validate();
    verifyArtifactUrl(descriptor.artifact.url);
    // The two checks above hold even where no signature is required.
    if (!m_policy.requireSignature)
        co_return;
    // A value of white space alone counts as missing.
    if (!descriptor.signature || descriptor.signature->value.trimmed().isEmpty())
        throw UpdateStateError(QStringLiteral("release.json signature is required in production mode."));
    if (descriptor.signature->algorithm != QLatin1String("ed25519"))
        throw UpdateStateError(QStringLiteral("Unsupported release.json signature algorithm: ") +
                               descriptor.signature->algorithm);
    const QByteArray bytes = descriptor.canonicalSignatureBytes();
    const bool verified = co_await m_policy.signatureVerifier(descriptor, bytes);
    if (!verified)
        throw UpdateStateError(QStringLiteral("release.json signature verification failed."));
}
