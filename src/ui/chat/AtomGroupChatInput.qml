pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Chat
import Quorvane.Components

// The match chat's field with mentions: the candidate users load when it first
// shows, and the field takes text whether or not they have loaded; while the word at the cursor holds "@" the matching candidates
// are listed above the field, and choosing one writes "@" with the user name
// and a space, the cursor after it. Mentions of candidates in the field are
// drawn in amber.
Item {
    id: root

    required property ChatInputController controller
    property var candidateIds: []
    readonly property string text: field.text
    readonly property var suggestions: candidates.status === MentionCandidates.Loaded
                                       ? (candidates.usernames, candidates.suggestions(field.text, field.cursorPosition)) : []

    signal changed(string text)
    signal sendRequested

    function clear() {
        field.text = "";
    }

    // With a reason (Qt.FocusReason) the focus ring shows as after that input.
    function focusField(reason) {
        field.focusField(reason);
    }

    function choose(username) {
        const chosen = candidates.choose(field.text, field.cursorPosition, username);
        field.text = chosen["text"];
        field.cursorPosition = chosen["cursor"];
        field.focusField();
    }

    implicitHeight: field.implicitHeight + 8

    MentionCandidates {
        id: candidates
    }

    // The candidates load when the field first shows, not when it is made: a
    // guest's field is made hidden, before the match row names its players.
    // Then they follow the players as the match row changes.
    Binding {
        target: candidates
        property: "candidateIds"
        value: root.candidateIds
        when: root.visible
        restoreMode: Binding.RestoreNone
    }

    MentionHighlighter {
        textDocument: field.field.textDocument
        usernames: candidates.usernames
        colour: Theme.amberAccent
    }

    AtomChatInput {
        id: field

        controller: root.controller
        y: 4
        width: root.width
        onTextChanged: {
            candidates.edited(field.text);
            root.changed(field.text);
        }
        onSendRequested: root.sendRequested()
    }

    Rectangle {
        objectName: "mentionSuggestions"
        visible: field.visible && root.suggestions.length > 0
        width: root.width
        height: Math.min(300, suggestionList.contentHeight)
        y: field.y - height
        radius: 20
        color: Theme.withAlpha(Theme.black, 0.26)
        z: 10

        ListView {
            id: suggestionList

            anchors.fill: parent
            clip: true
            model: root.suggestions
            delegate: Item {
                id: suggestion

                required property var modelData

                objectName: "mentionSuggestion_" + suggestion.modelData.display
                width: ListView.view.width
                height: 64

                Row {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0

                    Item {
                        width: (root.Window.width > 0 ? root.Window.width : 800) * 0.1
                        height: 1
                    }

                    ChatAvatar {
                        thumb: suggestion.modelData.photo
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    Item {
                        width: 20
                        height: 1
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter

                        Label {
                            text: suggestion.modelData.full_name
                            textFormat: Text.PlainText
                            color: Theme.white
                        }

                        Label {
                            text: "@" + suggestion.modelData.display
                            textFormat: Text.PlainText
                            color: Theme.white70
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                }

                TapHandler {
                    onTapped: root.choose(suggestion.modelData.display)
                }
            }
        }
    }
}
