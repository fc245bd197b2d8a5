import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// The modal frame of the connection dialogs: the user's picture, a title line,
// a question and the answer buttons in one centred row (`buttons`). A click
// outside closes it and sends nothing.
Popup {
    id: root

    property string thumb
    property string title
    property string subtitle
    property color subtitleColor: Theme.white54
    property string question
    property alias buttons: buttonRow.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    width: Math.min(420, (parent ? parent.width : 420) - 40)
    padding: Theme.spacingLarge + 4
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: 28
        color: Theme.popupPanel
        border.color: Theme.faintLine
    }

    Column {
        width: root.availableWidth
        spacing: 0

        AtomUserPFP {
            anchors.horizontalCenter: parent.horizontalCenter
            imageUrl: root.thumb
            radius: 40
            fallbackSize: 40
        }

        Item {
            width: 1
            height: 20
        }

        Label {
            objectName: "connectionDialogTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontName
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Label {
            visible: root.subtitle !== ""
            topPadding: Theme.spacingSmall
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            color: root.subtitleColor
            font.pixelSize: Theme.fontLabel
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }

        Label {
            topPadding: 20
            bottomPadding: 10
            width: parent.width
            text: root.question
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Row {
            id: buttonRow

            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacing
        }
    }
}
