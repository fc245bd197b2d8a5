import QtQuick

// The signed-in window's content: the router's page in the signed-in shell.
CustomScaffold {
    PageHost {
        anchors.fill: parent
    }
}
