import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One hit of the partner search: a round 40 x 40 picture, 16 pixels, the text;
// a faint highlight while the pointer is over it.
Rectangle {
    id: root

    property string text
    property string imageUrl

    signal tapped

    implicitHeight: 56
    radius: 10
    color: hover.hovered ? Theme.white8 : Theme.transparent

    Behavior on color {
        ColorAnimation {
            duration: 150
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingSmall
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingMedium

        Rectangle {
            width: 40
            height: 40
            radius: 20
            color: Theme.withAlpha(Theme.grey, 0.35)
            clip: true

            Image {
                anchors.fill: parent
                source: root.imageUrl !== "" ? Images.netRound(root.imageUrl) : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40 - Theme.spacingMedium
            text: root.text
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontBody
            elide: Text.ElideRight
        }
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: root.tapped()
    }
}
