import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components

// A named text field of a Form: floating label, optional prefix icon, validator,
// error text under the field, password eye, fade-in after `appearanceDelayMs`.
Item {
    id: root

    property Form form
    property string fieldName
    property string label
    property string initialValue
    property bool password: false
    property string prefixIcon
    // A function from the value to an error text ("" or undefined when it passes).
    property var validator: null
    // "interaction": validate at every edit after the first; "focus": when the focus leaves.
    property string autovalidateMode: "interaction"
    property int appearanceDelayMs: Theme.formFieldDelayMs
    property int inputMethodHints: Qt.ImhNone
    property real contentLeftPadding: Theme.spacingLarge
    property real contentRightPadding: Theme.spacingLarge
    property real contentTopPadding: 18
    property real contentBottomPadding: 10
    // Shown at the right end unless the field is a password field.
    property Item suffix: null
    // The password field's own flag: hidden when the field first appears.
    property bool hidden: true
    property string errorText
    readonly property alias value: input.text
    property alias text: input.text
    readonly property alias input: input

    signal edited(string text)
    signal submitted(string text)

    implicitWidth: 320
    implicitHeight: box.height + (errorLabel.visible ? errorLabel.implicitHeight + Theme.spacingTiny : 0)
    opacity: 0

    function validate() {
        const check = root.validator;
        const error = typeof check === "function" ? check(input.text) : "";
        root.errorText = error ? error : "";
        return root.errorText === "";
    }

    function reset() {
        input.text = root.initialValue;
        root.errorText = "";
        interacted = false;
    }

    property bool interacted: false

    onSuffixChanged: root.placeSuffix()

    function placeSuffix() {
        if (!root.suffix)
            return;
        root.suffix.parent = suffixSlot;
        root.suffix.anchors.centerIn = suffixSlot;
    }

    Component.onCompleted: {
        root.placeSuffix();
        input.text = root.initialValue;
        if (root.form)
            root.form.registerField(root);
        fadeIn.start();
    }
    Component.onDestruction: {
        if (root.form)
            root.form.unregisterField(root);
    }

    SequentialAnimation {
        id: fadeIn

        PauseAnimation {
            duration: root.appearanceDelayMs
        }
        NumberAnimation {
            target: root
            property: "opacity"
            to: 1
            duration: Theme.fadeMs
            easing.type: Easing.OutCubic
        }
    }

    Item {
        id: box

        width: parent.width
        height: 56

        FieldBorder {
            objectName: root.fieldName + "Border"
            anchors.fill: parent
            focused: input.activeFocus
            hasError: root.errorText !== ""
            enabled: root.enabled
        }

        AtomIcon {
            id: prefix

            visible: root.prefixIcon !== ""
            name: root.prefixIcon
            size: 22
            color: Theme.white70
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
        }

        Label {
            id: floatingLabel

            readonly property bool floating: input.activeFocus || input.text !== ""

            text: root.label
            textFormat: Text.PlainText
            color: root.errorText !== "" ? Theme.red : (input.activeFocus ? Theme.blue : Theme.white60)
            font.pixelSize: floating ? Theme.fontSmall : Theme.fontBody
            x: input.x + root.contentLeftPadding
            y: floating ? 4 : (box.height - height) / 2
            Behavior on y {
                NumberAnimation {
                    duration: 150
                }
            }
        }

        TextField {
            id: input

            objectName: root.fieldName + "Input"
            anchors.left: prefix.visible ? prefix.right : parent.left
            anchors.right: suffixArea.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            leftPadding: root.contentLeftPadding
            rightPadding: root.contentRightPadding
            topPadding: root.contentTopPadding
            bottomPadding: root.contentBottomPadding
            color: Theme.white
            font.pixelSize: Theme.fontBody
            echoMode: root.password && root.hidden ? TextInput.Password : TextInput.Normal
            inputMethodHints: root.inputMethodHints
            enabled: root.enabled
            background: null
            // A password field hands out no text while it hides it: its
            // accessible face (see FormFieldAccessible) names it by the label alone.
            readonly property bool passwordField: root.password
            readonly property string accessibleLabel: root.label
            Accessible.name: root.label
            Accessible.passwordEdit: root.password

            onTextEdited: {
                root.interacted = true;
                if (root.autovalidateMode === "interaction")
                    root.validate();
                root.edited(input.text);
            }
            onActiveFocusChanged: {
                if (!activeFocus && root.autovalidateMode === "focus" && root.interacted)
                    root.validate();
            }
            onAccepted: root.submitted(input.text)
        }

        Item {
            id: suffixArea

            anchors.right: parent.right
            anchors.rightMargin: width > 0 ? Theme.spacingSmall : 0
            anchors.verticalCenter: parent.verticalCenter
            width: root.password ? eye.width : (root.suffix && root.suffix.visible ? root.suffix.implicitWidth : 0)
            height: parent.height

            ToolButton {
                id: eye

                objectName: root.fieldName + "Eye"
                visible: root.password
                anchors.centerIn: parent
                text: root.hidden ? "visibility" : "visibility_off"
                font.family: Theme.iconFontFamily
                font.pixelSize: 22
                // Material buttons write their text in capitals, which breaks the icon ligature.
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.grey
                focusPolicy: Qt.StrongFocus
                // A toggle: checked while the password shows.
                checkable: true
                checked: !root.hidden
                Accessible.role: Accessible.Button
                Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.SHOW_PASSWORD"))
                Accessible.checkable: true
                Accessible.checked: eye.checked
                // Also when a screen reader's toggle action checks it, which no click follows.
                onCheckedChanged: root.hidden = !eye.checked

                FocusRing {
                    radius: width / 2
                    outset: 0
                }
            }

            Item {
                id: suffixSlot

                anchors.fill: parent
                visible: !root.password
            }
        }
    }

    Label {
        id: errorLabel

        objectName: root.fieldName + "Error"
        visible: root.errorText !== ""
        text: root.errorText
        textFormat: Text.PlainText
        color: Theme.red
        font.pixelSize: Theme.fontSmall
        anchors.top: box.bottom
        anchors.topMargin: Theme.spacingTiny
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingLarge
        width: parent.width - 2 * Theme.spacingLarge
        wrapMode: Text.Wrap
    }
}
