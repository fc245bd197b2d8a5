import QtQuick
import Quorvane.Updater

// Lies invisibly over a scaffold's page and opens the update dialog whenever
// the controller's state asks for a decision, one dialog at a time.
Item {
    id: root

    property QtObject controller: null
    // How the restart warning treats a mandatory update; "promptToSaveFirst".
    property string mandatoryReadyToInstallBehavior: "promptToSaveFirst"

    UpdateDialogRequests {
        id: requests

        controller: root.controller
        onOpenRequested: dialog.open()
    }

    UpdateDialogWidget {
        id: dialog

        controller: root.controller
        onClosed: requests.dialogClosed()
    }
}
