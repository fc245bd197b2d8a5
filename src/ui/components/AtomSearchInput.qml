import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
        suffix: suffixItems
    }

    Item {
        id: suffixItems

        implicitWidth: root.suffixState === "none" ? 0 : 30
        implicitHeight: 30
        visible: root.suffixState !== "none"

        BusyIndicator {
            objectName: "searchSpinner"
            anchors.centerIn: parent
            width: 16
            height: 16
            // The style's own inset would leave a dot of a ring at this size.
            padding: 0
            Material.accent: Theme.white
            visible: root.suffixState === "loading"
            running: visible
            opacity: 0.54
        }

        ToolButton {
            objectName: "searchClear"
            Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.CLEAR_SEARCH"))
            anchors.fill: parent
            visible: root.suffixState === "clear"
            enabled: typeof root.clearAction === "function"
            text: "cancel"
            font.family: Theme.iconFontFamily
            // Material buttons write their text in capitals, which breaks the icon ligature.
            font.capitalization: Font.MixedCase
            font.pixelSize: 18
            opacity: enabled ? 0.54 : 0.3
            onClicked: {
                const clear = root.clearAction;
                if (typeof clear === "function")
                    clear();
            }
        }
    }
}
