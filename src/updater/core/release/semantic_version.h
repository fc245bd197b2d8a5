#pragma once

#include <QString>
#include <variant>
#include <vector>

// A semantic version: three numbers, pre-release and build-metadata
// identifiers. An identifier that reads as an integer is held as a number.
class SemanticVersion {
public:
    using Identifier = std::variant<qint64, QString>;

    // Reads the whole text by the version grammar (leading zeros accepted);
    // anything else fails with the format error "Could not parse "<text>".".
    static SemanticVersion parse(const QString &text);

    qint64 major() const { return m_major; }
    qint64 minor() const { return m_minor; }
    qint64 patch() const { return m_patch; }
    const std::vector<Identifier> &preRelease() const { return m_preRelease; }
    const std::vector<Identifier> &build() const { return m_build; }

    // Major, minor and patch in decimal, then "-" and the pre-release
    // identifiers when there are any; never the build metadata.
    QString name() const;
    // Precedence: negative, zero or positive; build metadata takes no part.
    int compare(const SemanticVersion &other) const;

    static QString identifierText(const Identifier &identifier);

private:
    static std::vector<Identifier> splitIdentifiers(const QString &part);

    qint64 m_major = 0;
    qint64 m_minor = 0;
    qint64 m_patch = 0;
    std::vector<Identifier> m_preRelease;
    std::vector<Identifier> m_build;
};
