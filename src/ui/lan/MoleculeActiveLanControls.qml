import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan

// The side menu's LAN entry while a session is up or on its way: a card with
// the state, the address and the disconnect action when the menu is expanded,
// a round badge when it is collapsed. Nothing otherwise.
Item {
    id: root

    property bool expanded: false

    readonly property color accent: view.connected ? Theme.greenAccent : Theme.orangeAccent

    objectName: "activeLanControls"
    visible: view.inMenu
    implicitHeight: visible ? (root.expanded ? card.implicitHeight : 48) : 0

    LanSessionView {
        id: view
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

            Row {
                spacing: Theme.spacingSmall
                width: parent.width

                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    color: root.accent
                    anchors.verticalCenter: parent.verticalCenter

                    Rectangle {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        radius: 7
                        color: Theme.withAlpha(root.accent, 0.3)
                        z: -1
                    }
                }
                Text {
                    text: (TranslationProvider.revision, TranslationProvider.text("LAN.VIRTUAL_LAN"))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontSmall
                    font.bold: true
                    elide: Text.ElideRight
                    width: parent.width - 16
                }
            }

            Row {
                visible: view.connected && view.ip !== ""
                spacing: Theme.spacingTiny

                Text {
                    objectName: "menuLanIp"
                    text: view.ip
                    textFormat: Text.PlainText
                    color: Theme.white60
                    font.family: Theme.monospaceFontFamily
                    font.pixelSize: 11
                    anchors.verticalCenter: parent.verticalCenter
                }
                ToolButton {
                    objectName: "menuLanCopyIp"
                    width: 24
                    height: 24
                    onClicked: view.copyIp()

                    contentItem: AtomIcon {
                        name: "content_copy"
                        size: 12
                        color: Theme.white60
                    }
                }
            }

            Text {
                visible: view.inProgress && view.statusMessage !== ""
                text: view.statusMessage
                textFormat: Text.PlainText
                color: Theme.withAlpha(Theme.white, 0.5)
                font.pixelSize: 10
                width: parent.width
                wrapMode: Text.Wrap
            }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.white10
            }

            Row {
                visible: view.inProgress
                spacing: Theme.spacingSmall
                anchors.horizontalCenter: parent.horizontalCenter

                BusyIndicator {
                    running: visible
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: view.progressText
                    textFormat: Text.PlainText
                    color: Theme.orangeAccent
                    font.pixelSize: 11
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            ItemDelegate {
                objectName: "menuLanDisconnect"
                visible: view.connected || (view.inProgress && !view.disconnecting)
                anchors.horizontalCenter: parent.horizontalCenter
                height: 28
                onClicked: view.disconnectSession()

                contentItem: Text {
                    text: (TranslationProvider.revision, TranslationProvider.text("LAN.DISCONNECT"))
                    textFormat: Text.PlainText
                    color: Theme.redAccent
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }

    Rectangle {
        objectName: "menuLanBadge"
        visible: !root.expanded
        anchors.horizontalCenter: parent.horizontalCenter
        width: 42
        height: 42
        radius: 21
        color: Theme.withAlpha(Theme.purple, 0.35)

        Rectangle {
            anchors.centerIn: parent
            width: 32
            height: 32
            radius: 16
            color: root.accent

            AtomIcon {
                visible: !view.inProgress
                anchors.centerIn: parent
                name: "settings_ethernet"
                size: 18
                color: Theme.black
            }
            BusyIndicator {
                visible: view.inProgress
                running: visible
                anchors.centerIn: parent
                width: 22
                height: 22
                palette.dark: Theme.black
            }
        }

        HoverHandler {
            id: badgeHover
        }

        PlainToolTip {
            visible: badgeHover.hovered
            text: view.tooltip
        }
    }
}
