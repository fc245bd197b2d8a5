import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A settings page's header: the icon in a tinted 52 x 52 box, the title, an
// optional subtitle, and 20 pixels below a line fading from the accent colour.
Column {
    id: root

    property string icon
    property string title
    property string subtitle
    property color accentColor: Theme.blue

    spacing: Theme.spacingLarge

    Row {
        spacing: Theme.spacingMedium

        Rectangle {
            width: 52
            height: 52
            radius: 14
            color: Theme.withAlpha(root.accentColor, 0.10)

            AtomIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 24
                color: root.accentColor
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingTiny

            Label {
                objectName: "pageHeaderTitle"
                text: root.title
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontPageTitle
                font.bold: true
                font.letterSpacing: 0.3
            }

            Label {
                objectName: "pageHeaderSubtitle"
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                color: Theme.white40
                font.pixelSize: Theme.fontBody
            }
        }
    }

    Rectangle {
        width: root.width
        height: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Theme.withAlpha(root.accentColor, 0.7)
            }
            GradientStop {
                position: 0.65
                color: Theme.transparent
            }
        }
    }
}
