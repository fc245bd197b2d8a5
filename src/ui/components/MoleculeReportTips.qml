pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The report form's tips panel and its privacy note.
Column {
    id: root

    property var tips: []
    property string title
    property string note

    spacing: Theme.spacingMedium

    Rectangle {
        width: root.width
        height: tipsColumn.implicitHeight + 2 * Theme.spacingMedium
        radius: 14
        color: Theme.white2

        Column {
            id: tipsColumn

            x: Theme.spacingMedium
            y: Theme.spacingMedium
            width: parent.width - 2 * Theme.spacingMedium
            spacing: 14

            Row {
                spacing: Theme.spacing

                Rectangle {
                    width: 38
                    height: 38
                    radius: 10
                    color: Theme.withAlpha(Theme.blue, 0.12)

                    AtomIcon {
                        anchors.centerIn: parent
                        name: "lightbulb"
                        size: 20
                        color: Theme.blue
                    }
                }

                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontTitleSmall
                    font.weight: Font.DemiBold
                }
            }

            Repeater {
                model: root.tips

                delegate: Row {
                    id: tip

                    required property string modelData

                    spacing: Theme.spacing
                    width: tipsColumn.width

                    Rectangle {
                        y: 6
                        width: 6
                        height: 6
                        radius: 3
                        color: Theme.blue
                    }

                    Label {
                        width: parent.width - 16
                        text: tip.modelData
                        textFormat: Text.PlainText
                        color: Theme.white54
                        font.pixelSize: Theme.fontLabel
                        lineHeight: 1.5
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    Row {
        spacing: Theme.spacing
        width: root.width

        AtomIcon {
            name: "lock"
            size: 16
            color: Theme.white24
        }

        Label {
            width: parent.width - 26
            text: root.note
            textFormat: Text.PlainText
            color: Theme.white30
            font.pixelSize: Theme.fontSmall
            lineHeight: 1.5
            wrapMode: Text.Wrap
        }
    }
}
