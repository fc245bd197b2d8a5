import QtQuick
import Quorvane.Components

// The tick of the signed-in user's message: a clock while the service has not
// confirmed it, then one tick (sent), two (delivered), two in blue (read);
// nothing (a zero-size box) for a deleted message.
Item {
    id: root

    // ChatMessageStatus position: 0 sent, 1 delivered, 2 read, 3 deleted.
    property int status: 0
    property bool pending: false
    property int size: 12
    readonly property string kind: root.pending ? "pending" : ["sent", "delivered", "read", "deleted"][root.status] ?? "sent"

    objectName: "messageStatus_" + root.kind
    implicitWidth: root.kind === "deleted" ? 0 : root.size
    implicitHeight: root.kind === "deleted" ? 0 : root.size

    AtomIcon {
        anchors.centerIn: parent
        visible: root.kind !== "deleted"
        size: root.size
        name: root.kind === "pending" ? "schedule" : root.kind === "sent" ? "done" : "done_all"
        color: root.kind === "read" ? Theme.blue : Theme.white70
    }
}
