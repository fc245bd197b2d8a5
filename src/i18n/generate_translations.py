#!/usr/bin/env python3
"""Turns the English and Spanish text tables into the C++ translation tree.

The tables are nested JSON objects: an object is a group, a string is a key's
text. "{name}" in a text is a value the entry takes; any other brace is a plain
character ("{}" in the UPDATER texts stays as it is). The build fails when the
two tables differ in keys or values, or when a text is empty, so that the
Spanish tree can always stand in for the English one.

Writes translations.h/.cpp (the English tree, the flat index and the key list)
and translations_es.h/.cpp (the Spanish tree) into the output folder.
"""

import argparse
import json
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

PLACEHOLDER = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
NAME = re.compile(r"^[A-Z][A-Z0-9_]*$")
# Groups that only the flat lookup reaches: no code reads them.
FLAT_ONLY_GROUPS = {"GAME"}


class TableError(Exception):
    pass


@dataclass
class Entry:
    name: str
    path: tuple
    text: str

    @property
    def full_name(self):
        return ".".join(self.path + (self.name,))

    @property
    def parameters(self):
        seen = []
        for match in PLACEHOLDER.finditer(self.text):
            if match.group(1) not in seen:
                seen.append(match.group(1))
        return seen

    def pieces(self):
        """The fixed texts and parameter names in joining order: (is_parameter, value)."""
        result, position = [], 0
        for match in PLACEHOLDER.finditer(self.text):
            if match.start() > position:
                result.append((False, self.text[position:match.start()]))
            result.append((True, match.group(1)))
            position = match.end()
        if position < len(self.text):
            result.append((False, self.text[position:]))
        return result


@dataclass
class Group:
    path: tuple
    entries: list = field(default_factory=list)
    groups: list = field(default_factory=list)

    @property
    def name(self):
        return self.path[-1]

    def walk(self):
        """Every group below this one, children before their parent."""
        for child in self.groups:
            yield from child.walk()
        yield self

    def all_entries(self):
        yield from self.entries
        for child in self.groups:
            yield from child.all_entries()


def reject_duplicates(pairs):
    names = [name for name, _ in pairs]
    duplicates = {name for name in names if names.count(name) > 1}
    if duplicates:
        raise TableError(f"duplicate names {sorted(duplicates)}")
    return dict(pairs)


def read_group(data, path, source):
    group = Group(path)
    for name, value in data.items():
        if not NAME.match(name):
            raise TableError(f"{source}: bad name {'.'.join(path + (name,))!r}")
        if isinstance(value, dict):
            group.groups.append(read_group(value, path + (name,), source))
        elif isinstance(value, str):
            if not value:
                raise TableError(f"{source}: empty text for {'.'.join(path + (name,))}")
            group.entries.append(Entry(name, path, value))
        else:
            raise TableError(f"{source}: {'.'.join(path + (name,))} is neither a text nor a group")
    return group


def read_table(path):
    with open(path, encoding="utf-8") as file:
        data = json.load(file, object_pairs_hook=reject_duplicates)
    if not isinstance(data, dict):
        raise TableError(f"{path}: the table must be an object of groups")
    root = read_group(data, (), path)
    if root.entries:
        raise TableError(f"{path}: keys outside a group: {[entry.name for entry in root.entries]}")
    return root


def check_same_shape(english, spanish):
    english_entries = {entry.full_name: entry for entry in english.all_entries()}
    spanish_entries = {entry.full_name: entry for entry in spanish.all_entries()}
    missing = sorted(set(english_entries) - set(spanish_entries))
    extra = sorted(set(spanish_entries) - set(english_entries))
    if missing or extra:
        raise TableError(f"Spanish table lacks {missing} and has unknown {extra}")
    for name, entry in english_entries.items():
        if sorted(entry.parameters) != sorted(spanish_entries[name].parameters):
            raise TableError(f"{name}: values differ between languages "
                             f"({entry.parameters} and {spanish_entries[name].parameters})")
    english_groups = [group.path for group in english.walk()]
    spanish_groups = [group.path for group in spanish.walk()]
    if sorted(english_groups) != sorted(spanish_groups):
        raise TableError("the two tables have different groups")


def pascal(name):
    return "".join(word.capitalize() for word in name.split("_"))


def camel(name):
    text = pascal(name)
    return text[0].lower() + text[1:]


def class_name(path, suffix):
    return "Translations" + "".join(pascal(part) for part in path) + suffix


def args_name(entry):
    return pascal(entry.name) + "Args"


def literal(text):
    out = []
    for char in text:
        code = ord(char)
        if char == "\\":
            out.append("\\\\")
        elif char == '"':
            out.append('\\"')
        elif char == "\n":
            out.append("\\n")
        elif 0x20 <= code < 0x7F:
            out.append(char)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04X}")
        else:
            out.append(f"\\U{code:08X}")
    return 'QStringLiteral("' + "".join(out) + '")'


