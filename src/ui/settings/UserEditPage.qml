import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Settings

// The edit-profile page: a new picture-upload holder for each building of the
// page, handed to the profile view.
Flickable {
    id: root

    objectName: "userEditPage"
    contentWidth: width
    contentHeight: Math.max(height, view.implicitHeight)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: NamedScrollBar {}

    EditUserBloc {
        id: editUser
    }

    ViewMyProfile {
        id: view

        width: root.width
        height: Math.max(root.height, implicitHeight)
        editUserBloc: editUser
    }
}
