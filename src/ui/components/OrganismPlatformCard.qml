pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One platform family: a header with the family tile, name and status dot, a
// rule, and its sub-platform toggles three to a row. Active while any toggle is.
Rectangle {
    id: root

    // A row of PlatformSelection.families(), with its "children".
    required property var family
    required property PlatformSelection selection

    readonly property color familyColor: root.family.color
    readonly property bool active: (root.selection.ids, root.selection.anySelected(root.family.children.map(child => child.platformId)))

    objectName: "platformCard" + root.family.platformId
    implicitHeight: content.implicitHeight + 2 * Theme.spacingLarge
    radius: 20
    color: Theme.white2
    border.width: 1
    border.color: root.active ? Theme.withAlpha(root.familyColor, 0.6) : Theme.withAlpha(Theme.white, 0.07)

    Column {
        id: content

        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: 14

        Row {
            width: parent.width
            spacing: 14

            Rectangle {
                id: tile

                width: 52
                height: 52
                radius: 14
                color: Theme.withAlpha(root.familyColor, 0.15)

                Image {
                    anchors.centerIn: parent
                    source: Images.asset(root.family.asset)
                    sourceSize.height: 26
                    height: 26
                    fillMode: Image.PreserveAspectFit
                    opacity: root.active ? 0.9 : 0.54
                }
            }

            Label {
                width: parent.width - tile.width - dot.width - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: root.family.name ? root.family.name : ""
                textFormat: Text.PlainText
                color: root.active ? Theme.white : Theme.white70
                font.pixelSize: 20
                font.bold: true
                font.letterSpacing: 0.3
                elide: Text.ElideRight
            }

            Rectangle {
                id: dot

                objectName: "platformCardDot" + root.family.platformId
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: root.active ? root.familyColor : Theme.transparent
                border.width: 1
                border.color: root.active ? root.familyColor : Theme.white20
                Behavior on color {
                    ColorAnimation {
                        duration: 200
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: root.active ? Theme.withAlpha(root.familyColor, 0.25) : Theme.withAlpha(Theme.white, 0.05)
        }

        Flow {
            id: toggles

            width: parent.width
            spacing: 10

            Repeater {
                model: root.family.children

                AtomPlatformToggle {
                    required property var modelData

                    platform: modelData
                    familyColor: root.familyColor
                    width: (toggles.width - 20) / 3
                    selected: (root.selection.ids, root.selection.isSelected(modelData.platformId))
                    onTapped: root.selection.toggle(modelData.platformId)
                }
            }
        }
    }
}
