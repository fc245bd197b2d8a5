import QtQuick
import Quorvane.Components

// A page of a pager or a stack that can lie out of view. Out of view it is
// hidden: it takes no keyboard focus and leaves the accessibility tree, so that
// Tab and a screen reader stay on what the screen shows. While a slide moves it
// in or out it is drawn but still out of reach. A page that comes into view
// while the focus was on the page that left (or went with it) takes the focus
// on its first control.
Item {
    id: root

    // Whether the page is the one in view.
    property bool current: true
    // Whether a slide is moving the page in or out of view.
    property bool sliding: false
    // The item that holds every page of the pager; the focus moves on only from
    // inside it.
    property Item pager: root.parent

    visible: root.current || root.sliding
    enabled: root.current

    function holds(ancestor, item) {
        for (let up = item; up; up = up.parent) {
            if (up === ancestor)
                return true;
        }
        return false;
    }

    // Once the bindings that follow `current` have run: the page is shown then.
    function takeFocus() {
        const window = root.Window.window;
        if (!root.current || !window)
            return;
        const focused = window.activeFocusItem;
        if (focused && !root.holds(root.pager, focused) && !root.holds(focused, root.pager))
            return;
        const first = root.nextItemInFocusChain(true);
        if (first && root.holds(root, first))
            first.forceActiveFocus(KeyboardUse.focusReason());
    }

    onCurrentChanged: focusLater.restart()

    Timer {
        id: focusLater

        interval: 0
        onTriggered: root.takeFocus()
    }
}
