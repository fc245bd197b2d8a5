import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// Cancels the match after a confirmation; on success the dialog closes and the
// match list replaces the room.
Button {
    id: root

    required property MatchRoomController room

    signal done

    objectName: "cancelMatchButton"
    implicitHeight: 48
    font.capitalization: Font.MixedCase
    Accessible.name: TranslationProvider.revision, TranslationProvider.text("MATCH.CANCEL_MATCH")
    onClicked: confirm.open()

    background: Rectangle {
        radius: 12
        color: Theme.withAlpha(Theme.red, 0.15)
        border.color: Theme.redAccent
    }

    contentItem: Row {
        spacing: 8
        anchors.centerIn: parent

        AtomIcon {
            name: "cancel"
            size: 20
            color: Theme.redAccent
            anchors.verticalCenter: parent.verticalCenter
        }

        Label {
            text: TranslationProvider.revision, TranslationProvider.text("MATCH.CANCEL_MATCH")
            textFormat: Text.PlainText
            color: Theme.redAccent
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MatchCancelAction {
        id: action

        matchId: root.room.matchId
        onCancelled: {
            confirm.close();
            root.done();
            Router.replace("/matches");
        }
        onFailed: confirm.close()
    }

    MatchConfirmDialog {
        id: confirm

        objectName: "cancelMatchConfirm"
        title: TranslationProvider.revision, TranslationProvider.text("MATCH.CANCELL_MATCH_QUESTION")
        rejectText: TranslationProvider.revision, TranslationProvider.text("UTILS.NO")
        acceptText: TranslationProvider.revision, TranslationProvider.text("UTILS.YES")
        image: root.room.gameBackground !== "" ? Images.net(Images.resizeRawgImage(root.room.gameBackground)) : ""
        onAccepted: action.cancel()
    }
}
