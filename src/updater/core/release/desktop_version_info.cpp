/*
 * Turns optional version and build texts into one record and ranks two such records. A build
 * number, given or taken from the version text, is the first thing compared; the semantic version
 * is the fallback.
 */
#include "updater/core/release/desktop_version_info.h"

#include <QRegularExpression>

std::optional<qint64> parseVersionInteger(const QString &text)
{
    // Checked first because toLongLong would also accept surrounding blanks. Digits beyond 64 bits
    // pass the pattern but fail the conversion, which gives none.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

DesktopVersionInfo DesktopVersionInfo::fromParts(const std::optional<QString> &version,
                                                 const std::optional<QString> &buildNumber)
{
    DesktopVersionInfo info;
    if (version)
        info.m_raw = version->trimmed();
    std::optional<SemanticVersion> parsed;
    if (info.m_raw && !info.m_raw->isEmpty())
        parsed = SemanticVersion::parse(*info.m_raw);
    if (buildNumber)
        info.m_buildNumber = parseVersionInteger(buildNumber->trimmed());
    // An explicit build number wins; without a readable one, "1.2.0+45" gives 45.
    if (!info.m_buildNumber && parsed && !parsed->build().empty()) {
        if (const qint64 *number = std::get_if<qint64>(&parsed->build().front()))
            info.m_buildNumber = *number;
    }
    if (parsed) {
        info.m_name = parsed->name();
        // Parsed again from the name, so that it matches m_name and not the raw text.
        info.m_semanticVersion = SemanticVersion::parse(*info.m_name);
    }
    return info;
}

std::optional<QString> DesktopVersionInfo::displayText() const
{
    if (m_name && m_buildNumber)
        return *m_name + QLatin1Char('+') + QString::number(*m_buildNumber);
    if (m_raw && !m_raw->isEmpty())
        return m_raw;
    if (m_name && !m_name->isEmpty())
        return m_name;
    if (m_buildNumber)
        return QString::number(*m_buildNumber);
    return std::nullopt;
}

int compareDesktopVersions(const DesktopVersionInfo &a, const DesktopVersionInfo &b)
{
    // Build numbers outrank the names: 1.0.0+7 is above 2.0.0+5.
    if (a.buildNumber() && b.buildNumber()) {
        const qint64 x = *a.buildNumber();
        const qint64 y = *b.buildNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (!a.semanticVersion() || !b.semanticVersion())
        return 0;
    return a.semanticVersion()->compare(*b.semanticVersion());
}
