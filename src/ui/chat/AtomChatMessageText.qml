import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The message text of every chat bubble: at most 6 lines while collapsed, with
// a link that expands and collapses it (a click on the text does too); web
// addresses in 0xFFA991FF open through the safe-link rule; in match chats
// mentions are green and open nothing. A message longer than the bubble shows
// (ChatMessageText.isCut) stays collapsed: its link opens the whole text in a
// plain-text view instead.
Item {
    id: root

    // The message's id, by which "Show more" reads its whole text.
    property string messageId
    // What the list holds of the message: its start when it is long.
    property string plain
    property bool mentions: false
    // Direct bubbles put arrows before the links' texts.
    property bool arrows: true
    property real maximumWidth: 300
    property bool expanded: false
    readonly property int collapsedLines: 6
    readonly property bool cut: ChatMessageText.isCut(root.plain)
    // Rich text reports no line count: lines are measured against one line's height.
    // The body is laid out once, at the width of its longest line (measured
    // in C++) or at the widest the bubble may be.
    readonly property real lineHeight: Math.max(1, oneLine.contentHeight)
    readonly property int lineCount: Math.round(body.contentHeight / root.lineHeight)
    readonly property bool expandable: root.cut || root.lineCount > root.collapsedLines

    implicitWidth: Math.min(root.maximumWidth, Math.max(Math.ceil(ChatMessageText.naturalWidth(root.plain, body.font)) + 2,
                                                        toggle.visible ? toggle.implicitWidth : 0))
    implicitHeight: body.height + (toggle.visible ? 2 + toggle.height : 0)

    function toggle() {
        if (root.cut)
            wholeText.createObject(Overlay.overlay, {
                messageId: root.messageId,
                plain: root.plain
            });
        else
            root.expanded = !root.expanded;
    }

    Component {
        id: wholeText

        ChatWholeText {}
    }

    Text {
        id: oneLine

        visible: false
        text: "<span>X</span>"
        textFormat: Text.RichText
        font: body.font
    }

    Text {
        id: body

        objectName: "messageText"
        width: root.width
        text: ChatMessageText.richText(root.plain, root.mentions)
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        color: Theme.white
        font.pixelSize: Theme.fontBody
        height: (root.expanded && !root.cut) || !root.expandable ? contentHeight : root.lineHeight * root.collapsedLines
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
                    root.toggle();
                }
            }
        }
    }

    Label {
        id: toggle

        objectName: "messageToggle"
        y: body.height + 2
        visible: root.expandable
        text: TranslationProvider.revision, root.expanded && !root.cut
              ? (root.arrows ? "↑ " : "") + TranslationProvider.text("UTILS.SHOW_LESS")
              : "… " + (root.arrows ? "↓ " : "") + TranslationProvider.text("UTILS.SHOW_MORE")
        textFormat: Text.PlainText
        color: Theme.blueAccent
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold

        TapHandler {
            onTapped: root.toggle()
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
