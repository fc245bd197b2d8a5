import QtQuick
import QtQuick.Controls

// Controls that draw words from elsewhere through Qt's own content items,
// which guess the format; the text-format check must find the first seven.
Column {
    id: root

    property string name: "<img src=\"https://evil.example/x.png\">"

    Button {
        text: root.name
    }

    ItemDelegate {
        text: "Player " + root.name
    }

    ComboBox {
        model: [root.name]
    }

    Item {
        ToolTip.visible: true
        ToolTip.text: root.name
    }

    Dialog {
        title: TranslationProvider.text("NOTIFICATIONS.CONNECTION_REQUEST", {
            "name": root.name
        })
    }

    Menu {
        MenuItem {
            text: root.name.toUpperCase()
        }
    }

    ToolTip {
        text: root.enabled ? root.name : "none"
    }

    Button {
        text: (TranslationProvider.revision, TranslationProvider.text("UTILS.CANCEL"))
    }

    Button {
        text: root.enabled ? "On" : TranslationProvider.text(root.enabled ? "A" : "B")
    }

    Button {
        id: plain

        text: root.name
        contentItem: Label {
            text: plain.text
            textFormat: Text.PlainText
        }
    }

    ComboBox {
        id: box

        model: [root.name]
        delegate: MenuItem {
            required property var modelData

            text: modelData
            contentItem: Text {
                text: box.displayText
                textFormat: Text.PlainText
            }
        }
    }

    Item {
        ToolTip.text: "Refresh"
    }

    Dialog {
        title: root.name
        header: Label {
            text: root.name
            textFormat: Text.PlainText
        }
    }
}
