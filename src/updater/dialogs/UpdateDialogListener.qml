import QtQuick
import QtQuick.Controls
import Quorvane.Updater

// Lies invisibly over the window's page and opens the update dialog whenever
// the controller's state asks for a decision, one dialog at a time. The dialog
// is compiled and built with the first request: most runs never show it.
Item {
    id: root

    objectName: "updateDialogListener"

    property QtObject controller: null

    UpdateDialogRequests {
        id: requests

        controller: root.controller
        onOpenRequested: {
            if (dialogLoader.item)
                (dialogLoader.item as Popup).open();
            else
                dialogLoader.active = true;
        }
    }

    // Loaded by its address and never named here, so that the dialogs compile
    // with the first request and not with the window.
    Loader {
        id: dialogLoader

        active: false
        asynchronous: true
        source: "UpdateDialogWidget.qml"
        onLoaded: {
            const dialog = dialogLoader.item as Popup;
            dialog.closed.connect(requests.dialogClosed);
            dialog.open();
        }
    }

    Binding {
        target: dialogLoader.item
        property: "controller"
        value: root.controller
        when: dialogLoader.item !== null
    }
}
