import QtQuick
import Quorvane.Components

// The field borders: neutral (white 38 %, 1, radius 30) while nothing else
// applies, focused (blue 1, radius 40), error (red 1, radius 40), focused with
// an error (yellow 1, radius 40); none while disabled. The accent colour is kept
// for the focus, so a field at rest never looks selected.
Rectangle {
    id: root

    property bool focused: false
    property bool hasError: false
    property bool enabled: true

    color: Theme.transparent
    radius: root.focused || root.hasError ? 40 : 30
    border.width: root.enabled ? 1 : 0
    border.color: root.focused && root.hasError ? Theme.yellow : root.hasError ? Theme.red : root.focused ? Theme.blue : Theme.fieldRest
}
