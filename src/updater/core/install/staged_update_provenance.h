#pragma once

#include "updater/core/install/staged_update_provenance_entry.h"

#include <QByteArray>
#include <vector>

// The seal of a stage: its nonce, the package identity, the digests of the
// descriptor and the artifact, and the sorted inventory of everything in it.
struct StagedUpdateProvenance {
    QString nonce;
    QString packageId;
    QString descriptorSha256;
    QString artifactSha256;
    std::vector<StagedUpdateProvenanceEntry> entries;

    // Strict: every rule of the marker format, entries sorted and unique.
    static StagedUpdateProvenance fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;
    // The marker's exact bytes.
    QByteArray canonicalJson() const;

    static UpdateJsonValue entriesJson(const std::vector<StagedUpdateProvenanceEntry> &entries);
    static bool isNonce(const QString &text);
    static bool isDigest(const QString &text);
};

// A provenance with the SHA-256 of the marker file that holds it.
struct StagedUpdateProvenanceState {
    StagedUpdateProvenance provenance;
    QString markerSha256;
};
