pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The whole of a message too long for its bubble, over the window: its text
// read from the cache by the message's id (the start the bubble holds stands
// for it until then), in pieces that the list lays out only while they show,
// so that opening it costs the same whatever its length. The close button,
// Escape and a click outside close it.
Popup {
    id: root

    property string messageId
    property string plain

    objectName: "wholeMessage"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    width: Math.min(900, (parent ? parent.width : 900) - 80)
    height: (parent ? parent.height : 700) - 80
    padding: Theme.spacingLarge
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    WholeMessageText {
        id: whole

        messageId: root.messageId
        shown: root.plain
    }

    Component.onCompleted: open()
    onClosed: destroy()

    background: Rectangle {
        radius: 28
        color: Theme.popupPanel
        border.color: Theme.faintLine
    }

    Item {
        anchors.fill: parent

        ListView {
            id: list

            objectName: "wholeMessageText"
            anchors.fill: parent
            anchors.rightMargin: closeButton.width + Theme.spacingSmall
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: whole.pieces
            ScrollBar.vertical: NamedScrollBar {
                objectName: "wholeMessageScrollBar"
                nameKey: "A11Y.SCROLL_MESSAGE"
            }

            delegate: Text {
                required property string modelData

                width: ListView.view.width - Theme.spacing
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.white
                font.pixelSize: Theme.fontBody
            }
        }

        AtomIcon {
            id: closeButton

            objectName: "wholeMessageClose"
            anchors.right: parent.right
            anchors.top: parent.top
            name: "close"
            size: 24
            color: Theme.white70

            TapHandler {
                onTapped: root.close()
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
