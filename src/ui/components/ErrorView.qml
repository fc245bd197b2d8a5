pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// Shown in place of a page whose view failed to build: a badge, the title, the
// explanation, a reload button (reloadRequested(); the shell then goes to "/")
// and the failure's details in a collapsible section.
Rectangle {
    id: root

    property string details
    property bool detailsOpen: false

    signal reloadRequested

    color: Theme.background

    Column {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 2 * Theme.spacingHuge)
        spacing: Theme.spacingLarge

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 120

            // The red glow: rings fading outwards around the badge.
            Repeater {
                model: 4

                delegate: Rectangle {
                    required property int index

                    anchors.centerIn: parent
                    width: 100 + 6 * (index + 1)
                    height: width
                    radius: width / 2
                    color: Theme.withAlpha(Theme.red, 0.18 - 0.04 * index)
                }
            }

            Rectangle {
                id: badge

                anchors.centerIn: parent
                width: 100
                height: 100
                radius: 50
                color: Theme.withAlpha(Theme.red, 0.15)
                border.width: 2
                border.color: Theme.red

                AtomIcon {
                    anchors.centerIn: parent
                    name: "videogame_asset_off"
                    size: 52
                    color: Theme.red
                }
            }
        }

        Label {
            objectName: "errorViewTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (TranslationProvider.revision, TranslationProvider.text("ERRORS.SERVER.UNKNOWN").toUpperCase())
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: Theme.fontPageTitle
            font.bold: true
            wrapMode: Text.Wrap
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (TranslationProvider.revision, TranslationProvider.text("ERRORS.UI.MAIN"))
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
        }

        MoleculeFormButton {
            objectName: "errorViewReload"
            width: parent.width
            fadeIn: false
            label: (TranslationProvider.revision, TranslationProvider.text("UTILS.RELOAD"))
            pressAction: () => root.reloadRequested()
        }

        Column {
            width: parent.width
            spacing: Theme.spacingSmall

            ItemDelegate {
                objectName: "errorViewDetailsToggle"
                width: parent.width
                text: (TranslationProvider.revision, TranslationProvider.text("ERRORS.UI.TECHNICAL_DETAILS"))
                icon.source: ""
                onClicked: root.detailsOpen = !root.detailsOpen

                AtomIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.detailsOpen ? "expand_less" : "expand_more"
                    color: Theme.white70
                }
            }

            Rectangle {
                objectName: "errorViewDetails"
                visible: root.detailsOpen
                width: parent.width
                height: 200
                radius: 8
                color: Theme.black50
                border.width: 1
                border.color: Theme.white10

                ScrollView {
                    anchors.fill: parent
                    anchors.margins: Theme.spacingSmall
                    clip: true

                    TextArea {
                        readOnly: true
                        text: root.details
                        textFormat: Text.PlainText
                        color: Theme.white70
                        font.family: Theme.monospaceFontFamily
                        font.pixelSize: Theme.fontSmall
                        wrapMode: TextEdit.WrapAnywhere
                        background: null
                        selectByMouse: true
                    }
                }
            }
        }
    }
}
