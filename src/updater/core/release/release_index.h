#pragma once

#include "updater/core/release/release_index_item.h"
#include "updater/core/release/release_support_policy.h"
#include "updater/core/signature/release_signature.h"

#include <QByteArray>
#include <vector>

// The signed list of every published release ("app-archive.json").
struct ReleaseIndex {
    qint64 schemaVersion = 3;
    QString appName;
    std::vector<ReleaseIndexItem> items;
    std::optional<ReleaseSupportPolicy> supportPolicy;
    std::optional<ReleaseSignature> signature;
    // When the publisher signed this index; the updater refuses one older
    // than the newest it has accepted (NewestReleaseIndex).
    std::optional<Moment> generatedAt;
    // Covers "generatedAt", which "signature" leaves out (see datedSignatureBytes).
    std::optional<ReleaseSignature> datedSignature;

    static ReleaseIndex fromJson(const UpdateJsonValue &json);
    // Every key read, "generatedAt" and "datedSignature" included.
    UpdateJsonValue toJson() const;

    // The JSON form that "signature" covers, with its value blanked, in
    // canonical order: "schemaVersion", "appName", "supportPolicy", "items"
    // and "signature" only. Updaters released before the index was dated
    // ignore "generatedAt" and "datedSignature" and rebuild exactly these
    // bytes, so they keep verifying every index the release tool writes.
    UpdateJsonValue toCanonicalSignatureJson() const;
    QByteArray canonicalSignatureBytes() const;
    // The bytes "datedSignature" covers: the whole JSON form, "generatedAt"
    // included, with the values of both "signature" and "datedSignature"
    // blanked, in canonical order. Either signature can be made first.
    QByteArray datedSignatureBytes() const;
};

// The newest item for "linux" on "stable", fully rolled out and newer than
// `current`; among equals the later one in the index. None when no item fits.
std::optional<ReleaseIndexItem> selectReleaseIndexItem(const DesktopVersionInfo &current,
                                                       const ReleaseIndex &index);
