import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Settings

// The user's platforms: the shared picker over a copy of the profile's list
// and the button that saves it.
Flickable {
    id: root

    objectName: "userPlatformsPage"
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    PlatformsEditor {
        id: editor
    }

    PlatformSelection {
        id: selection

        ids: editor.initialIds
    }

    Column {
        id: column

        width: root.width
        spacing: 0

        PlatformsView {
            width: column.width
            selection: selection
        }

        Item {
            width: column.width
            height: saveButton.height + 16

            MoleculeFormButton {
                id: saveButton

                objectName: "savePlatforms"
                x: 8
                y: 8
                width: parent.width - 16
                label: (TranslationProvider.revision, TranslationProvider.text("PROFILE.USER_PAGE.UPDATE"))
                loading: editor.busy
                fadeIn: false
                pressAction: () => editor.save(selection.ids)

                SequentialAnimation on opacity {
                    PropertyAction {
                        value: 0
                    }
                    PauseAnimation {
                        duration: 1000
                    }
                    NumberAnimation {
                        to: 1
                        duration: Theme.fadeMs
                    }
                }
            }
        }
    }
}
