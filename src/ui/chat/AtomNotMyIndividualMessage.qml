import QtQuick
import Quorvane.Chat

// The other user's direct message, left-aligned. While it is on screen with
// status sent it reports itself read (once per message, see ReadReceiptSender);
// under a covering page it is not on screen.
ChatBubbleBase {
    id: root

    // Whether any part of the bubble lies in the list's visible area.
    property bool inView: false

    mine: false

    function report() {
        if (root.inView && root.visible)
            ReadReceiptSender.messageShown(root.messageId, root.status);
    }

    Component.onCompleted: report()
    onInViewChanged: report()
    onVisibleChanged: report()
    onStatusChanged: report()
    onMessageIdChanged: report()
}
