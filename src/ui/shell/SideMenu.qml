import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Lan
import Quorvane.Call
import Quorvane.Services

// The side menu: the avatar block and the call and LAN slots at the top, the five
// navigation entries, the logout entry at the bottom. Labels show once the box it
// is given is wider than 160 pixels.
Rectangle {
    id: root

    readonly property bool expanded: width > Theme.sideMenuLabelThreshold
    // The slots for the active call and LAN controls.
    property alias callControls: callSlot.data
    property alias lanControls: lanSlot.data

    color: Theme.sideMenu
    clip: true

    Column {
        id: top

        anchors.top: parent.top
        anchors.topMargin: Theme.spacingLarge
        width: parent.width
        spacing: Theme.spacing

        MoleculeMenuAvatar {
            width: parent.width
            expanded: root.expanded
        }

        Column {
            id: callSlot

            width: parent.width

            // Built only while a room is joined: the call's controls reach the
            // room holder, which loads the media devices.
            Loader {
                id: callLoader

                width: parent.width
                active: RoomPresence.joined
                sourceComponent: MoleculeActiveCallControls {}
            }
            Binding {
                target: callLoader.item
                property: "expanded"
                value: root.expanded
                when: callLoader.item !== null
            }
        }

        Column {
            id: lanSlot

            width: parent.width

            MoleculeActiveLanControls {
                width: parent.width
                expanded: root.expanded
            }
        }
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: Theme.spacingSmall

        AtomMenuButton {
            objectName: "menuHome"
            iconName: "home"
            label: (TranslationProvider.revision, TranslationProvider.text("HEADER.HOME"))
            route: "/home-user"
            expanded: root.expanded
        }
        AtomMenuButton {
            objectName: "menuNew"
            iconName: "bolt"
            label: (TranslationProvider.revision, TranslationProvider.text("HEADER.MATCH"))
            route: "/new"
            expanded: root.expanded
        }
        AtomMenuButton {
            objectName: "menuMatches"
            iconName: "sports_esports"
            label: (TranslationProvider.revision, TranslationProvider.text("MATCHES.TITLE"))
            route: "/matches"
            expanded: root.expanded
        }
        AtomMenuButton {
            objectName: "menuChat"
            readonly property int unread: ChatsBloc.unreadCount
            iconName: unread === 0 ? "chat_bubble_outline" : "chat_bubble"
            iconColor: unread === 0 ? Theme.white : Theme.pink
            badge: ScaffoldRules.badgeText(unread)
            label: "Chat"
            route: "/chat"
            expanded: root.expanded
        }
        AtomMenuButton {
            objectName: "menuSettings"
            iconName: "settings"
            label: (TranslationProvider.revision, TranslationProvider.text("HEADER.SETTINGS"))
            route: "/settings"
            expanded: root.expanded
        }
    }

    ItemDelegate {
        id: logout

        objectName: "menuLogout"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLarge
        width: parent.width
        height: 50
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("HEADER.LOGOUT"))
        onClicked: Session.logout()

        contentItem: Row {
            // The icon box sits in the folded menu's middle, as the entries' do.
            leftPadding: (Theme.sideMenuWidth - Theme.menuIconBox) / 2 - logout.leftPadding
            spacing: Theme.spacing

            AtomIcon {
                objectName: "menuLogoutIcon"
                width: Theme.menuIconBox
                name: "power_settings_new"
                size: 28
                color: Theme.red
                anchors.verticalCenter: parent.verticalCenter
            }

            Label {
                visible: root.expanded
                text: (TranslationProvider.revision, TranslationProvider.text("HEADER.LOGOUT"))
                textFormat: Text.PlainText
                color: Theme.white
                font.pixelSize: Theme.fontMenu
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        FocusRing {
            radius: height / 2
            outset: 0
        }
    }
}
