import QtQuick
import Quorvane.Components

// A form of named fields: each field sets `form` to its form and registers under
// its `fieldName`. The form validates, resets and reads the fields' values.
QtObject {
    id: root

    property var fields: ({})

    function registerField(field) {
        const next = Object.assign({}, root.fields);
        next[field.fieldName] = field;
        root.fields = next;
    }

    function unregisterField(field) {
        if (root.fields[field.fieldName] !== field)
            return;
        const next = Object.assign({}, root.fields);
        delete next[field.fieldName];
        root.fields = next;
    }

    // Shows every field's error; true when none has one.
    function validate() {
        let valid = true;
        for (const name in root.fields) {
            if (!root.fields[name].validate())
                valid = false;
        }
        return valid;
    }

    function reset() {
        for (const name in root.fields)
            root.fields[name].reset();
    }

    function value(name) {
        const field = root.fields[name];
        return field ? field.value : undefined;
    }

    function values() {
        const result = {};
        for (const name in root.fields)
            result[name] = root.fields[name].value;
        return result;
    }
}
