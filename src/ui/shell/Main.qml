import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components
import Quorvane.Services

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

    AlertDialog {}

    ToastOverlay {
        anchors.fill: parent
    }
}
