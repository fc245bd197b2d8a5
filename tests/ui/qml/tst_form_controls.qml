import QtQuick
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
            compare(findChild(field, "givenSuffix"), null);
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
            input.clearAction = () => {
                input.text = "";
            };
            tryVerify(() => findChild(input, "searchClear") !== null);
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
    }
}
