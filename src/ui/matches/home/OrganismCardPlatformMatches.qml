import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// One platform of the home: its name and icon over its game carousel; nothing for
// a platform without games.
Column {
    id: root

    property int platform
    property var games: []
    property int status

    readonly property var info: TileRules.platformInfo(root.platform)

    objectName: "platformCard" + root.platform
    visible: root.games.length > 0
    height: visible ? implicitHeight : 0
    spacing: Theme.spacingMedium

    Flow {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, platformName.implicitWidth + 20 + 90)
        spacing: 20

        Label {
            id: platformName

            text: root.info.name
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 24
            font.bold: true
            height: 40
            verticalAlignment: Text.AlignVCenter
        }

        AtomPlatformIcon {
            width: 90
            height: 40
            asset: root.info.asset
            tint: Theme.white
        }
    }

    MoleculePlatformMatches {
        width: parent.width
        platform: root.platform
        games: root.games
        status: root.status
    }
}
