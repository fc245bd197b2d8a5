pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The platform picker: a heading, then the five family cards in a grid of 3, 2
// or 1 columns by width. It edits the caller's PlatformSelection in place; the
// caller reads `selection.ids` when it saves.
Column {
    id: root

    required property PlatformSelection selection

    readonly property int columns: PlatformFamilies.pickerColumns(root.width)
    readonly property real cardWidth: (root.width - (root.columns - 1) * 24) / root.columns

    objectName: "platformsView"
    spacing: 40

    Column {
        id: header

        width: parent.width
        NumberAnimation on opacity {
            from: 0
            to: 1
            duration: Theme.fadeMs
            easing.type: Easing.OutCubic
        }

        Label {
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("PROFILE.PLATFORMS_PAGE.PLATFORMS_MANAGEMENT"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 30
            font.bold: true
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 6
        }

        Label {
            width: parent.width
            text: (TranslationProvider.revision, TranslationProvider.text("PROFILE.PLATFORMS_PAGE.CONFIGURE_NETWORKS"))
            textFormat: Text.PlainText
            color: Theme.white60
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 20
        }

        Rectangle {
            width: parent.width
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Theme.white20
                }
                GradientStop {
                    position: 1
                    color: Theme.transparent
                }
            }
        }
    }

    Flow {
        id: grid

        width: parent.width
        spacing: 24
        SequentialAnimation on opacity {
            PropertyAction {
                value: 0
            }
            PauseAnimation {
                duration: 300
            }
            NumberAnimation {
                to: 1
                duration: Theme.fadeMs
                easing.type: Easing.OutCubic
            }
        }

        Repeater {
            model: PlatformFamilies.pickerFamilies()

            OrganismPlatformCard {
                required property var modelData

                family: modelData
                selection: root.selection
                width: root.cardWidth
            }
        }
    }
}
