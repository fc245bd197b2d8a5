import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan

// The match room's LAN panel for one match: the session's state, the start or
// disconnect button and, once connected, the copy button for the address.
MoleculeSessionPanel {
    id: root

    required property string matchId

    objectName: "lanSessionPanel"
    iconName: "settings_ethernet"
    iconColor: view.tone === LanSessionView.Grey ? Theme.grey
                                                 : view.tone === LanSessionView.Green ? Theme.greenAccent : Theme.lightPurple
    title: (TranslationProvider.revision, TranslationProvider.text("LAN.VIRTUAL_LAN"))
    subtitle: view.subtitle

    LanSessionView {
        id: view

        matchId: root.matchId
    }

    // Nothing moves under the pointer as the session changes: the copy
    // button's place is kept while it is hidden, and the main button keeps one
    // width whatever it shows. A click on Copy as it appears then never lands
    // on the button that ends the session.
    trailing: [
        Item {
            width: 36
            height: 36
            visible: view.showsButton

            ToolButton {
                objectName: "lanCopyIp"
                anchors.fill: parent
                visible: view.showsCopy
                onClicked: view.copyIp()

                contentItem: AtomIcon {
                    name: "content_copy"
                    size: 18
                }
            }
        },
        Button {
            id: mainButton

            readonly property bool ringShown: view.action === LanSessionView.Busy || view.action === LanSessionView.Cancel
            readonly property bool red: view.action === LanSessionView.Disconnect || view.action === LanSessionView.Cancel

            objectName: "lanMainButton"
            visible: view.showsButton
            enabled: view.action !== LanSessionView.Busy
            flat: true
            implicitWidth: leftPadding + rightPadding + 18 + Theme.spacingSmall
                           + Math.max(startWords.advanceWidth, disconnectWords.advanceWidth)
            onClicked: view.trigger()

            TextMetrics {
                id: startWords

                font.pixelSize: Theme.fontLabel
                font.weight: Font.DemiBold
                text: (TranslationProvider.revision, TranslationProvider.text("LAN.START_LAN"))
            }
            TextMetrics {
                id: disconnectWords

                font.pixelSize: Theme.fontLabel
                font.weight: Font.DemiBold
                text: (TranslationProvider.revision, TranslationProvider.text("LAN.DISCONNECT"))
            }

            contentItem: Item {
                implicitHeight: childrenRect.height

                Row {
                    anchors.centerIn: parent
                    spacing: Theme.spacingSmall

                    BusyIndicator {
                        visible: mainButton.ringShown
                        running: visible
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        visible: view.action !== LanSessionView.Busy
                        text: (TranslationProvider.revision,
                               TranslationProvider.text(mainButton.red ? "LAN.DISCONNECT" : "LAN.START_LAN"))
                        textFormat: Text.PlainText
                        color: mainButton.red ? Theme.redAccent : Theme.lightPurple
                        font.pixelSize: Theme.fontLabel
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    ]
}
