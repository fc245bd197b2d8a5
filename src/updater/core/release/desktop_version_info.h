#pragma once

#include "updater/core/release/semantic_version.h"

#include <optional>

// A version of the application as the updater reasons about it: the text as
// given, its normalised name and semantic version, and a build number.
class DesktopVersionInfo {
public:
    // `version` may be absent or blank (then there is no semantic version);
    // otherwise it must follow the version grammar. The build number is the
    // trimmed `buildNumber` read as an integer, else the first build-metadata
    // identifier when that is a number.
    static DesktopVersionInfo fromParts(const std::optional<QString> &version,
                                        const std::optional<QString> &buildNumber = std::nullopt);

    const std::optional<QString> &raw() const { return m_raw; }
    const std::optional<QString> &name() const { return m_name; }
    const std::optional<SemanticVersion> &semanticVersion() const { return m_semanticVersion; }
    std::optional<qint64> buildNumber() const { return m_buildNumber; }

    // The display text: "name+build" when both exist, else the raw text, the
    // name or the build number, else none.
    std::optional<QString> displayText() const;

private:
    std::optional<QString> m_raw;
    std::optional<QString> m_name;
    std::optional<SemanticVersion> m_semanticVersion;
    std::optional<qint64> m_buildNumber;
};

// Negative, zero or positive as `a` ranks below, equal to or above `b`. Two
// build numbers decide alone; otherwise semantic precedence, and a side
// without semantic version compares equal to anything.
int compareDesktopVersions(const DesktopVersionInfo &a, const DesktopVersionInfo &b);

// Reads a whole text as a decimal integer with an optional sign.
std::optional<qint64> parseVersionInteger(const QString &text);
