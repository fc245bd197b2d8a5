import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components
import Quorvane.Services
import Quorvane.Updater

ApplicationWindow {
    id: root

    objectName: "mainWindow"
    title: "Quorvane"
    width: 1100
    height: 800
    // Start-up shows the window once it has placed it.
    visible: false
    color: Theme.background

    Material.theme: Material.Dark
    Material.background: Theme.background

    // Each frame is read when first shown: a guest's start compiles nothing of
    // the signed-in shell, and a signed-in start nothing of the guest pages.
    Loader {
        anchors.fill: parent
        source: Router.notFound ? "NotFoundPage.qml" : Router.inShell ? "SignedInFrame.qml" : "GuestFrame.qml"
    }

    // Over either frame, so that a dialog stays open when the person signs in
    // or out; start-up fills the slot after the first frame.
    Loader {
        anchors.fill: parent
        active: UpdaterSlot.controller !== null
        asynchronous: true
        sourceComponent: UpdateDialogListener {
            controller: UpdaterSlot.controller
        }
    }

    ClosingPopupPassThrough {}

    AlertDialog {}

    ToastOverlay {
        anchors.fill: parent
    }
}
