#pragma once

#include "updater/core/release/release_descriptor.h"

#include <optional>

// A build that failed to install and is not offered again by the automatic
// checks: one that did not start here or that this computer's file system
// cannot exchange is held in a small file, so that it outlives the run; one
// that met a full disk is held for this run only. A newer build lifts the
// hold, and a check the person asks for offers the build anyway. Without a
// file every hold lasts as long as the process.
class HeldBackRelease {
public:
    struct Build {
        QString version;
        std::optional<qint64> buildNumber;
    };

    explicit HeldBackRelease(QString path = {});

    // Whether the descriptor names the held build.
    bool holds(const ReleaseDescriptor &descriptor) const;
    void hold(Build build, bool acrossStarts);
    void release();

private:
    // None when no file exists or it cannot be read: a damaged file holds nothing back.
    std::optional<Build> stored() const;

    QString m_path;
    std::optional<Build> m_build;
};
