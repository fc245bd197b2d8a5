import QtQuick
import QtQuick.Layouts
import Quorvane.Components

// One line of the match room's live sessions: an icon, the title, an em dash
// and the subtitle (wrapping onto further lines when the width runs out), and
// an optional trailing item after a gap of 12.
Item {
    id: root

    property string iconName
    property color iconColor: Theme.white
    property string title
    property string subtitle
    property alias trailing: trailingSlot.data

    implicitHeight: Math.max(line.implicitHeight, trailingSlot.implicitHeight)
    implicitWidth: 320

    RowLayout {
        id: line

        anchors.fill: parent
        spacing: 12

        AtomIcon {
            name: root.iconName
            size: 18
            color: root.iconColor
            Layout.alignment: Qt.AlignVCenter
        }

        Flow {
            spacing: 6
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Text {
                objectName: "sessionTitle"
                text: root.title
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontLabel
                font.weight: Font.DemiBold
            }
            Text {
                text: "—"
                textFormat: Text.PlainText
                color: Theme.white30
                font.pixelSize: Theme.fontLabel
            }
            Text {
                objectName: "sessionSubtitle"
                text: root.subtitle
                textFormat: Text.PlainText
                color: Theme.white60
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
                width: Math.min(implicitWidth, parent.width)
            }
        }

        Row {
            id: trailingSlot

            visible: children.length > 0
            spacing: Theme.spacingSmall
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
