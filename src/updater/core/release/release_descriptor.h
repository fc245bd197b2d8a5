#pragma once

#include "core/moment.h"
#include "updater/core/release/release_artifact.h"
#include "updater/core/release/release_install.h"
#include "updater/core/signature/release_signature.h"

#include <QByteArray>
#include <vector>

// The signed description of one release ("release.json"): identity, the
// artifact with its digest and exact length, how it installs, deltas,
// minimum versions and the signature.
struct ReleaseDescriptor {
    qint64 schemaVersion = 0;
    QString packageId;
    QString appName;
    QString version;
    std::optional<qint64> buildNumber;
    QString platform;
    QString channel;
    ReleaseArtifact artifact;
    ReleaseInstall install;
    std::optional<ReleaseSignature> signature;
    QString minimumUpdaterVersion;
    // In document order.
    std::vector<std::pair<QString, QString>> minimumOS;
    std::vector<ReleaseArtifact> deltaArtifacts;
    Moment generatedAt = Moment::fromMicrosecondsSinceEpoch(0, true);

    // Reads and then validates.
    static ReleaseDescriptor fromJson(const UpdateJsonValue &json);
    // Fails with the format error of the first broken rule.
    void validate() const;
    UpdateJsonValue toJson() const;

    UpdateJsonValue toCanonicalSignatureJson() const;
    QByteArray canonicalSignatureBytes() const;

    // The "linux" entry of `minimumOS`; it never holds an update back here.
    std::optional<QString> minimumOSForPlatform() const;

private:
    void validateArtifacts() const;
    void validateInstall() const;
};

// Accepts "https" and "http" URLs with a host and any "file" URL; fails with
// an unsupported error for other schemes and a format error for a missing host.
void verifyArtifactUrl(const QUrl &url);
