import QtQuick
import Quorvane.Components

// The tick of the signed-in user's message: a clock while the service has not
// confirmed it, then one tick (sent), two (delivered), two in blue (read);
// nothing for a deleted message.
AtomIcon {
    id: root

    // ChatMessageStatus position: 0 sent, 1 delivered, 2 read, 3 deleted.
    property int status: 0
    property bool pending: false
    readonly property string kind: root.pending ? "pending" : ["sent", "delivered", "read", "deleted"][root.status] ?? "sent"

    objectName: "messageStatus_" + root.kind
    size: 12
    visible: root.kind !== "deleted"
    width: visible ? implicitWidth : 0
    height: visible ? implicitHeight : 0
    name: root.kind === "pending" ? "schedule" : root.kind === "sent" ? "done" : "done_all"
    color: root.kind === "read" ? Theme.blue : Theme.white70
}
