pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The partner search's hits on a rounded panel under a "Results:" heading; the
// list grows with its hits up to 250 pixels and scrolls beyond. No hits, no panel.
Rectangle {
    id: root

    // Each a user's object: "_id", "name", "thumb", "username".
    property var users: []

    signal userSelected(int index, var user)

    visible: root.users.length > 0
    implicitHeight: root.users.length > 0 ? column.implicitHeight + 2 * Theme.spacingMedium : 0
    radius: 12
    color: Theme.popupPanel
    border.width: 1
    border.color: Theme.white10

    Column {
        id: column

        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingSmall

        Label {
            text: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.RESULTS"))
            textFormat: Text.PlainText
            color: Theme.white54
            font.pixelSize: Theme.fontSmall
            font.letterSpacing: 1.2
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.white10
        }

        ListView {
            objectName: "userResults"
            width: parent.width
            height: Math.min(contentHeight, 250)
            clip: true
            interactive: contentHeight > height
            model: root.users
            boundsBehavior: Flickable.StopAtBounds

            delegate: AtomUserResultItem {
                required property var modelData
                required property int index

                objectName: "userResult_" + modelData.username
                width: ListView.view.width
                text: modelData.username
                imageUrl: modelData.thumb
                onTapped: root.userSelected(index, modelData)
            }
        }
    }
}
