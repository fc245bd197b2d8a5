import QtQuick
import QtQuick.Controls
import Quorvane.Components

// The search field ("search_input" in a form of its own). Its suffix: a small
// spinner while `loading`; otherwise a clear button while there is text (drawn
// inactive without a clear action); otherwise nothing.
Item {
    id: root

    property string label
    property bool loading: false
    // Called with the new text ("" when cleared).
    property var searchAction: null
    property var clearAction: null
    property alias text: field.text
    readonly property string suffixState: root.loading ? "loading" : (field.text !== "" ? "clear" : "none")

    implicitWidth: 320
    implicitHeight: field.implicitHeight

    Form {
        id: searchForm
    }

    MoleculeTextField {
        id: field

        anchors.left: parent.left
        anchors.right: parent.right
        form: searchForm
        fieldName: "search_input"
        label: root.label
        prefixIcon: "search"
        appearanceDelayMs: 0
        contentLeftPadding: 16
        contentRightPadding: 16
        contentTopPadding: 14
        contentBottomPadding: 14
        autovalidateMode: "interaction"
        onEdited: text => {
            if (root.searchAction)
                root.searchAction(text ? text : "");
        }
        suffix: root.suffixState === "loading" ? spinner : (root.suffixState === "clear" ? clearButton : null)
    }

    Component {
        id: spinner

        BusyIndicator {
            objectName: "searchSpinner"
            implicitWidth: 16
            implicitHeight: 16
            running: true
            opacity: 0.54
        }
    }

    Component {
        id: clearButton

        ToolButton {
            objectName: "searchClear"
            implicitWidth: 30
            implicitHeight: 30
            enabled: root.clearAction !== null
            text: "cancel"
            font.family: Theme.iconFontFamily
            font.pixelSize: 18
            opacity: enabled ? 1 : 0.5
            onClicked: {
                if (root.clearAction)
                    root.clearAction();
            }
        }
    }
}
