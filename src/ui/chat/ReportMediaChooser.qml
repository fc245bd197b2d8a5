import QtQuick
import QtQuick.Dialogs
import Quorvane.Chat
import Quorvane.Components

// The system's file dialog for a report's evidence image; it opens as soon as
// it is built. The report dialog loads it only once its form has found that it
// can open, so a missing dialog module never breaks the report dialog around it.
FileDialog {
    id: root

    required property ReportUserForm form

    objectName: "reportMediaChooser"
    fileMode: FileDialog.OpenFile
    title: (TranslationProvider.revision, TranslationProvider.text("UTILS.SELECT_FILE"))
    acceptLabel: (TranslationProvider.revision, TranslationProvider.text("UTILS.OPEN"))
    rejectLabel: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
    // The drawn dialog shows the filter's patterns beside its buttons: a longer list is cut.
    nameFilters: [(TranslationProvider.revision, TranslationProvider.text("UTILS.IMAGES")) + " (*.png *.jpg *.jpeg)"]
    onAccepted: root.form.chooseMedia(root.selectedFile)
    Component.onCompleted: root.open()
}