def text_expression(entry):
    parts = [f"args.{value}.text()" if is_parameter else literal(value) for is_parameter, value in entry.pieces()]
    return " + ".join(parts)


def accessor_signature(entry, owner=None):
    scope = f"{owner}::" if owner else ""
    if entry.parameters:
        args_type = f"{owner}::{args_name(entry)}" if owner else args_name(entry)
        return f"QString {scope}{entry.name}(const {args_type} &args) const"
    return f"QString {scope}{entry.name}() const"


HEADER_NOTE = "// Generated by src/i18n/generate_translations.py from en.json and es.json; do not edit.\n"


def english_header(root):
    lines = [HEADER_NOTE, "#pragma once", "",
             '#include "i18n/app_locale.h"', '#include "i18n/translation_argument.h"',
             '#include "i18n/translation_entry.h"', "",
             "#include <QHash>", "#include <QString>", "#include <QStringList>", "",
             "#include <memory>", "#include <optional>", ""]
    for group in root.walk():
        if not group.path:
            continue
        name = class_name(group.path, "En")
        lines.append(f"// Texts of the group {'.'.join(group.path)}; a nested group is created on first access.")
        lines.append(f"class {name} {{")
        lines.append("public:")
        for entry in group.entries:
            if entry.parameters:
                members = " ".join(f"TranslationArgument {parameter};" for parameter in entry.parameters)
                lines.append(f"    struct {args_name(entry)} {{ {members} }};")
        lines.append(f"    {name}() = default;")
        lines.append(f"    {name}(const {name} &) = delete;")
        lines.append(f"    {name} &operator=(const {name} &) = delete;")
        lines.append(f"    virtual ~{name}();")
        for entry in group.entries:
            lines.append(f"    virtual {accessor_signature(entry)};")
        for child in group.groups:
            lines.append(f"    const {class_name(child.path, 'En')} &{child.name}() const;")
        if group.groups:
            lines.append("")
            lines.append("protected:")
            for child in group.groups:
                child_class = class_name(child.path, "En")
                lines.append(f"    virtual std::unique_ptr<{child_class}> make{pascal(child.name)}() const;")
            lines.append("")
            lines.append("private:")
            for child in group.groups:
                child_class = class_name(child.path, "En")
                lines.append(f"    mutable std::unique_ptr<{child_class}> m_{camel(child.name)};")
        lines.append("};")
        lines.append("")
    lines += ["// The English tree, the base every consumer is written against. TranslationsEs",
              "// derives from it and overrides every text, so either stands where a",
              "// Translations is expected. Group objects are created on first access; the",
              "// tree is not thread-safe and lives on the UI thread.",
              "class Translations {",
              "public:",
              "    Translations();",
              "    Translations(const Translations &) = delete;",
              "    Translations &operator=(const Translations &) = delete;",
              "    virtual ~Translations();",
              "",
              "    virtual AppLocale locale() const;",
              "    // The entry under a key's full dotted name in this tree's own language, or",
              "    // nothing for a name that is not a key. A function entry refers to this tree",
              "    // and is valid while the tree lives.",
              "    std::optional<TranslationEntry> operator[](const QString &fullName) const;",
              "    // Every key's full name, in table order.",
              "    static const QStringList &keys();",
              ""]
    public_groups = [group for group in root.groups if group.name not in FLAT_ONLY_GROUPS]
    for group in public_groups:
        lines.append(f"    const {class_name(group.path, 'En')} &{group.name}() const;")
    lines += ["", "protected:"]
    for group in root.groups:
        lines.append(f"    virtual std::unique_ptr<{class_name(group.path, 'En')}> make{pascal(group.name)}() const;")
    lines += ["", "private:",
              "    using Resolver = TranslationEntry (*)(const Translations &);",
              "    static const QHash<QString, Resolver> &flatIndex();"]
    for group in root.groups:
        if group.name in FLAT_ONLY_GROUPS:
            lines.append(f"    const {class_name(group.path, 'En')} &{group.name}() const;")
    for group in root.groups:
        lines.append(f"    mutable std::unique_ptr<{class_name(group.path, 'En')}> m_{camel(group.name)};")
    lines += ["};", ""]
    return "\n".join(lines)


def lazy_accessor(owner, child):
    child_class = class_name(child.path, "En")
    member = f"m_{camel(child.name)}"
    return [f"const {child_class} &{owner}::{child.name}() const",
            "{",
            f"    if (!{member})",
            f"        {member} = make{pascal(child.name)}();",
            f"    return *{member};",
            "}", "",
            f"std::unique_ptr<{child_class}> {owner}::make{pascal(child.name)}() const",
            "{",
            f"    return std::make_unique<{child_class}>();",
            "}", ""]


