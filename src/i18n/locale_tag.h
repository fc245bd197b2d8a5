#pragma once

#include <QString>
#include <optional>

// A language tag split into its language, script and country codes, with
// deprecated codes replaced by their current ones ("iw" -> "he").
struct LocaleTag {
    QString language;
    QString script;
    QString country;

    // Reads BCP 47 tags ("es-MX", "zh-Hant-TW") and POSIX locale names
    // ("es_MX.UTF-8@euro"); variants and extensions after the country are ignored.
    // Gives nothing for a text that does not start with a language code.
    static std::optional<LocaleTag> parse(const QString &tag);

    bool operator==(const LocaleTag &) const = default;
};
