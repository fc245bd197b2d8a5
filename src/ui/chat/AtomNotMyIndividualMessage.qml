import QtQuick
import Quorvane.Chat

// The other user's direct message, left-aligned. While it is on screen with
// status sent it reports itself read (once per message, see ReadReceiptSender);
// under a covering page, or in a window hidden, minimised or not active, it is
// not on screen.
ChatBubbleBase {
    id: root

    // Whether any part of the bubble lies in the list's visible area.
    property bool inView: false
    readonly property bool windowInView: root.Window.active && root.Window.visibility !== Window.Minimized
                                         && root.Window.visibility !== Window.Hidden

    mine: false

    function report() {
        if (root.inView && root.visible && root.windowInView)
            ReadReceiptSender.messageShown(root.messageId, root.status);
    }

    Component.onCompleted: report()
    onInViewChanged: report()
    onWindowInViewChanged: report()
    onVisibleChanged: report()
    onStatusChanged: report()
    onMessageIdChanged: report()
}
