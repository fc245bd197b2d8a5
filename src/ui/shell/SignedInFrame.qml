import QtQuick

// The signed-in window's content: the router's page in the signed-in shell.
CustomScaffold {
    id: scaffold

    PageHost {
        anchors.fill: parent
        padded: scaffold.shellShown
    }
}
