import QtQuick
import Quorvane.Components

// Asks the user for one image file through the system's file dialog. The dialog
// is built only when asked for, after checking that it can be: a missing dialog
// module then shows an error instead of breaking the page around it or
// crashing inside Qt. Every pick builds a new dialog.
Loader {
    id: root

    // The dialog's object name, for those who look for it.
    property string dialogName

    signal chosen(url file)
    signal dismissed

    // Opens the dialog; false, with the error shown, when it cannot open.
    function pick() {
        if (!FileDialogs.canOpen()) {
            Toasts.show(Toasts.Error, TranslationProvider.text("ERRORS.LOCAL.FILE_DIALOG"), 4000, true);
            root.dismissed();
            return false;
        }
        root.openDialog();
        return true;
    }

    // Builds and opens the dialog, for a page that has checked in its own way
    // that it can (a form that shows the reason under its field).
    function openDialog() {
        root.source = "";
        root.setSource(Qt.resolvedUrl("ImageFileChooser.qml"), {
            objectName: root.dialogName
        });
    }

    Connections {
        target: root.item

        function onChosen(file) {
            root.chosen(file);
        }

        function onRejected() {
            root.dismissed();
        }
    }
}
