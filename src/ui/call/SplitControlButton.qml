import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A toggle with a device menu: a 46-high pill holding the toggle circle, a
// divider and the menu opener.
Rectangle {
    id: root

    property bool active
    property string activeIcon
    property string inactiveIcon
    property color accent: Theme.white
    property string tooltip
    property var devices: []
    property string selectedId

    signal tapped
    signal deviceChosen(string deviceId)

    width: 44 + 1 + 28 + 4
    height: 46
    radius: 23
    color: root.active ? Theme.withAlpha(root.accent, 0.15) : Theme.white8
    border.width: 1
    border.color: root.active ? Theme.withAlpha(root.accent, 0.5) : Theme.white10

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    HoverHandler {
        id: hover
    }

    PlainToolTip {
        visible: hover.hovered && !opener.containsMouse
        text: root.tooltip
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter

        Item {
            width: 44
            height: 44

            AtomIcon {
                objectName: "controlIcon"
                anchors.centerIn: parent
                name: root.active ? root.activeIcon : root.inactiveIcon
                size: 20
                color: root.active ? root.accent : Theme.withAlpha(Theme.white, 0.5)
                font.capitalization: Font.MixedCase
            }
            MouseArea {
                objectName: "splitToggle"
                anchors.fill: parent
                onClicked: root.tapped()
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: root.active ? Theme.withAlpha(root.accent, 0.3) : Theme.withAlpha(Theme.white, 0.15)
        }
        Item {
            width: 28
            height: 44

            AtomIcon {
                anchors.centerIn: parent
                name: "keyboard_arrow_up"
                size: 16
                color: root.active ? Theme.withAlpha(root.accent, 0.8) : Theme.white40
                font.capitalization: Font.MixedCase
            }
            MouseArea {
                id: opener

                objectName: "splitOpener"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: menu.openAbove(root)
            }
            ToolTip.visible: opener.containsMouse
            ToolTip.text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.SELECT_DEVICE"))
        }
    }

    DeviceMenu {
        id: menu

        devices: root.devices
        selectedId: root.selectedId
        accent: root.accent
        onChosen: deviceId => root.deviceChosen(deviceId)
    }
}
