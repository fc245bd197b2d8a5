import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One icon button of the side menu's call card.
Item {
    id: root

    property string iconName
    property color iconColor: Theme.white
    property color circleColor: Theme.transparent
    property string tooltip

    signal tapped

    height: 32

    Rectangle {
        anchors.centerIn: parent
        width: 30
        height: 30
        radius: 15
        color: root.circleColor

        AtomIcon {
            objectName: "callIcon"
            anchors.centerIn: parent
            name: root.iconName
            size: 18
            color: root.iconColor
            font.capitalization: Font.MixedCase
        }
    }
    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.tapped()
    }

    PlainToolTip {
        visible: area.containsMouse
        text: root.tooltip
    }
}
