pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The invited players as chips in list order, wrapped into lines, under an
// "Invited:" heading. No players, nothing drawn.
Column {
    id: root

    // Each a user's object: "_id", "name", "thumb", "username".
    property var users: []

    signal removeRequested(int index)

    visible: root.users.length > 0
    spacing: 12

    Label {
        text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.INVITEDS"))
        textFormat: Text.PlainText
        color: Theme.white54
        font.pixelSize: Theme.fontSmall
        font.letterSpacing: 1.2
    }

    Rectangle {
        width: root.width
        height: chips.implicitHeight + 2 * Theme.spacingSmall
        radius: 12
        color: Theme.black45

        Flow {
            id: chips

            anchors.fill: parent
            anchors.margins: Theme.spacingSmall
            spacing: Theme.spacingSmall

            Repeater {
                model: root.users

                delegate: AtomInvitedUserChip {
                    required property var modelData
                    required property int index

                    objectName: "invitedChip" + index
                    name: modelData.name
                    imageUrl: modelData.thumb
                    onRemoved: root.removeRequested(index)
                }
            }
        }
    }
}
