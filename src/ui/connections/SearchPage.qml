import QtQuick
import QtQuick.Controls
import Quorvane.Connections
import Quorvane.Components

// Finds other users by a typed text: one query a second after the last edit,
// each hit with its connection icon button.
Item {
    id: root

    objectName: "searchPage"

    UserSearch {
        id: search
    }

    Column {
        id: column

        anchors.fill: parent
        anchors.margins: 10
        spacing: 20

        AtomSearchInput {
            id: field

            objectName: "userSearchField"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 800)
            label: (TranslationProvider.revision, TranslationProvider.text("SEARCH.SEARCH_USERS"))
            searchAction: text => search.edit(text)
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: field.width
            height: column.height - field.height - column.spacing

            BusyIndicator {
                objectName: "userSearchSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: search.shown === UserSearch.Spinner
                running: visible
            }

            Label {
                objectName: "userSearchEmpty"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: search.shown === UserSearch.NoUsers
                text: (TranslationProvider.revision, TranslationProvider.text("SEARCH.NO_USERS_FOUND"))
                textFormat: Text.PlainText
                color: Theme.white60
                font.pixelSize: Theme.fontBody
            }

            OrganismUsersList {
                anchors.fill: parent
                visible: search.shown === UserSearch.Users
                users: visible ? search.users : []
            }
        }
    }
}
