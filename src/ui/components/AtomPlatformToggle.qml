import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One sub-platform's toggle: icon over name in a rounded tile whose look follows
// the selected and hover states over 180 ms.
Item {
    id: root

    // A row of PlatformSelection.families()' children.
    required property var platform
    required property color familyColor
    property bool selected: false
    readonly property bool hovered: mouse.containsMouse

    signal tapped

    readonly property color contentColor: root.selected ? Theme.withAlpha(root.familyColor, 0.9) : (root.hovered ? Theme.white70 : Theme.white38)

    objectName: "platformToggle" + root.platform.platformId
    implicitHeight: 86

    Rectangle {
        anchors.fill: parent
        radius: 14
        border.width: 1.2
        color: root.selected ? Theme.withAlpha(root.familyColor, 0.12) : (root.hovered ? Theme.withAlpha(Theme.white, 0.05) : Theme.white2)
        border.color: root.selected ? Theme.withAlpha(root.familyColor, 0.8) : (root.hovered ? Theme.white20 : Theme.withAlpha(Theme.white, 0.07))
        Behavior on color {
            ColorAnimation {
                duration: 180
            }
        }
        Behavior on border.color {
            ColorAnimation {
                duration: 180
            }
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingSmall
        spacing: Theme.spacingSmall

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Images.asset(root.platform.asset)
            sourceSize.height: 26
            height: 26
            fillMode: Image.PreserveAspectFit
            opacity: root.selected ? 0.9 : (root.hovered ? 0.7 : 0.38)
            Behavior on opacity {
                NumberAnimation {
                    duration: 180
                }
            }
        }

        Label {
            width: parent.width
            text: root.platform.name ? root.platform.name : ""
            textFormat: Text.PlainText
            color: root.contentColor
            font.pixelSize: 11
            font.letterSpacing: 0.3
            font.weight: root.selected ? Font.DemiBold : Font.Normal
            horizontalAlignment: Text.AlignHCenter
            // A long name ("Series X/S") in a narrow tile is drawn smaller rather than cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
