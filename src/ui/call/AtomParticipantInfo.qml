import QtQuick
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Call

// A tile's badge: avatar (normal layout only), title and handle, then the
// status icons. Compact below 180 logical pixels.
Rectangle {
    id: root

    required property ParticipantUser user
    property string participantName
    property string identity
    property bool audioAvailable
    // 0 unknown, 1 lost, 2 poor, 3 good, 4 excellent.
    property int quality
    property bool screenShare
    property bool encrypted

    readonly property bool compact: RoomTileRules.compactBadge(root.width)
    readonly property int iconSize: root.compact ? 12 : 14
    readonly property int padding: root.compact ? 4 : 8

    objectName: "participantBadge"
    implicitHeight: line.implicitHeight + 2 * root.padding
    color: Theme.withAlpha(Theme.black, 0.6)
    radius: root.compact ? 4 : 8

    RowLayout {
        id: line

        anchors.fill: parent
        anchors.margins: root.padding
        spacing: root.compact ? 4 : 8

        Item {
            visible: !root.compact
            implicitWidth: 24
            implicitHeight: 24

            Image {
                id: avatar

                objectName: "badgeAvatar"
                anchors.fill: parent
                visible: root.user.known && root.user.thumb !== "" && status !== Image.Error
                source: root.user.known && root.user.thumb !== "" ? Images.net(root.user.thumb) : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            AtomIcon {
                anchors.centerIn: parent
                visible: !avatar.visible
                name: "account_circle"
                size: 24
                color: root.user.known && root.user.thumb !== "" ? Theme.white : Theme.white70
            }
        }

        Column {
            Layout.fillWidth: true

            Text {
                objectName: "badgeTitle"
                width: parent.width
                text: RoomTileRules.badgeTitle(root.user.known ? root.user.name : "", root.participantName, root.identity)
                textFormat: Text.PlainText
                color: Theme.white
                font.bold: true
                font.pixelSize: root.compact ? 10 : 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "badgeHandle"
                width: parent.width
                visible: !root.compact && text !== ""
                text: RoomTileRules.badgeHandle(root.user.known, root.user.username)
                textFormat: Text.PlainText
                color: Theme.white70
                font.pixelSize: 10
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        AtomIcon {
            objectName: "badgeAudio"
            name: root.screenShare ? "monitor" : root.audioAvailable ? "mic" : "mic_off"
            size: root.iconSize
            color: root.screenShare || root.audioAvailable ? Theme.white : Theme.red
        }
        AtomIcon {
            objectName: "badgeQuality"
            visible: root.quality !== 0
            name: root.quality === 2 ? "wifi_off" : "wifi"
            size: root.iconSize
            color: root.quality === 2 ? Theme.red : root.quality === 4 ? Theme.green : root.quality === 3
                                                                         ? Theme.orangeAccent : Theme.white
        }
        AtomIcon {
            objectName: "badgeLock"
            name: root.encrypted ? "lock" : "lock_open"
            size: root.iconSize
            color: root.encrypted ? Theme.green : Theme.red
        }
    }
}
