import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The message text of every chat bubble: at most 6 lines while collapsed, with
// a link that expands and collapses it (a click on the text does too); web
// addresses in 0xFFA991FF open through the safe-link rule; in match chats
// mentions are green and open nothing.
Column {
    id: root

    property string plain
    property bool mentions: false
    // Direct bubbles put arrows before the links' texts.
    property bool arrows: true
    property real maximumWidth: 300
    property bool expanded: false
    readonly property int collapsedLines: 6
    // Rich text reports no line count: lines are measured against one line's height.
    // The body lays out the whole text whatever height it shows.
    readonly property real lineHeight: Math.max(1, oneLine.contentHeight)
    readonly property int lineCount: Math.round(body.contentHeight / root.lineHeight)
    readonly property bool expandable: root.lineCount > root.collapsedLines
    readonly property string richText: ChatMessageText.richText(root.plain, root.mentions)

    spacing: 2

    Text {
        id: oneLine

        visible: false
        text: "<span>X</span>"
        textFormat: Text.RichText
        font: body.font
    }

    Text {
        id: natural

        visible: false
        text: root.richText
        textFormat: Text.RichText
        font: body.font
    }

    Text {
        id: body

        objectName: "messageText"
        width: Math.min(natural.implicitWidth + 1, root.maximumWidth)
        text: root.richText
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        color: Theme.white
        font.pixelSize: Theme.fontBody
        height: root.expanded || !root.expandable ? contentHeight : root.lineHeight * root.collapsedLines
        clip: true

        Behavior on height {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            cursorShape: body.linkAt(mouseX, mouseY) !== "" || root.expandable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: mouse => {
                const link = body.linkAt(mouse.x, mouse.y);
                if (link !== "") {
                    if (!ChatMessageText.isMention(link))
                        SafeLink.open(link);
                } else if (root.expandable) {
                    root.expanded = !root.expanded;
                }
            }
        }
    }

    Label {
        objectName: "messageToggle"
        visible: root.expandable
        text: TranslationProvider.revision, root.expanded
              ? (root.arrows ? "↑ " : "") + TranslationProvider.text("UTILS.SHOW_LESS")
              : "… " + (root.arrows ? "↓ " : "") + TranslationProvider.text("UTILS.SHOW_MORE")
        textFormat: Text.PlainText
        color: Theme.blueAccent
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold

        TapHandler {
            onTapped: root.expanded = !root.expanded
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
