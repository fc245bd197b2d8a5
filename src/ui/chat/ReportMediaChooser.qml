import QtQuick
import QtQuick.Dialogs
import Quorvane.Chat

// The system's file dialog for a report's evidence image; it opens as soon as
// it is built. The report dialog loads it only once its form has found that it
// can open, so a missing dialog module never breaks the report dialog around it.
FileDialog {
    id: root

    required property ReportUserForm form

    objectName: "reportMediaChooser"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
    onAccepted: root.form.chooseMedia(root.selectedFile)
    Component.onCompleted: root.open()
}
