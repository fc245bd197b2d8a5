import QtQuick
import QtQuick.Controls
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 600
    height: 600

    Form {
        id: testForm
    }

    Component {
        id: passwordField

        MoleculeTextField {
            width: 400
            form: testForm
            fieldName: "password"
            label: "Password"
            password: true
            appearanceDelayMs: 0
            suffix: Text {
                objectName: "givenSuffix"
                text: "x"
            }
        }
    }

    Component {
        id: nameField

        MoleculeTextField {
            width: 400
            form: testForm
            fieldName: "name"
            initialValue: "Ana"
            appearanceDelayMs: 0
            validator: value => FormValidators.required(value)
        }
    }

    Component {
        id: plainField

        MoleculeTextField {
            width: 400
            fieldName: "plain"
            label: "Name"
            appearanceDelayMs: 0
            validator: value => value === "bad" ? "Wrong" : ""
        }
    }

    TextField {
        id: elsewhere
    }

    Component {
        id: formButton

        MoleculeFormButton {
            width: 300
            label: "Send"
            fadeIn: false
        }
    }

    Component {
        id: searchInput

        AtomSearchInput {
            width: 400
        }
    }

    TestCase {
        name: "FormControls"
        when: windowShown

        function test_passwordEyeFlipsTheHiddenFlag() {
            const field = createTemporaryObject(passwordField, root);
            const eye = findChild(field, "passwordEye");
            verify(eye.visible);
            compare(field.input.echoMode, TextInput.Password);
            compare(eye.text, "visibility");
            mouseClick(eye);
            compare(field.input.echoMode, TextInput.Normal);
            compare(eye.text, "visibility_off");
            mouseClick(eye);
            compare(field.input.echoMode, TextInput.Password);
            verify(!findChild(field, "givenSuffix").parent.visible);
        }

        function test_formValidatesResetsAndReads() {
            const field = createTemporaryObject(nameField, root);
            compare(testForm.value("name"), "Ana");
            verify(testForm.validate());
            field.text = "";
            verify(!testForm.validate());
            verify(field.errorText !== "");
            compare(findChild(field, "nameError").visible, true);
            field.text = "Luis";
            compare(testForm.values().name, "Luis");
            testForm.reset();
            compare(testForm.value("name"), "Ana");
            compare(field.errorText, "");
        }

        function test_loadingButtonIgnoresPresses() {
            let presses = 0;
            const button = createTemporaryObject(formButton, root, {
                pressAction: () => presses++,
                loading: true
            });
            mouseClick(button);
            compare(presses, 0);
            verify(findChild(button, "formButtonSpinner").visible);
            verify(!findChild(button, "formButtonLabel").visible);
            button.loading = false;
            mouseClick(button);
            compare(presses, 1);
        }

        function test_buttonWithoutActionHasNoOutline() {
            const button = createTemporaryObject(formButton, root);
            compare(button.background.border.width, 0);
            verify(!button.enabled);
            button.pressAction = () => {};
            compare(button.background.border.width, 2);
        }

        function test_searchSuffixStates() {
            let searched = [];
            const input = createTemporaryObject(searchInput, root, {
                searchAction: text => searched.push(text)
            });
            compare(input.suffixState, "none");
            input.loading = true;
            compare(input.suffixState, "loading");
            input.text = "zelda";
            compare(input.suffixState, "loading");
            input.loading = false;
            compare(input.suffixState, "clear");
            verify(!findChild(input, "searchClear").enabled);
            input.clearAction = () => {
                input.text = "";
            };
            verify(findChild(input, "searchClear").enabled);
            mouseClick(findChild(input, "searchClear"));
            compare(input.suffixState, "none");
        }

        function test_searchReportsTheEmptyText() {
            let searched = [];
            const input = createTemporaryObject(searchInput, root, {
                searchAction: text => searched.push(text)
            });
            const field = findChild(input, "search_inputInput");
            field.forceActiveFocus();
            keyClick(Qt.Key_A);
            keyClick(Qt.Key_Backspace);
            compare(searched, ["a", ""]);
        }

        // The outline by the field's state: the accent colour only with the focus.
        function test_borderByState_data() {
            return [
                { tag: "at rest", enabled: true, focused: false, value: "ok", color: Theme.fieldRest, width: 1, radius: 30 },
                { tag: "focused", enabled: true, focused: true, value: "ok", color: Theme.blue, width: 1, radius: 40 },
                { tag: "error", enabled: true, focused: false, value: "bad", color: Theme.red, width: 1, radius: 40 },
                { tag: "focused with an error", enabled: true, focused: true, value: "bad", color: Theme.yellow, width: 1, radius: 40 },
                { tag: "disabled", enabled: false, focused: false, value: "ok", color: Theme.fieldRest, width: 0, radius: 30 }
            ];
        }

        function test_borderByState(data) {
            const field = createTemporaryObject(plainField, root, { enabled: data.enabled });
            const input = findChild(field, "plainInput");
            input.forceActiveFocus();
            keyClick(Qt.Key_A);
            field.text = data.value;
            field.validate();
            if (!data.focused)
                elsewhere.forceActiveFocus();
            compare(input.activeFocus, data.focused);
            const border = findChild(field, "plainBorder");
            compare(border.border.width, data.width);
            verify(Qt.colorEqual(border.border.color, data.color), String(border.border.color));
            compare(border.radius, data.radius);
        }
    }
}
