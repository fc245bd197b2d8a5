import QtQuick
import QtQuick.Controls
import Quorvane.Components

// Above the oldest message shown when the page before it could not be loaded:
// a short note and a small button that asks for the page again.
Item {
    id: root

    // Asks for the page again.
    signal retry

    implicitHeight: row.implicitHeight + 12

    Row {
        id: row

        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width)
        spacing: 10

        Label {
            objectName: "olderPageFailed"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - retryButton.width - row.spacing)
            text: TranslationProvider.revision, TranslationProvider.text("CHAT.ERRORS.OLDER_MESSAGES")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.white70
        }

        TextButtonMolecule {
            id: retryButton

            objectName: "olderPageRetry"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 14
            rightPadding: 14
            topPadding: 6
            bottomPadding: 6
            // The pill holds the label: no inset of the style above or below it.
            topInset: 0
            bottomInset: 0
            fontPixelSize: Theme.fontBody
            text: TranslationProvider.revision, TranslationProvider.text("CHAT.RETRY")
            onClicked: root.retry()
        }
    }
}
