import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services
import Quorvane.Settings

// The profile card (picture, name, user name, account deletion) beside the
// profile form, once the profile has loaded.
Item {
    id: root

    property EditUserBloc editUserBloc

    implicitHeight: profileEditor.status === ProfileEditor.Loaded ? content.implicitHeight + 64 : 200

    ProfileEditor {
        id: profileEditor
    }

    BusyIndicator {
        objectName: "profileLoading"
        anchors.centerIn: parent
        running: profileEditor.status === ProfileEditor.Loading
        visible: running
    }

    Label {
        objectName: "profileLoadFailed"
        anchors.centerIn: parent
        visible: profileEditor.status === ProfileEditor.Failed
        text: (TranslationProvider.revision, TranslationProvider.text("ERRORS.LOCAL.LOADING_USER"))
        textFormat: Text.PlainText
        color: Theme.white70
        font.pixelSize: Theme.fontTitleSmall
    }

    Column {
        id: content

        visible: profileEditor.status === ProfileEditor.Loaded
        x: 48
        y: 32
        width: root.width - 96
        spacing: 0

        Label {
            width: parent.width
            text: "User Settings"
            textFormat: Text.PlainText
            color: Theme.white
            font.pixelSize: 32
            font.bold: true
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 8
        }

        Label {
            width: parent.width
            text: "Manage your profile, identity, and notification preferences."
            textFormat: Text.PlainText
            color: Theme.white70
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 32
        }

        Row {
            id: columns

            readonly property real part: (content.width - 32) / 3

            width: content.width
            spacing: 32

            Column {
                width: columns.part
                spacing: 20

                Rectangle {
                    width: parent.width
                    height: card.implicitHeight + 48
                    radius: 12
                    color: Theme.withAlpha(Theme.black, 0.12)

                    Column {
                        id: card

                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 0

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 154
                            height: 154
                            radius: 77
                            color: Theme.transparent
                            border.width: 2
                            border.color: Theme.white24

                            AtomProfilePicture {
                                objectName: "profilePicture"
                                anchors.centerIn: parent
                                width: 150
                                height: 150
                                round: true
                                imageUrl: UserBloc.image
                                editUserBloc: root.editUserBloc
                                onUploaded: (thumb, image) => UserBloc.updateImages(thumb, image)
                            }
                        }

                        Item {
                            width: 1
                            height: 24
                        }

                        Label {
                            id: cardName

                            objectName: "profileCardName"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: UserBloc.name
                            textFormat: Text.PlainText
                            color: Theme.white
                            font.pixelSize: 22
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1

                            HoverHandler {
                                id: cardNameHover
                            }

                            PlainToolTip {
                                objectName: "profileCardNameTip"
                                visible: cardNameHover.hovered && cardName.truncated
                                text: cardName.text
                            }
                        }

                        Item {
                            width: 1
                            height: 4
                        }

                        Label {
                            objectName: "profileCardUsername"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "@" + UserBloc.username
                            textFormat: Text.PlainText
                            color: Theme.usernameLilac
                            font.pixelSize: 16
                            elide: Text.ElideRight
                        }
                    }
                }

                OrganismDeleteAccountButton {
                    width: parent.width
                }
            }

            OrganismEditUserForm {
                width: columns.part * 2
                editor: profileEditor
            }
        }
    }
}
