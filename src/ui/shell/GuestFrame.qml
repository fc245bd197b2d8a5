import QtQuick

// The signed-out window's content: the router's page in the guest frame.
UnlogedScaffold {
    PageHost {
        anchors.fill: parent
    }
}
