/*
 * Parses version texts into numbers and identifier lists and ranks them by precedence. One
 * anchored pattern checks the whole text and cuts it into five parts; the last two are then split
 * at dots into identifiers, each held as a number or as text. That choice of type is made once,
 * while parsing, and decides how compare ranks pre-releases and how name spells them.
 */
#include "updater/core/release/semantic_version.h"

#include "updater/core/errors/update_format_error.h"

#include <QRegularExpression>

namespace {

// Groups 1 to 3 are the numbers, 4 the pre-release and 5 the build metadata: "1.2.3-beta.4+7"
// gives 1, 2, 3, "beta.4" and "7". The end anchor is \z because $ would also accept a trailing
// line break.
const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?\z)"));
    return pattern;
}

[[noreturn]] void failToParse(const QString &text)
{
    throw UpdateFormatError(QStringLiteral("Could not parse \"%1\".").arg(text));
}

// Numbers rank below texts and compare by value, so 9 comes before 10. Texts compare
// case-sensitively by character code, so "RC" comes before "beta".
int compareIdentifiers(const SemanticVersion::Identifier &a, const SemanticVersion::Identifier &b)
{
    const bool aNumber = std::holds_alternative<qint64>(a);
    const bool bNumber = std::holds_alternative<qint64>(b);
    if (aNumber && bNumber) {
        const qint64 x = std::get<qint64>(a);
        const qint64 y = std::get<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    const int c = std::get<QString>(a).compare(std::get<QString>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename T> int compareNumbers(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

SemanticVersion SemanticVersion::parse(const QString &text)
{
    const QRegularExpressionMatch match = versionPattern().match(text);
    if (!match.hasMatch())
        failToParse(text);
    SemanticVersion version;
    bool okMajor = false, okMinor = false, okPatch = false;
    version.m_major = match.captured(1).toLongLong(&okMajor);
    version.m_minor = match.captured(2).toLongLong(&okMinor);
    version.m_patch = match.captured(3).toLongLong(&okPatch);
    // The pattern does not limit the digit count, so a number above 9223372036854775807 matches
    // but fails here.
    if (!okMajor || !okMinor || !okPatch)
        failToParse(text);
    version.m_preRelease = splitIdentifiers(match.captured(4));
    version.m_build = splitIdentifiers(match.captured(5));
    return version;
}

std::vector<SemanticVersion::Identifier> SemanticVersion::splitIdentifiers(const QString &part)
{
    std::vector<Identifier> identifiers;
    // Splitting an empty text would give one empty identifier and make a plain release look like a
    // pre-release.
    if (part.isEmpty())
        return identifiers;
    static const QRegularExpression integerPattern(QStringLiteral("^-?\\d+\\z"));
    for (const QString &text : part.split(QLatin1Char('.'))) {
        bool ok = false;
        // "007" becomes 7 and "-5" becomes minus 5. Digits too long for 64 bits leave `ok` false
        // and stay text, which ranks them above every number.
        const qint64 number = integerPattern.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        if (ok)
            identifiers.emplace_back(number);
        else
            identifiers.emplace_back(text);
    }
    return identifiers;
}

QString SemanticVersion::identifierText(const Identifier &identifier)
{
    if (const qint64 *number = std::get_if<qint64>(&identifier))
        return QString::number(*number);
    return std::get<QString>(identifier);
}

// Built from the parsed values, so leading zeros are lost: "1.02.0-007" gives "1.2.0-7".
QString SemanticVersion::name() const
{
    QString text = QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
    if (!m_preRelease.empty()) {
        QStringList parts;
        for (const Identifier &identifier : m_preRelease)
            parts << identifierText(identifier);
        text += QLatin1Char('-') + parts.join(QLatin1Char('.'));
    }
    return text;
}

int SemanticVersion::compare(const SemanticVersion &other) const
{
    if (const int c = compareNumbers(m_major, other.m_major))
        return c;
    if (const int c = compareNumbers(m_minor, other.m_minor))
        return c;
    if (const int c = compareNumbers(m_patch, other.m_patch))
        return c;
    // The sizes are swapped on purpose, since having no pre-release ranks higher: 1.0.0 against
    // 1.0.0-rc.1 compares 2 with 0 and gives 1. Two plain releases compare 0 with 0 and are equal.
    if (m_preRelease.empty() || other.m_preRelease.empty())
        return compareNumbers(other.m_preRelease.size(), m_preRelease.size());
    const size_t common = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (size_t i = 0; i < common; ++i) {
        if (const int c = compareIdentifiers(m_preRelease[i], other.m_preRelease[i]))
            return c;
    }
    // With all shared identifiers equal, the longer list wins: "alpha" ranks below "alpha.1".
    return compareNumbers(m_preRelease.size(), other.m_preRelease.size());
}
