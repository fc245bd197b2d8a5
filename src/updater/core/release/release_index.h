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

    static ReleaseIndex fromJson(const UpdateJsonValue &json);
    UpdateJsonValue toJson() const;

    // The JSON form with the signature value blanked, in canonical order.
    UpdateJsonValue toCanonicalSignatureJson() const;
    // The bytes the publisher signs.
    QByteArray canonicalSignatureBytes() const;
};

// The newest item for "linux" on "stable", fully rolled out and newer than
// `current`; among equals the later one in the index. None when no item fits.
std::optional<ReleaseIndexItem> selectReleaseIndexItem(const DesktopVersionInfo &current,
                                                       const ReleaseIndex &index);
