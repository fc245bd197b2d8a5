import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A round toggle of the control bar, 46 x 46: tinted with its accent while
// active, dim white otherwise; without an action it does not react to taps.
Rectangle {
    id: root

    property bool active
    property string activeIcon
    property string inactiveIcon
    property color accent: Theme.white
    property string tooltip
    property bool tappable: true

    signal tapped

    width: 46
    height: 46
    radius: 23
    color: root.active ? Theme.withAlpha(root.accent, 0.15) : Theme.white8
    border.width: 1
    border.color: root.active ? Theme.withAlpha(root.accent, 0.5) : Theme.white10

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    AtomIcon {
        objectName: "controlIcon"
        anchors.centerIn: parent
        name: root.active ? root.activeIcon : root.inactiveIcon
        size: 20
        color: root.active ? root.accent : Theme.withAlpha(Theme.white, 0.5)
        font.capitalization: Font.MixedCase
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: root.tappable
        onClicked: root.tapped()
    }

    HoverHandler {
        id: hover
    }

    PlainToolTip {
        visible: hover.hovered
        text: root.tooltip
    }
}
