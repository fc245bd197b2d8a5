#include "updater/core/signature/artifact_verifier.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_state_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

ArtifactVerifier::ArtifactVerifier(ArtifactVerificationPolicy policy)
    : m_policy(std::move(policy))
{
}

QCoro::Task<> ArtifactVerifier::verifyDescriptor(ReleaseDescriptor descriptor) const
{
    descriptor.validate();
    verifyArtifactUrl(descriptor.artifact.url);
    if (!m_policy.requireSignature)
        co_return;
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

void ArtifactVerifier::verifyArtifactFile(const ReleaseArtifact &artifact, const QString &path)
{
    verifyArtifactUrl(artifact.url);
    const qint64 actual = QFileInfo(path).size();
    if (actual != artifact.length)
        throw UpdateFileSystemError(
            QStringLiteral("Artifact length mismatch: expected %1, got %2").arg(artifact.length).arg(actual),
            path);
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw UpdateFileSystemError(QStringLiteral("Cannot read artifact: ") + file.errorString(), path);
    const QString computed = QString::fromLatin1(hash.result().toHex());
    if (computed != artifact.sha256)
        throw UpdateFileSystemError(
            QStringLiteral("Artifact SHA-256 mismatch: expected %1, got %2").arg(artifact.sha256, computed),
            path);
}
