import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A round carousel arrow: the icon at 48 in white on a dark translucent disc,
// fully opaque while hovered and half otherwise.
RoundButton {
    id: root

    property string iconName

    width: 48 + 12
    height: 48 + 12
    padding: 6
    opacity: hovered ? 1.0 : 0.5

    Behavior on opacity {
        NumberAnimation {
            duration: 200
        }
    }

    background: Rectangle {
        radius: width / 2
        color: root.pressed ? Theme.white20 : Theme.black54
    }

    contentItem: AtomIcon {
        name: root.iconName
        size: 48
    }
}
