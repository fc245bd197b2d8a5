import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// The side menu's avatar: the user's picture on a white 24 % disc; expanded, the
// name and the availability beside it. A tap replaces the location with the
// profile editor; Tab reaches the picture, and Return or Space opens it too.
Item {
    id: root

    property bool expanded: false
    readonly property int availability: UserBloc.availability

    implicitHeight: 60

    function openEditor() {
        Router.replace("/settings/edit-profile", null);
    }

    Row {
        x: (Theme.sideMenuWidth - 50) / 2
        height: parent.height
        spacing: Theme.spacing

        AbstractButton {
            objectName: "menuAvatar"
            width: 50
            height: 50
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.EDIT_PROFILE"))
            onClicked: root.openEditor()

            background: Rectangle {
                radius: 25
                color: Theme.white24
            }

            contentItem: Image {
                objectName: "menuAvatarImage"
                source: Images.netRound(UserBloc.image)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            FocusRing {
                radius: width / 2
            }
        }

        Column {
            visible: root.expanded
            width: root.width - Theme.sideMenuWidth - Theme.spacing
            spacing: Theme.spacingSmall
            anchors.verticalCenter: parent.verticalCenter
            clip: true

            Label {
                objectName: "menuUserName"
                width: parent.width
                text: UserBloc.name
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontName
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                horizontalAlignment: Text.AlignHCenter
            }

            Row {
                spacing: Theme.spacingTiny
                anchors.horizontalCenter: parent.horizontalCenter

                AtomIcon {
                    size: 15
                    name: root.availability === 0 ? "check_circle" : (root.availability === 1 ? "group" : "do_not_disturb_on")
                    color: root.availability === 0 ? Theme.green : (root.availability === 1 ? Theme.blueAccent : Theme.red)
                }

                Label {
                    objectName: "menuAvailability"
                    text: (TranslationProvider.revision, ServerErrorTexts.availability(root.availability))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: Theme.fontSmall
                }
            }

            TapHandler {
                onTapped: root.openEditor()
            }
        }
    }
}
