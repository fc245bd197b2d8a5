import QtQuick
import QtQuick.Controls
import Quorvane.Components

// A text in the caller's style and alignment.
Label {
    color: Theme.white
    wrapMode: Text.Wrap
}
