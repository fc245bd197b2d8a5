pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The device menu of a control button, opening 12 pixels above it: one
// 48-pixel item per device, the selected one's radio checked in the accent.
Menu {
    id: root

    // [{ "deviceId", "label", "kind" }]
    property var devices: []
    property string selectedId
    property color accent: Theme.blue

    signal chosen(string deviceId)

    objectName: "deviceMenu"

    background: Rectangle {
        implicitWidth: 240
        color: Theme.languageMenu
        radius: 12
        border.color: Theme.white10
    }

    Repeater {
        model: root.devices

        MenuItem {
            id: item

            required property var modelData

            objectName: "deviceItem"
            height: 48
            onTriggered: root.chosen(item.modelData.deviceId)

            contentItem: Row {
                spacing: 10

                AtomIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: item.modelData.deviceId === root.selectedId ? "radio_button_checked" : "radio_button_unchecked"
                    size: 16
                    color: item.modelData.deviceId === root.selectedId ? root.accent : Theme.white38
                    font.capitalization: Font.MixedCase
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: item.width - 60
                    text: item.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    function openAbove(button) {
        root.popup(button, 0, -root.implicitHeight - 12);
    }
}
