pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A pop-up menu button on a translucent black surface; each item is 48 high
// and hands its value to `chosen`.
Rectangle {
    id: root

    property string iconName
    property color iconColor: Theme.white
    property string tooltip
    // [{ "text", "value" }]
    property var items: []

    signal chosen(var value)

    width: 32
    height: 32
    radius: 6
    color: Theme.withAlpha(Theme.black, 0.3)

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    AtomIcon {
        objectName: "menuIcon"
        anchors.centerIn: parent
        name: root.iconName
        size: 18
        color: root.iconColor
        font.capitalization: Font.MixedCase
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: menu.popup()
    }

    PlainToolTip {
        visible: area.containsMouse && !menu.visible
        text: root.tooltip
    }

    Menu {
        id: menu

        objectName: "trackMenu"

        Repeater {
            model: root.items

            MenuItem {
                id: menuItem

                required property var modelData

                height: 48
                text: menuItem.modelData.text
                onTriggered: root.chosen(menuItem.modelData.value)

                contentItem: Label {
                    text: menuItem.text
                    textFormat: Text.PlainText
                    font: menuItem.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
