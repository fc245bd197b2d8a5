#pragma once

#include "updater/core/release/release_index.h"

#include <optional>

// The newest "generatedAt" among the signed release indexes this updater
// has accepted, kept in a small file of its own across starts: an index
// generated before it (an old signed index served again to hide newer
// releases) is refused. An index without "generatedAt" counts as generated
// at the epoch. Without a file nothing is kept and every index passes.
class NewestReleaseIndex {
public:
    explicit NewestReleaseIndex(QString path = {});

    // Fails with a format error for an index older than the newest one
    // accepted; keeps its date when it is the newest so far.
    void accept(const ReleaseIndex &index) const;

private:
    // None when no file exists or it cannot be read.
    std::optional<Moment> stored() const;

    QString m_path;
};
