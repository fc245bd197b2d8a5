import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The chat text field: 1 to 5 visible lines, then it scrolls. The main Return
// key without Shift is consumed (down, repeat and up) and sends on key down;
// Shift+Return and the keypad's Enter reach the field as line breaks. The field
// holds the controller's conversation's draft: every edit keeps it, and another
// conversation shows its own. Tab and Shift+Tab leave the field, as in every
// other field, instead of writing a tab.
ScrollView {
    id: root

    required property ChatInputController controller
    property alias text: area.text
    property alias cursorPosition: area.cursorPosition
    readonly property alias field: area
    // The height of one line as the field lays its text out (the font's
    // height leaves out the leading between lines), so that five lines show
    // whole and a longer text scrolls line by line.
    readonly property real lineHeight: area.lineCount > 0 ? area.contentHeight / area.lineCount : metrics.height

    signal sendRequested

    // With a reason (Qt.FocusReason) the focus ring shows as after that input.
    function focusField(reason) {
        area.forceActiveFocus(reason ?? Qt.OtherFocusReason);
    }

    function showDraft() {
        if (area.text === root.controller.draft)
            return;
        area.text = root.controller.draft;
        area.cursorPosition = area.length;
    }

    Component.onCompleted: root.showDraft()

    Connections {
        target: root.controller

        function onDraftChanged() {
            root.showDraft();
        }
    }

    implicitHeight: Math.min(area.implicitHeight, root.lineHeight * 5 + area.topPadding + area.bottomPadding)
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.MESSAGE_PANEL"))

    // The style's own bar, named; replacing it would lose the style's placing.
    Binding {
        target: root.ScrollBar.vertical
        property: "Accessible.name"
        value: (TranslationProvider.revision, TranslationProvider.text("A11Y.SCROLL_MESSAGE"))
    }

    FontMetrics {
        id: metrics

        font: area.font
    }

    TextArea {
        id: area

        textFormat: Text.PlainText
        objectName: "chatInputField"
        placeholderText: TranslationProvider.revision, TranslationProvider.text("CHAT.MESSAGE")
        placeholderTextColor: Theme.white70
        color: Theme.white
        wrapMode: TextEdit.Wrap
        padding: 8
        font.pixelSize: Theme.fontBody
        background: Rectangle {
            radius: 15
            color: "#0CFFFFFF"
        }

        Accessible.name: area.placeholderText
        onTextChanged: root.controller.keepDraft(area.text)
        Keys.onTabPressed: area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        Keys.onPressed: event => {
            if (!root.controller.sendsOnKey(event.key, event.modifiers))
                return;
            event.accepted = true;
            if (!event.isAutoRepeat)
                root.sendRequested();
        }
        Keys.onReleased: event => {
            if (root.controller.sendsOnKey(event.key, event.modifiers))
                event.accepted = true;
        }
    }
}
