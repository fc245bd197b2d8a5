import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Services
import Quorvane.Shell

// The router's pages, one per live entry (Router.livePageIds): a new entry builds
// its page over the others, which stay alive and hidden beneath it, so that a pop
// shows the page beneath exactly as it was left. A page whose entry is no longer
// live ends with its live queries. A page whose QML does not build is replaced by
// the error view with the failure's text.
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
