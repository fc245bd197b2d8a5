#!/usr/bin/env python3
"""Fails when a Text, Label, TextArea or TextEdit in the given QML folders does not
say its textFormat. Qt's default (AutoText) draws a string that looks like markup
as rich text, so a name or title from another user could load remote images or
imitate the client's own controls."""
import pathlib
import re
import sys

TEXT_ITEM = re.compile(
    r"(?m)^[ \t]*(?:(?:component[ \t]+\w+|[\w.]+)[ \t]*:[ \t]*)?(?:\w+\.)?(Text|Label|TextArea|TextEdit)[ \t]*\{")
FORMAT = re.compile(r"(?m)^[ \t]*textFormat[ \t]*:")


def blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def code_only(source):
    """The source with string literals and comments blanked, lines kept in place."""
    pattern = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`|//[^\n]*|/\*.*?\*/'
    return re.sub(pattern, blank, source, flags=re.S)


def own_body(code, opening):
    """The item's body without its nested objects, given the index of its '{'."""
    depth = 0
    for end in range(opening, len(code)):
        depth += {"{": 1, "}": -1}.get(code[end], 0)
        if depth == 0:
            break
    body = code[opening + 1:end]
    while True:
        flat = re.sub(r"\{[^{}]*\}", "", body)
        if flat == body:
            return body
        body = flat


def loose_items(path):
    code = code_only(path.read_text(encoding="utf-8", errors="replace"))
    for item in TEXT_ITEM.finditer(code):
        if not FORMAT.search(own_body(code, item.end() - 1)):
            yield code.count("\n", 0, item.start()) + 1, item.group(1)


def main(folders):
    found = 0
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*.qml")):
            for line, kind in loose_items(path):
                print(f"{path}:{line}: {kind} without an explicit textFormat "
                      "(Text.PlainText for words from elsewhere)")
                found += 1
    if found:
        print(f"{found} text item(s) without textFormat")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
