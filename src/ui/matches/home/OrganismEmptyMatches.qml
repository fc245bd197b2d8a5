import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The empty-matches panel: a dimmed controller, "no match yet" and the create
// button, larger on windows wider than 800.
Item {
    id: root

    readonly property bool wide: TileRules.wideEmptyPanel(root.Window.width)

    objectName: "emptyMatches"
    implicitHeight: Math.max(root.Window.height - 150, column.implicitHeight)

    Column {
        id: column

        anchors.centerIn: parent
        width: parent.width
        spacing: Theme.spacingLarge

        AtomIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "sports_esports"
            size: root.wide ? 120 : 70
            color: Theme.white30
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (TranslationProvider.revision, TranslationProvider.text("HOME.NO_MATCHES"))
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: root.wide ? 24 : 18
            font.bold: root.wide
            wrapMode: Text.Wrap
        }

        AtomCreateMatchButton {
            anchors.horizontalCenter: parent.horizontalCenter
            scale: root.wide ? 1.4 : 1
        }
    }
}
