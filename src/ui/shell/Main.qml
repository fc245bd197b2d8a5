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

    Loader {
        anchors.fill: parent
        sourceComponent: Router.notFound ? notFound : Router.inShell ? signedIn : guest
    }

    Component {
        id: signedIn

        CustomScaffold {
            PageHost {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: guest

        UnlogedScaffold {
            PageHost {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: notFound

        NotFoundPage {}
    }

    AlertDialog {}

    ToastOverlay {
        anchors.fill: parent
    }
}
