import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// A match card's contents: the game's picture with the platform badge over it,
// the title, the date and the status pill.
Column {
    id: root

    property string title
    property var date
    property int platform
    property int status
    property string gameName
    property string gameBackground

    readonly property var statusKeys: ["MATCH.STATUS.WAITING", "MATCH.STATUS.RUNNING", "MATCH.STATUS.FINISHED", "MATCH.STATUS.CANCELLED"]
    readonly property var statusColors: [Theme.amberAccent, Theme.greenAccent, Theme.blueGrey, Theme.redAccent]

    spacing: Theme.spacingSmall

    AtomGameImage {
        width: parent.width
        height: width * 2 / 3
        name: root.gameName
        image: root.gameBackground
        radius: 12
        expand: false

        Rectangle {
            objectName: "matchPlatformBadge"
            width: badgeIcon.width + 2 * Theme.spacingSmall
            height: 15 + 2 * Theme.spacingSmall
            radius: 8
            color: Theme.black54
            border.width: 1
            border.color: Theme.withAlpha(TileRules.neonColor(root.platform), 0.3)

            AtomPlatformIcon {
                id: badgeIcon

                anchors.centerIn: parent
                height: 15
                width: implicitWidth
                asset: TileRules.platformInfo(root.platform).asset
                tint: TileRules.neonTint(root.platform)
            }
        }
    }

    Label {
        objectName: "matchCardTitle"
        width: parent.width
        text: root.title
        textFormat: Text.PlainText
        color: Theme.cyanAccent
        font.bold: true
        font.pixelSize: Theme.fontTitleSmall
        elide: Text.ElideRight
    }

    Label {
        objectName: "matchCardDate"
        width: parent.width
        text: (TranslationProvider.revision, MatchDates.cardDate(root.date))
        textFormat: Text.PlainText
        color: Theme.white70
        font.pixelSize: Theme.fontLabel
        wrapMode: Text.Wrap
    }

    Rectangle {
        width: pill.implicitWidth + 2 * Theme.spacing
        height: pill.implicitHeight + Theme.spacingTiny * 2
        radius: height / 2
        color: root.statusColors[root.status] ?? Theme.grey

        Label {
            id: pill

            anchors.centerIn: parent
            text: (TranslationProvider.revision, TranslationProvider.text(root.statusKeys[root.status] ?? root.statusKeys[0]))
            textFormat: Text.PlainText
            color: Theme.black
            font.bold: true
            font.pixelSize: Theme.fontSmall
        }
    }
}
