import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A centred title that fades in over 300 ms (ease-out) when it first appears.
Label {
    id: root

    textFormat: Text.PlainText
    color: Theme.white
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: Theme.fadeMs
        easing.type: Easing.OutCubic
    }
}
