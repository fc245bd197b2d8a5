pragma ComponentBehavior: Bound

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
    focus: true
    // The dark theme's own dimmer is a light veil; the page goes darker instead.
    Overlay.modal: Rectangle {
        color: Theme.black54
    }
    padding: 16
    width: Math.min(root.owner ? 500 : 800, (parent ? parent.width : 800) - 40)
    height: Math.min(700, (parent ? parent.height : 700) - 40)
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: MatchDialogFrame {}

    PopupAccessibleName {
        popup: root
        name: TranslationProvider.revision, TranslationProvider.text("A11Y.MATCH_DETAILS")
    }

    Loader {
        id: guest

        anchors.fill: parent
        active: root.visible && !root.owner
        Component.onCompleted: guest.setSource(Qt.resolvedUrl("MatchDialogGuestView.qml"), {
            "room": root.room
        })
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
                    Accessible.name: text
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
                    readonly property bool shown: root.visible && root.owner && tabBar.currentIndex === tab.index

                    // Built afresh at each showing, with the edit permission of the opening.
                    function build() {
                        if (!tab.shown) {
                            tab.source = "";
                            return;
                        }
                        const file = tab.modelData === "details" ? "MatchDialogDetails.qml"
                                   : tab.modelData === "edit" ? "MatchDialogEditForm.qml" : "MatchDialogPlayers.qml";
                        const properties = tab.modelData === "edit" ? {
                            "room": root.room,
                            "editable": root.openedStatus === 0
                        } : {
                            "room": root.room
                        };
                        tab.setSource(Qt.resolvedUrl(file), properties);
                    }

                    onShownChanged: tab.build()
                    Component.onCompleted: tab.build()

                    Connections {
                        target: tab.item
                        ignoreUnknownSignals: true

                        function onCloseRequested() {
                            root.close();
                        }
                    }
                }
            }
        }
    }
}
