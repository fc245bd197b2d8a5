import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The branding pane of the auth card: a diagonal deep-purple-to-indigo gradient
// with rounded left corners, a gamepad badge, the wordmark and the tagline.
Item {
    id: root

    clip: true

    Rectangle {
        // Wider than the pane so that only the left corners show rounded.
        width: parent.width + 24
        height: parent.height
        radius: 24
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Theme.deepPurple
            }
            GradientStop {
                position: 1
                color: Theme.indigo
            }
        }
        rotation: 0
    }

    Column {
        id: column

        anchors.centerIn: parent
        NumberAnimation on opacity {
            from: 0
            to: 1
            duration: Theme.fadeMs
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 140
            height: 140
            radius: 70
            color: Theme.white10

            AtomIcon {
                anchors.centerIn: parent
                name: "sports_esports"
                size: 80
            }
        }

        Item {
            width: 1
            height: Theme.spacingHuge
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "QUORVANE"
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontWordmark
            font.bold: true
            font.letterSpacing: 6
        }

        Item {
            width: 1
            height: Theme.spacingMedium
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Join the gaming community"
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontHeader
            font.letterSpacing: 1.2
        }
    }
}
