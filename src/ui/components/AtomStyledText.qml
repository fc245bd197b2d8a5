import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A text in the caller's style and alignment.
Label {
    textFormat: Text.PlainText
    color: Theme.white
    wrapMode: Text.Wrap
}
