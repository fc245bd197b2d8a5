import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services
import Quorvane.Shell

// The router's pages, one per live entry (Router.livePageIds): a new entry builds
// its page over the others, which stay alive and hidden beneath it, so that a pop
// shows the page beneath exactly as it was left. A page whose entry is no longer
// live ends with its live queries. A page whose QML does not build is replaced by
// the error view with the failure's text. The page shown takes the keyboard
// focus: on the control that had it when the page was covered, else on the item
// the page names as `startFocus`, else on its first field or list. The focus
// ring shows there only when the page came from the keyboard.
Item {
    id: root

    // Whether each page keeps its route's padding inside the host. Each slot
    // pads itself, so that a page pushed with another padding leaves the size,
    // and so the scroll position, of the pages beneath as they were.
    property bool padded: false
    property string failure: ""
    // The live pages' slots, bottom first; each knows its entry.
    property var slots: []

    readonly property real entry: Router.entryId
    readonly property var shownPage: {
        for (const slot of root.slots) {
            if (slot.entryId === root.entry)
                return slot.page;
        }
        return null;
    }

    implicitHeight: root.shownPage ? root.shownPage.implicitHeight : 0
    onEntryChanged: showTopPage()

    function showTopPage() {
        const live = Router.livePageIds;
        const kept = [];
        for (const slot of root.slots) {
            if (live.indexOf(slot.entryId) >= 0) {
                kept.push(slot);
                slot.covered = slot.entryId !== root.entry;
            } else {
                slot.destroy();
            }
        }
        root.slots = kept;
        root.failure = "";
        focusTimer.start(root.shownPage);
        if (root.shownPage)
            return;
        const component = Qt.createComponent(Router.pageUrl !== "" ? Router.pageUrl : Qt.resolvedUrl("PlaceholderPage.qml"));
        if (component.status === Component.Error) {
            root.failure = component.errorString();
            return;
        }
        const slot = slotComponent.createObject(root, {
            "entryId": root.entry,
            "path": Router.path
        });
        if (!slot.load(component)) {
            slot.destroy();
            root.failure = component.errorString() || Router.location;
            return;
        }
        root.slots = kept.concat([slot]);
        focusTimer.start(slot.page);
    }

    function holds(ancestor, item) {
        for (let up = item; up; up = up.parent) {
            if (up === ancestor)
                return true;
        }
        return false;
    }

    // A page's controls may come with its data: the page is asked again for a
    // while until one takes the focus or the person has put it somewhere.
    Timer {
        id: focusTimer

        property Item page: null
        property Item focusAtStart: null
        property int tries: 0

        function start(page) {
            focusTimer.page = page;
            focusTimer.focusAtStart = root.Window.activeFocusItem;
            focusTimer.tries = 0;
            focusTimer.restart();
        }

        // Whether the person has moved the focus to a control since the page came.
        function movedByThePerson(window) {
            const focused = window.activeFocusItem;
            return focused !== null && focused !== focusTimer.focusAtStart && focused.activeFocusOnTab && !root.holds(focusTimer.page, focused);
        }

        // An alert or a dialog that opened over the page keeps the focus, so
        // Escape and Return reach it.
        function heldByAPopup(window) {
            return root.holds(root.Overlay.overlay, window.activeFocusItem);
        }

        interval: 100
        repeat: true
        onTriggered: {
            const page = focusTimer.page;
            const window = root.Window.window;
            if (!page || !window || ++focusTimer.tries > 40 || focusTimer.movedByThePerson(window) || focusTimer.heldByAPopup(window) || root.giveFocus(page, window))
                focusTimer.stop();
        }
    }

    // Whether the focus is in the page now, after giving it to the page's last
    // focused control or else to its first one.
    function giveFocus(page, window) {
        const focused = window.activeFocusItem;
        if (focused && root.holds(page, focused) && focused !== page)
            return true;
        const slot = page.parent ? page.parent.parent : null;
        const kept = slot ? slot.lastFocus : null;
        if (kept && kept.visible && root.holds(page, kept)) {
            kept.forceActiveFocus(KeyboardUse.focusReason());
            return kept.activeFocus;
        }
        const named = page.startFocus;
        const first = named && named.visible ? named : page.nextItemInFocusChain(true);
        if (!first || !root.holds(page, first))
            return false;
        first.forceActiveFocus(KeyboardUse.focusReason());
        return first.activeFocus;
    }

    Component.onCompleted: showTopPage()

    Component {
        id: slotComponent

        // Hidden while covered: a hidden page draws nothing, takes no input and
        // its busy indicators stop.
        Item {
            id: slot

            property real entryId: 0
            property string path: ""
            readonly property var page: pageLoader.item
            property bool covered: false
            // The control of the page that had the keyboard focus last.
            property Item lastFocus: null

            // The loader gives the page its size before the page completes, so
            // that its layout is right at the first frame.
            function load(component) {
                pageLoader.sourceComponent = component;
                return pageLoader.status !== Loader.Error && pageLoader.item !== null;
            }

            objectName: "pageSlot"
            anchors.fill: parent
            anchors.margins: root.padded ? ScaffoldRules.pagePadding(slot.path) : 0 // qmllint disable unqualified
            visible: root.failure === "" && !slot.covered // qmllint disable unqualified
            enabled: !slot.covered
            readonly property Item focusedItem: slot.Window.activeFocusItem
            onFocusedItemChanged: {
                if (!slot.covered && slot.focusedItem && root.holds(slot, slot.focusedItem)) // qmllint disable unqualified
                    slot.lastFocus = slot.focusedItem;
            }
            onCoveredChanged: {
                if (slot.covered)
                    PagePopups.closeAll(slot, Overlay.overlay);
            }

            Loader {
                id: pageLoader

                anchors.fill: parent
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.failure !== ""
        sourceComponent: ErrorView {
            details: root.failure // qmllint disable unqualified
            onReloadRequested: Router.go("/")
        }
    }
}
