#!/usr/bin/env python3
"""Fails when a text that a QML control draws could be drawn as rich text.

Qt's default format (AutoText) draws a string that looks like markup as rich
text, so a name or title from another user could load remote images or
imitate the client's own controls. In the given folders:
- a Text, Label, TextArea or TextEdit says its textFormat;
- a button, delegate, menu item or tool tip item whose text is not the
  client's own words (a string literal, or a translation without parameters)
  draws it through a content item of its own, which this check then sees;
- a Dialog's title that is not the client's own words comes with a header of
  its own, a GroupBox's with a label of its own;
- a ComboBox and a Tumbler draw their items through a delegate of their own;
- an attached ToolTip.text is the client's own words (any other text goes to
  a ToolTip item with a plain content item)."""
import pathlib
import re
import sys

OBJECT = re.compile(
    r"(?m)^[ \t]*(?:(?:component[ \t]+\w+|[\w.]+)[ \t]*:[ \t]*)?(?:\w+\.)?([A-Z]\w*)[ \t]*\{")
PROPERTY = re.compile(r"(?m)^[ \t]*([\w.]+)[ \t]*:(?!:)")
ATTACHED_TOOL_TIP = re.compile(r"(?m)^[ \t]*ToolTip\.text[ \t]*:")

TEXT_ITEMS = {"Text", "Label", "TextArea", "TextEdit"}
CONTENT_CONTROLS = {
    "AbstractButton", "Button", "ToolButton", "RoundButton", "DelayButton", "TabButton", "CheckBox",
    "RadioButton", "Switch", "ItemDelegate", "CheckDelegate", "RadioDelegate", "SwitchDelegate",
    "SwipeDelegate", "MenuItem", "MenuBarItem", "ToolTip",
}
TITLED = {"Dialog": "header", "GroupBox": "label"}
DELEGATED = {"ComboBox", "Tumbler"}

TRANSLATION = re.compile(r"TranslationProvider\.text\(")
REVISION = re.compile(r"TranslationProvider\.revision")
LITERAL = re.compile(r'"[ ]*"')


def blank(match):
    text = match.group(0)
    if text[0] in "\"'`":
        return '"' + re.sub(r"[^\n]", " ", text[1:-1]) + '"'
    return re.sub(r"[^\n]", " ", text)


def code_only(source):
    """The source with comments blanked and string literals emptied (as "   "),
    lines and positions kept."""
    pattern = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`|//[^\n]*|/\*.*?\*/'
    return re.sub(pattern, blank, source, flags=re.S)


def closing(code, opening):
    """The index of the bracket that closes the one at `opening`."""
    depth = 0
    for end in range(opening, len(code)):
        if code[end] in "([{":
            depth += 1
        elif code[end] in ")]}":
            depth -= 1
            if depth == 0:
                return end
    return len(code)


def value_of(code, start):
    """The expression bound from `start` (just after a property's colon) to the
    end of its statement: brackets balanced, continued while a line ends with an
    operator or the next one starts with one."""
    end = start
    while end < len(code):
        char = code[end]
        if char in "([{":
            end = closing(code, end) + 1
            continue
        if char == ";" or char == "}":
            break
        if char == "\n":
            before = code[start:end].rstrip()
            after = code[end + 1:].lstrip()
            if not (before.endswith(("?", ":", "+", "&&", "||", ",", "(")) or
                    after.startswith(("?", ":", "+", "&&", "||", "."))):
                break
        end += 1
    return code[start:end].strip()


def top_level(value, wanted):
    """The index of the first `wanted` character outside brackets, or -1."""
    depth = 0
    for index, char in enumerate(value):
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        elif char == wanted and depth == 0:
            return index
    return -1


def own_words(value):
    """True for a string literal, a translation without parameters, or a choice
    between them (whatever the condition): no identifier outside a
    translation's key."""
    value = value.strip()
    if value.startswith("{"):
        return False
    question = top_level(value, "?")
    if question >= 0:
        branches = value[question + 1:]
        colon = top_level(branches, ":")
        return colon >= 0 and own_words(branches[:colon]) and own_words(branches[colon + 1:])
    while True:
        match = TRANSLATION.search(value)
        if not match:
            break
        opening = match.end() - 1
        end = closing(value, opening)
        argument = value[opening + 1:end]
        depth = 0
        for char in argument:
            depth += {"(": 1, "[": 1, "{": 1, ")": -1, "]": -1, "}": -1}.get(char, 0)
            if char == "," and depth == 0:
                return False
        value = value[:match.start()] + '""' + value[end + 1:]
    value = LITERAL.sub('""', REVISION.sub("", value))
    return re.search(r"[A-Za-z_$]", value) is None


def own_properties(code, opening):
    """The item's own properties (not those of nested objects) as name -> value,
    given the index of its '{'. A nested object bound to a property reads
    "object"."""
    end = closing(code, opening)
    found = {}
    index = opening + 1
    while index < end:
        char = code[index]
        if char in "([{":
            index = closing(code, index) + 1
            continue
        if char == "\n" or index == opening + 1:
            match = PROPERTY.match(code, index + (char == "\n"))
            if match and match.end() <= end:
                rest = code[match.end():end]
                nested = re.match(r"[ \t]*(?:\w+\.)?[A-Z]\w*[ \t]*\{", rest)
                if nested:
                    found[match.group(1)] = "object"
                    index = closing(code, match.end() + nested.end() - 1) + 1
                    continue
                value = value_of(code, match.end())
                found[match.group(1)] = value
                index = match.end() + len(value)
                continue
        index += 1
    return found


def faults(path):
    code = code_only(path.read_text(encoding="utf-8", errors="replace"))

    def line_of(position):
        return code.count("\n", 0, position) + 1

    for item in OBJECT.finditer(code):
        kind = item.group(1)
        properties = own_properties(code, item.end() - 1)
        line = line_of(item.start())
        if kind in TEXT_ITEMS and "textFormat" not in properties:
            yield line, f"{kind} without an explicit textFormat (Text.PlainText for words from elsewhere)"
        if kind in CONTENT_CONTROLS and "text" in properties and "contentItem" not in properties \
                and not own_words(properties["text"]):
            yield line, f"{kind} draws a text from elsewhere without a plain contentItem"
        if kind in TITLED and "title" in properties and TITLED[kind] not in properties \
                and not own_words(properties["title"]):
            yield line, f"{kind} draws a title from elsewhere without a plain {TITLED[kind]}"
        if kind in DELEGATED and "delegate" not in properties:
            yield line, f"{kind} draws its items without a plain delegate"
    for tip in ATTACHED_TOOL_TIP.finditer(code):
        if not own_words(value_of(code, tip.end())):
            yield line_of(tip.start()), "ToolTip.text from elsewhere (a ToolTip item with a plain contentItem)"


def main(folders):
    found = 0
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*.qml")):
            for line, fault in sorted(faults(path)):
                print(f"{path}:{line}: {fault}")
                found += 1
    if found:
        print(f"{found} text(s) that could be drawn as rich text")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
