import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Call

// The side menu's call entry while a call runs: a card with the room's title
// (opens the room page), the microphone, camera and leave buttons when the
// menu is expanded; a round badge that opens the room page when collapsed.
Item {
    id: root

    property bool expanded: false

    objectName: "activeCallControls"
    visible: call.shown
    implicitHeight: visible ? (root.expanded ? card.implicitHeight : 48) : 0

    ActiveCallView {
        id: call
    }

    Rectangle {
        id: card

        visible: root.expanded
        x: Theme.spacing
        width: parent.width - 2 * Theme.spacing
        implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacing
        radius: 10
        color: Theme.white8
        border.color: Theme.white10

        Column {
            id: cardColumn

            x: Theme.spacing
            y: Theme.spacing
            width: parent.width - 2 * Theme.spacing
            spacing: 6

            Item {
                objectName: "callHeader"
                width: parent.width
                height: 20

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.greenAccent

                    Rectangle {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.withAlpha(Theme.greenAccent, 0.3)
                        z: -1
                    }
                }
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.MATCH_ROOM_TITLE"))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 12
                    font.bold: true
                    elide: Text.ElideRight
                }
                AtomIcon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_forward_ios"
                    size: 14
                    color: Theme.white60
                    font.capitalization: Font.MixedCase
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: call.openRoom()
                }
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.white10
            }

            Row {
                width: parent.width

                CallIconButton {
                    objectName: "callMicrophone"
                    width: parent.width / 3
                    iconName: call.microphoneOn ? "mic" : "mic_off"
                    iconColor: call.microphoneOn ? Theme.white : Theme.redAccent
                    tooltip: (TranslationProvider.revision, call.microphoneOn
                              ? TranslationProvider.text("LIVE_ROOM.CONTROLS.MUTE_MIC")
                              : TranslationProvider.text("LIVE_ROOM.CONTROLS.UNMUTE_MIC"))
                    onTapped: call.toggleMicrophone()
                }
                CallIconButton {
                    objectName: "callCamera"
                    width: parent.width / 3
                    iconName: call.cameraOn ? "videocam" : "videocam_off"
                    iconColor: call.cameraOn ? Theme.white : Theme.redAccent
                    tooltip: (TranslationProvider.revision, call.cameraOn
                              ? TranslationProvider.text("LIVE_ROOM.CONTROLS.DISABLE_CAM")
                              : TranslationProvider.text("LIVE_ROOM.CONTROLS.ENABLE_CAM"))
                    onTapped: call.toggleCamera()
                }
                CallIconButton {
                    objectName: "callLeave"
                    width: parent.width / 3
                    iconName: "call_end"
                    iconColor: Theme.white
                    circleColor: Theme.red
                    tooltip: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.CONTROLS.LEAVE_CALL"))
                    onTapped: call.leave()
                }
            }
        }
    }

    Rectangle {
        objectName: "callBadge"
        visible: !root.expanded
        anchors.horizontalCenter: parent.horizontalCenter
        width: 42
        height: 42
        radius: 21
        color: Theme.withAlpha(Theme.greenAccent, 0.3)

        Rectangle {
            anchors.centerIn: parent
            width: 32
            height: 32
            radius: 16
            color: Theme.greenAccent

            AtomIcon {
                anchors.centerIn: parent
                name: "videocam"
                size: 18
                color: Theme.black
                font.capitalization: Font.MixedCase
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: call.openRoom()
        }
        HoverHandler {
            id: badgeHover
        }
        ToolTip.visible: badgeHover.hovered
        ToolTip.text: (TranslationProvider.revision, TranslationProvider.text("LIVE_ROOM.MATCH_ROOM_TITLE"))
    }
}
