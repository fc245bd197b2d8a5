pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The game page's matches, one row each: an accent bar, the title, the description
// when there is one, and the date when the match is ahead (the running text once
// it has begun, decided when the row is drawn); the platform's icon at the end.
Column {
    id: root

    property alias model: rows.model
    property int platform

    signal opened(string matchId)

    spacing: Theme.spacing

    Repeater {
        id: rows

        delegate: Rectangle {
            id: row

            required property var model
            readonly property bool hasDescription: row.model.description !== ""
            readonly property bool ahead: MatchDates.isAhead(row.model.date)

            objectName: "gameMatch-" + row.model.matchId
            width: root.width
            height: (row.hasDescription ? 87 : 69) + 2 * Theme.spacingSmall
            radius: 14
            color: hover.hovered ? Theme.white8 : Theme.white2
            border.width: 1
            border.color: Theme.withAlpha(Theme.cyanAccent, 0.35)
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: row.model.title
            Accessible.onPressAction: root.opened(row.model.matchId)
            Keys.onReturnPressed: root.opened(row.model.matchId)
            Keys.onEnterPressed: root.opened(row.model.matchId)
            Keys.onSpacePressed: root.opened(row.model.matchId)

            Rectangle {
                objectName: "gameMatchBar"
                x: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: row.hasDescription ? 87 : 69
                radius: 2
                color: Theme.cyanAccent
            }

            Column {
                x: Theme.spacingSmall + 4 + Theme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - x - icon.width - 2 * Theme.spacingMedium
                spacing: Theme.spacingTiny

                Label {
                    width: parent.width
                    text: row.model.title
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                }

                Label {
                    width: parent.width
                    visible: row.hasDescription
                    text: row.model.description
                    textFormat: Text.PlainText
                    color: Theme.white60
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Row {
                    spacing: Theme.spacingTiny

                    AtomIcon {
                        name: "schedule"
                        size: 16
                        color: row.ahead ? Theme.lightCyan : Theme.lightGreen
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Label {
                        objectName: "gameMatchDate"
                        text: (TranslationProvider.revision, row.ahead ? MatchDates.upcomingDate(row.model.date) : TranslationProvider.text("MATCH.STATUS.RUNNING"))
                        textFormat: Text.PlainText
                        color: row.ahead ? Theme.lightCyan : Theme.lightGreen
                        font.pixelSize: Theme.fontLabel
                    }
                }
            }

            AtomPlatformIcon {
                id: icon

                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingMedium
                anchors.verticalCenter: parent.verticalCenter
                height: 30
                width: 44
                asset: TileRules.platformInfo(root.platform).asset
                tint: Theme.white54
            }

            TapHandler {
                onTapped: root.opened(row.model.matchId)
            }

            FocusRing {
                radius: 14
            }

            HoverHandler {
                id: hover

                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
