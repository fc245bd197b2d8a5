import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The copy button of a bubble over a window-wide layer: a click anywhere else
// closes it; the button copies the whole message (also a collapsed one) and,
// while the bubble is still shown, confirms with "UTILS.MESSAGE_COPIED".
Item {
    id: root

    // The message's id, by which its whole text is read, and the start the bubble holds.
    property string messageId
    property string plain
    property color accent: Theme.white20
    property Item bubble
    // The bubble and the tap in window coordinates (CopyOverlayPlacement).
    property int bubbleKind: CopyOverlayPlacement.OwnDirect
    property real bubbleLeft: 0
    property real bubbleWidth: 0
    property real tapY: 0
    // The message column the bubble lies in, in window coordinates: the button stays inside it.
    property real columnLeft: 0
    property real columnWidth: 0
    readonly property point place: CopyOverlayPlacement.place(root.bubbleKind, root.bubbleLeft, root.bubbleWidth,
                                                              root.tapY, Qt.size(root.width, root.height),
                                                              root.columnLeft, root.columnWidth, button.width)

    anchors.fill: parent
    z: 1000

    WholeMessageText {
        id: whole

        messageId: root.messageId
        shown: root.plain
        onCopied: {
            if (root.bubble)
                Toasts.show(Toasts.Plain, TranslationProvider.text("UTILS.MESSAGE_COPIED"), 1000, false);
            root.destroy();
        }
    }

    MouseArea {
        objectName: "copyOverlayLayer"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: root.destroy()
    }

    Rectangle {
        id: button

        objectName: "copyButton"
        x: root.place.x
        y: root.place.y
        width: row.implicitWidth + 32
        height: row.implicitHeight + 20
        radius: 12
        color: "#FF1E1E2E"
        border.width: 1
        border.color: root.accent

        Row {
            id: row

            anchors.centerIn: parent
            spacing: Theme.spacingSmall

            AtomIcon {
                name: "content_copy"
                size: 16
                color: Theme.withAlpha(Theme.white, 0.8)
                anchors.verticalCenter: parent.verticalCenter
            }

            Label {
                text: TranslationProvider.revision, TranslationProvider.text("UTILS.COPY")
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontLabel
                color: Theme.withAlpha(Theme.white, 0.9)
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                button.visible = false;
                whole.copy();
            }
        }
    }
}
