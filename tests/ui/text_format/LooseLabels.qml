import QtQuick
import QtQuick.Controls

// Text items that leave their format to Qt's guess; the text-format check must find all four.
Column {
    property string name: "{ a name with braces }"

    Label {
        text: parent.name
        // textFormat: Text.PlainText
    }

    Text {
        text: "textFormat: Text.PlainText"

        Text {
            textFormat: Text.PlainText
        }
    }

    Item {
        Label { text: "one line" }
    }

    component Caption: TextEdit {
        readOnly: true
    }

    Label {
        textFormat: Text.PlainText
        text: "explicit, not reported"
    }
}
