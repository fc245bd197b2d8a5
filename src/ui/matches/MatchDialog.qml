import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvane.Components
import Quorvane.Matches

// The match dialog. The owner gets tabs (details, edit while the match was
// waiting or running at the opening, players), fixed when it opens; everybody
// else the read-only view. Its content follows the room's match while open.
Popup {
    id: root

    required property MatchRoomController room
    property bool owner: false
    // The match's status when the dialog opened: it fixes the tabs and whether
    // the form may be edited.
    property int openedStatus: 0
    readonly property var tabs: root.openedStatus <= 1 ? ["details", "edit", "players"] : ["details", "players"]

    function openFor(status) {
        root.openedStatus = status;
        root.owner = root.room.isOwner;
        tabBar.currentIndex = 0;
        root.open();
    }

    objectName: "matchDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    padding: 16
    width: Math.min(root.owner ? 500 : 800, (parent ? parent.width : 800) - 40)
    height: Math.min(700, (parent ? parent.height : 700) - 40)
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Rectangle {
        radius: 16
        color: Theme.popupPanel
        border.color: Theme.faintLine
    }

    Loader {
        anchors.fill: parent
        active: root.visible && !root.owner

        sourceComponent: MatchDialogGuestView {
            room: root.room
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.owner
        spacing: 8

        TabBar {
            id: tabBar

            // Each tab as wide as its label, the width left over shared out:
            // equal widths would cut a long label ("Administrar usuarios").
            readonly property real labelsWidth: {
                let total = 0;
                for (let i = 0; i < tabBar.count; ++i)
                    total += tabBar.itemAt(i) ? tabBar.itemAt(i).implicitWidth : 0;
                return total;
            }

            Layout.fillWidth: true

            Repeater {
                model: root.tabs

                TabButton {
                    required property string modelData

                    objectName: "matchDialogTab_" + modelData
                    width: implicitWidth + Math.max(0, root.availableWidth - tabBar.labelsWidth) / Math.max(1, tabBar.count)
                    font.capitalization: Font.MixedCase
                    text: TranslationProvider.revision, TranslationProvider.text(modelData === "details" ? "UTILS.DETAILS"
                                                                                 : modelData === "edit" ? "MATCH.EDIT_MATCH"
                                                                                                        : "MATCH.MANAGE_USERS")
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabBar.currentIndex

            Repeater {
                model: root.tabs

                Loader {
                    id: tab

                    required property string modelData
                    required property int index

                    active: root.visible && root.owner && tabBar.currentIndex === tab.index
                    sourceComponent: tab.modelData === "details" ? details : tab.modelData === "edit" ? edit : players
                }
            }
        }
    }

    Component {
        id: details

        MatchDialogDetails {
            room: root.room
        }
    }

    Component {
        id: edit

        MatchDialogEditForm {
            room: root.room
            editable: root.openedStatus === 0
            onCloseRequested: root.close()
        }
    }

    Component {
        id: players

        MatchDialogPlayers {
            room: root.room
        }
    }
}
