import QtQuick
import Quorvane.Updater

// Lies invisibly over a scaffold's page and opens the update dialog whenever
// the controller's state asks for a decision, one dialog at a time. The dialog
// is built with the first request: most runs never show it.
Item {
    id: root

    property QtObject controller: null
    // How the restart warning treats a mandatory update; "promptToSaveFirst".
    property string mandatoryReadyToInstallBehavior: "promptToSaveFirst"

    UpdateDialogRequests {
        id: requests

        controller: root.controller
        onOpenRequested: {
            dialogLoader.active = true;
            (dialogLoader.item as UpdateDialogWidget).open();
        }
    }

    Loader {
        id: dialogLoader

        active: false
        sourceComponent: UpdateDialogWidget {
            controller: root.controller // qmllint disable unqualified
            onClosed: requests.dialogClosed() // qmllint disable unqualified
        }
    }
}