def flat_resolver(entry):
    accessor = "t." + "().".join(entry.path) + "()." + entry.name
    if not entry.parameters:
        return f"[](const Translations &t) {{ return TranslationEntry({accessor}()); }}"
    names = ", ".join(f'QStringLiteral("{parameter}")' for parameter in entry.parameters)
    fields = ", ".join(f'.{parameter} = arguments.value(QStringLiteral("{parameter}"))'
                       for parameter in entry.parameters)
    return (f"[](const Translations &t) {{ return TranslationEntry(QStringList{{{names}}}, "
            f"[&t](const QVariantMap &arguments) {{ return {accessor}({{{fields}}}); }}); }}")


def english_source(root):
    lines = [HEADER_NOTE, '#include "i18n/translations.h"', ""]
    for group in root.walk():
        if not group.path:
            continue
        name = class_name(group.path, "En")
        lines += [f"{name}::~{name}() = default;", ""]
        for entry in group.entries:
            lines += [accessor_signature(entry, name), "{", f"    return {text_expression(entry)};", "}", ""]
        for child in group.groups:
            lines += lazy_accessor(name, child)
    lines += ["Translations::Translations() = default;", "", "Translations::~Translations() = default;", "",
              "AppLocale Translations::locale() const", "{", "    return AppLocale::en;", "}", ""]
    for group in root.groups:
        lines += lazy_accessor("Translations", group)
    entries = list(root.all_entries())
    lines += ["const QStringList &Translations::keys()", "{", "    static const QStringList names = {"]
    lines += [f'        QStringLiteral("{entry.full_name}"),' for entry in entries]
    lines += ["    };", "    return names;", "}", "",
              "const QHash<QString, Translations::Resolver> &Translations::flatIndex()", "{",
              "    static const QHash<QString, Resolver> index = {"]
    lines += [f'        {{QStringLiteral("{entry.full_name}"), {flat_resolver(entry)}}},' for entry in entries]
    lines += ["    };", "    return index;", "}", "",
              "std::optional<TranslationEntry> Translations::operator[](const QString &fullName) const", "{",
              "    const auto found = flatIndex().constFind(fullName);",
              "    if (found == flatIndex().constEnd())",
              "        return std::nullopt;",
              "    return (*found)(*this);", "}", ""]
    return "\n".join(lines)


def spanish_header(root):
    lines = [HEADER_NOTE, "#pragma once", "", '#include "i18n/translations.h"', "",
             "// The Spanish tree: the same groups, keys and functions as Translations, every",
             "// text in Spanish.",
             "class TranslationsEs : public Translations {",
             "public:",
             "    AppLocale locale() const override;",
             "",
             "protected:"]
    for group in root.groups:
        lines.append(f"    std::unique_ptr<{class_name(group.path, 'En')}> make{pascal(group.name)}() const override;")
    lines += ["};", ""]
    return "\n".join(lines)


def spanish_source(root):
    lines = [HEADER_NOTE, '#include "i18n/translations_es.h"', "", "namespace {", ""]
    for group in root.walk():
        if not group.path:
            continue
        base = class_name(group.path, "En")
        name = class_name(group.path, "Es")
        lines += [f"class {name} final : public {base} {{", "public:"]
        for entry in group.entries:
            signature = accessor_signature(entry).replace(f"const {args_name(entry)}",
                                                          f"const {base}::{args_name(entry)}")
            lines += [f"    {signature} override", "    {", f"        return {text_expression(entry)};", "    }"]
        if group.groups:
            lines += ["", "protected:"]
            for child in group.groups:
                lines += [f"    std::unique_ptr<{class_name(child.path, 'En')}> make{pascal(child.name)}() const override",
                          "    {", f"        return std::make_unique<{class_name(child.path, 'Es')}>();", "    }"]
        lines += ["};", ""]
    lines += ["} // namespace", "", "AppLocale TranslationsEs::locale() const", "{", "    return AppLocale::es;", "}", ""]
    for group in root.groups:
        lines += [f"std::unique_ptr<{class_name(group.path, 'En')}> TranslationsEs::make{pascal(group.name)}() const",
                  "{", f"    return std::make_unique<{class_name(group.path, 'Es')}>();", "}", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--english", required=True, type=Path)
    parser.add_argument("--spanish", required=True, type=Path)
    parser.add_argument("--output", required=True, type=Path)
    options = parser.parse_args()
    try:
        english = read_table(options.english)
        spanish = read_table(options.spanish)
        check_same_shape(english, spanish)
    except (TableError, ValueError) as error:
        print(f"generate_translations: {error}", file=sys.stderr)
        return 1
    options.output.mkdir(parents=True, exist_ok=True)
    (options.output / "translations.h").write_text(english_header(english), encoding="utf-8")
    (options.output / "translations.cpp").write_text(english_source(english), encoding="utf-8")
    (options.output / "translations_es.h").write_text(spanish_header(english), encoding="utf-8")
    (options.output / "translations_es.cpp").write_text(spanish_source(spanish), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
