/*
 * Parses a locale name from left to right into language, optional script and optional country.
 * Each part is recognised by its length and character kind, normalised in case, and consumed
 * before the next is tried. Language and country codes then pass through replacement tables, so
 * equal locales compare equal however they were written.
 */
#include "i18n/locale_tag.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

bool isLetters(const QString &text, qsizetype min, qsizetype max)
{
    if (text.size() < min || text.size() > max)
        return false;
    // isLetter alone accepts letters of any alphabet; the bound keeps ASCII only.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
}

bool isDigits(const QString &text, qsizetype size)
{
    return text.size() == size &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isSubtag(const QString &text)
{
    // Unlike "$", "\z" does not match before a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,8}\\z"));
    return pattern.match(text).hasMatch();
}

QString currentLanguage(const QString &language)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // Keys are lower case, so the caller lowers the code first; codes not listed come back
    // unchanged.
    return replaced.value(language, language);
}

QString currentCountry(const QString &country)
{
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return replaced.value(country, country);
}

// "es_MX.UTF-8@euro" -> "es_MX": the code set and modifier of a POSIX name.
QString withoutCodesetAndModifier(const QString &tag)
{
    const qsizetype end = tag.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    return end < 0 ? tag : tag.left(end);
}

} // namespace

std::optional<LocaleTag> LocaleTag::parse(const QString &tag)
{
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    // The code set must go before splitting: otherwise "es_MX.UTF-8" would yield the part
    // "MX.UTF", which isSubtag rejects. Splitting keeps empty parts, so first() exists even for an
    // empty tag.
    const QStringList parts = withoutCodesetAndModifier(tag.trimmed()).split(separators);
    if (!isLetters(parts.first(), 2, 3))
        return std::nullopt;
    LocaleTag result{currentLanguage(parts.first().toLower()), {}, {}};
    qsizetype next = 1;
    // "zh-hant-tw" takes "Hant" here and "TW" below; in "es-419" the script is skipped and the
    // three digits become the country.
    if (next < parts.size() && isLetters(parts[next], 4, 4)) {
        result.script = parts[next].left(1).toUpper() + parts[next].mid(1).toLower();
        ++next;
    }
    if (next < parts.size() && (isLetters(parts[next], 2, 2) || isDigits(parts[next], 3))) {
        result.country = currentCountry(parts[next].toUpper());
        ++next;
    }
    // Leftover parts are checked but not stored: "es-ES-valencia" parses as es and ES, while a
    // trailing separator leaves an empty part and rejects the whole tag.
    for (; next < parts.size(); ++next) {
        if (!isSubtag(parts[next]))
            return std::nullopt;
    }
    return result;
}
