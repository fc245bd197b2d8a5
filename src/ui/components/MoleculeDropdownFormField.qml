pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvane.Components

// A named dropdown of a Form. `entries` is a list of {value, text} with an
// optional `icon` (a Material icon's name) drawn before the text in the list
// and in the box; the open list is drawn on black 87 %.
Item {
    id: root

    property Form form
    property string fieldName
    property string label
    property int appearanceDelayMs: Theme.formFieldDelayMs
    property var entries: []
    property var initialValue
    property string prefixIcon
    property var validator: null
    property string errorText
    readonly property var value: combo.currentIndex >= 0 && combo.currentIndex < root.entries.length ? root.entries[combo.currentIndex].value : undefined

    signal activated(var value)

    implicitWidth: 320
    implicitHeight: 56 + (errorLabel.visible ? errorLabel.implicitHeight + Theme.spacingTiny : 0)
    opacity: 0

    function indexOfValue(wanted) {
        for (let i = 0; i < root.entries.length; ++i) {
            if (root.entries[i].value === wanted)
                return i;
        }
        return -1;
    }

    function validate() {
        const check = root.validator;
        const error = typeof check === "function" ? check(root.value) : "";
        root.errorText = error ? error : "";
        return root.errorText === "";
    }

    function reset() {
        combo.currentIndex = root.indexOfValue(root.initialValue);
        root.errorText = "";
    }

    Component.onCompleted: {
        combo.currentIndex = root.indexOfValue(root.initialValue);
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

    FieldBorder {
        objectName: root.fieldName + "Border"
        anchors.fill: combo
        focused: combo.activeFocus || combo.popup.visible
        hasError: root.errorText !== ""
        enabled: root.enabled
    }

    AtomIcon {
        id: prefix

        visible: root.prefixIcon !== ""
        name: root.prefixIcon
        size: 22
        color: Theme.white70
        x: Theme.spacingMedium
        y: (56 - height) / 2
    }

    Label {
        text: root.label
        textFormat: Text.PlainText
        color: Theme.white60
        font.pixelSize: Theme.fontSmall
        x: (prefix.visible ? prefix.x + prefix.width : 0) + Theme.spacingLarge
        y: 4
    }

    ComboBox {
        id: combo

        objectName: root.fieldName + "Combo"
        width: parent.width
        height: 56
        leftPadding: (prefix.visible ? prefix.width + Theme.spacingMedium : 0) + Theme.spacingLarge
        topPadding: 14
        model: root.entries
        textRole: "text"
        flat: true
        background: null
        onActivated: index => root.activated(root.entries[index].value)
        delegate: PlainComboBoxEntry {
            box: combo
            iconRole: "icon"
        }
        // Built without ids: the content is a deferred property.
        contentItem: Item {
            readonly property string iconName: combo.currentIndex >= 0 && combo.currentIndex < root.entries.length && root.entries[combo.currentIndex].icon ? root.entries[combo.currentIndex].icon : ""
            readonly property color textColor: combo.enabled ? combo.Material.foreground : combo.Material.hintTextColor

            AtomIcon {
                objectName: root.fieldName + "ChosenIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: parent.iconName !== ""
                name: parent.iconName
                size: 20
                color: parent.textColor
            }

            Label {
                x: parent.iconName !== "" ? 20 + Theme.spacingSmall : 0
                width: parent.width - x
                height: parent.height
                text: combo.displayText
                textFormat: Text.PlainText
                font: combo.font
                color: parent.textColor
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
        popup.background: Rectangle {
            color: Theme.black87Panel
            radius: 12
        }
    }

    Label {
        id: errorLabel

        visible: root.errorText !== ""
        text: root.errorText
        textFormat: Text.PlainText
        color: Theme.red
        font.pixelSize: Theme.fontSmall
        y: 56 + Theme.spacingTiny
        x: Theme.spacingLarge
    }
}
