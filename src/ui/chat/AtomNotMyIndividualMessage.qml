import QtQuick
import QtQuick.Controls
import Quorvane.Chat

// The other user's direct message, left-aligned. While it is on screen with
// status sent it reports itself read (once per message, see ReadReceiptSender).
ChatBubbleBase {
    id: root

    property string messageId
    // Whether any part of the bubble lies in the list's visible area.
    property bool onScreen: false

    mine: false

    function report() {
        if (root.onScreen)
            ReadReceiptSender.messageShown(root.messageId, root.status);
    }

    Component.onCompleted: report()
    onOnScreenChanged: report()
    onStatusChanged: report()
    onMessageIdChanged: report()
}
