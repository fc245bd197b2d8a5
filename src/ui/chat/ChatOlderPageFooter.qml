import QtQuick

// Hands a history list the footer that shows ChatOlderPageRetry above its oldest
// message. Qt 6.4 refuses to create a list's header or footer from a file whose
// components are bound, so the histories take it from here, a file without.
QtObject {
    id: root

    // Whether the page before the oldest message failed.
    property bool failed: false
    // The list whose width the retry takes.
    property Item list: null
    // An unbound component reaches this file's ids as qmllint cannot follow.
    readonly property Component footer: Component {
        ChatOlderPageRetry {
            width: root.list ? root.list.width : 0 // qmllint disable unqualified
            visible: root.failed // qmllint disable unqualified
            height: visible ? implicitHeight : 0
            onRetry: root.retry() // qmllint disable unqualified
        }
    }

    // Asks for the page again.
    signal retry
}
