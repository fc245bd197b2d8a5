pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// The top bar: a back group while the router can pop; the language menu and the
// bell on the right.
Item {
    id: root

    // Built with the bell's first tap: the home's first frame does without it.
    property MoleculeNotificationPopup popup: null

    implicitHeight: Theme.topBarHeight

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.faintLine
    }

    AbstractButton {
        id: backGroup

        objectName: "topBarBack"
        visible: Router.canPop
        x: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK"))
        onClicked: Router.pop()

        contentItem: Row {
            spacing: Theme.spacing

            Rectangle {
                width: 36
                height: 36
                radius: 10
                color: Theme.white10

                AtomIcon {
                    anchors.centerIn: parent
                    name: "arrow_back_ios_new"
                    size: 16
                }
            }

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: (TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK"))
                textFormat: Text.PlainText
                color: Theme.dimmedWhite
                font.pixelSize: Theme.fontLabel
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        FocusRing {
            radius: 10
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing

        MoleculeLanguageSelector {
            anchors.verticalCenter: parent.verticalCenter
        }

        AtomTopBarButton {
            id: bell

            onTapped: {
                if (!root.popup)
                    root.popup = popupComponent.createObject(root) as MoleculeNotificationPopup;
                root.popup.openUnder(bell);
            }
        }

        Item {
            width: 50
            height: 1
        }
    }

    Component {
        id: popupComponent

        MoleculeNotificationPopup {}
    }
}
