import QtQuick
import QtQuick.Controls
import Quorvane.Components

// One action of the update dialogs: an optional icon before its label.
Button {
    id: root

    property string iconName: ""
    property bool showsProgress: false
    property real progress: 0

    flat: true
    font.pixelSize: Theme.fontBody

    contentItem: Row {
        spacing: Theme.spacingSmall

        BusyIndicator {
            visible: root.showsProgress
            width: 18
            height: 18
            running: false
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Theme.transparent
                    border.width: 2
                    border.color: Theme.white20
                }
                Canvas {
                    anchors.fill: parent
                    property real filled: root.progress
                    onFilledChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        ctx.strokeStyle = Theme.lightBlue;
                        ctx.lineWidth = 2;
                        ctx.beginPath();
                        ctx.arc(width / 2, height / 2, width / 2 - 1, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * filled);
                        ctx.stroke();
                    }
                }
            }
        }

        AtomIcon {
            visible: root.iconName !== "" && !root.showsProgress
            name: root.iconName
            size: 18
            color: root.enabled ? Theme.lightBlue : Theme.white38
            anchors.verticalCenter: parent.verticalCenter
        }

        Label {
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.enabled ? Theme.lightBlue : Theme.white38
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
