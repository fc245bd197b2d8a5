import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services

// The frame of a signed-out page: an optional back bar (Router.backBar) that pops
// or, with nothing to pop, goes to the guest landing page, as Escape and
// Alt+Left that no control took do; the page padded by 8, scrolling as a whole
// when `scrollable`.
Rectangle {
    id: root

    default property alias page: body.data
    property bool showBackButton: Router.backBar
    property bool scrollable: Router.scrolls

    color: Theme.background
    Keys.onPressed: event => {
        if (!root.showBackButton || !ScaffoldRules.isBackKey(event.key, event.modifiers))
            return;
        event.accepted = true;
        back.clicked();
    }

    AtomIconButton {
        id: back

        objectName: "guestBack"
        visible: root.showBackButton
        height: visible ? 56 : 0
        x: Theme.guestPadding
        iconName: "arrow_back"
        accessibleName: (TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK"))
        onClicked: {
            if (Router.canPop)
                Router.pop();
            else
                Router.goNamed("welcome", {}, {}, null);
        }
    }

    Flickable {
        id: scroller

        anchors.top: back.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.guestPadding
        interactive: root.scrollable
        clip: root.scrollable
        contentWidth: width
        contentHeight: root.scrollable ? Math.max(height, body.pageHeight) : height
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: NamedScrollBar {
            objectName: "guestPageScrollBar"
            // Shown, and so read, only while there is something to scroll.
            visible: root.scrollable && scroller.contentHeight > scroller.height
        }

        Item {
            id: body

            // What the pages ask for: the body itself follows the content height,
            // so its childrenRect would keep the tallest height it ever had.
            readonly property real pageHeight: Array.from(body.children).reduce((tallest, page) => Math.max(tallest, page.implicitHeight), 0)

            width: scroller.width
            height: scroller.contentHeight
        }
    }
}
