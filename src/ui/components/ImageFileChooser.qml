import QtQuick
import QtQuick.Dialogs
import Quorvane.Components

// The system's file dialog for one image, in the client's language; it opens as
// soon as it is built. ImageFilePicker builds it when a picture is asked for.
FileDialog {
    id: root

    signal chosen(url file)

    fileMode: FileDialog.OpenFile
    title: (TranslationProvider.revision, TranslationProvider.text("UTILS.SELECT_FILE"))
    acceptLabel: (TranslationProvider.revision, TranslationProvider.text("UTILS.OPEN"))
    rejectLabel: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
    // The drawn dialog shows the filter's patterns beside its buttons: a longer list is cut.
    nameFilters: [(TranslationProvider.revision, TranslationProvider.text("UTILS.IMAGES")) + " (*.png *.jpg *.jpeg)"]
    onAccepted: root.chosen(root.selectedFile)
    Component.onCompleted: root.open()
}
