import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches

// The chat bar of a user who neither owns nor joined the match: joins on a
// press; a failure leaves its text in place of the button, with no retry.
Item {
    id: root

    required property MatchRoomController room

    objectName: "matchJoin"
    implicitHeight: 56

    BusyIndicator {
        objectName: "matchJoinSpinner"
        anchors.centerIn: parent
        visible: root.room.joining
        running: visible
    }

    FormButton {
        objectName: "matchJoinButton"
        anchors.fill: parent
        visible: !root.room.joining && !root.room.joinFailed
        label: TranslationProvider.revision, TranslationProvider.text("MATCH.JOIN_TO_MATCH")
        pressAction: () => root.room.join()
    }

    Label {
        objectName: "matchJoinError"
        anchors.centerIn: parent
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: root.room.joinFailed
        text: TranslationProvider.revision, TranslationProvider.text("MATCHES.ERRORS.JOIN_FAILED")
        textFormat: Text.PlainText
        color: Theme.red
        wrapMode: Text.Wrap
    }
}
