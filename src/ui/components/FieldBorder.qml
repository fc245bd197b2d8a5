import QtQuick
import Quorvane.Components

// The four field borders: default (blue 3, radius 30), focused (blue 1, radius 40),
// error (red 1, radius 40), focused with an error (yellow 1, radius 40); none
// while disabled.
Rectangle {
    id: root

    property bool focused: false
    property bool hasError: false
    property bool enabled: true

    color: Theme.transparent
    radius: root.focused || root.hasError ? 40 : 30
    border.width: !root.enabled ? 0 : (root.focused || root.hasError ? 1 : 3)
    border.color: root.focused && root.hasError ? Theme.yellow : root.hasError ? Theme.red : Theme.blue
}
