pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The window's toast overlay: place it once at the window root. It draws the
// toasts of the Toasts service, newest at the bottom, in the window's overlay
// layer, stacked above every dialog and its dimmer and above the bar that a
// ToastClearance claims. Only a toast's close button takes pointer input: a
// toast may lie over a page's or a dialog's button, and a press on it reaches
// what lies below, as if the toast were not there.
Item {
    id: root

    // Above the dialogs, their dimmers and the menus of the screens.
    readonly property int layerZ: 1000

    anchors.fill: parent

    function kindColor(kind) {
        if (kind === Toasts.Success)
            return Theme.successToast;
        if (kind === Toasts.Error)
            return Theme.errorToast;
        return Theme.popupPanel;
    }

    function kindIcon(kind) {
        if (kind === Toasts.Success)
            return "check_circle";
        if (kind === Toasts.Error)
            return "error";
        return "info";
    }

    Item {
        id: layer

        objectName: "toastLayer"
        parent: root.Overlay.overlay
        anchors.fill: parent
        z: root.layerZ
        // The layer holds only where its toasts are: the overlay takes an item
        // of its own that holds a point outside a modal popup for a place outside
        // that popup, and would keep the wheel from the popup's contents below.
        containmentMask: column

        Column {
            id: column

            objectName: "toastColumn"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            // Above a bar that claims the window's bottom (the room's controls).
            anchors.bottomMargin: Math.max(Theme.spacingHuge, Toasts.bottomClearance + Theme.spacingMedium)
            spacing: Theme.spacingSmall

            Repeater {
                model: Toasts

                delegate: Rectangle {
                    id: toast

                    required property int toastId
                    required property int kind
                    required property string text
                    required property bool filled

                    objectName: "toast"
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    width: Math.min(root.width - 2 * Theme.spacingHuge, Math.max(280, row.implicitWidth + 2 * Theme.spacingMedium))
                    height: row.implicitHeight + 2 * Theme.spacingMedium
                    radius: 12
                    color: toast.filled ? root.kindColor(toast.kind) : Theme.popupPanel
                    border.width: toast.filled ? 0 : 2
                    border.color: root.kindColor(toast.kind)

                    Row {
                        id: row

                        anchors.centerIn: parent
                        spacing: Theme.spacing

                        AtomIcon {
                            name: root.kindIcon(toast.kind)
                            size: 22
                            color: toast.filled ? Theme.white : root.kindColor(toast.kind)
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        Label {
                            objectName: "toastText"
                            text: toast.text
                            textFormat: Text.PlainText
                            color: Theme.white
                            font.pixelSize: Theme.fontBody
                            wrapMode: Text.Wrap
                            width: Math.min(implicitWidth, root.width - 4 * Theme.spacingHuge - 60)
                            anchors.verticalCenter: parent.verticalCenter
                        }

                        AtomIcon {
                            objectName: "toastClose"
                            name: "close"
                            size: 18
                            color: Theme.white70
                            anchors.verticalCenter: parent.verticalCenter

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: Toasts.dismiss(toast.toastId)
                            }
                        }
                    }
                }
            }
        }
    }
}
