import QtQuick
import QtQuick.Controls
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 600
    height: 400

    Component {
        id: plainStop

        // A plain item that Tab reaches, as the cards and chat entries are.
        Rectangle {
            width: 100
            height: 40
            activeFocusOnTab: true

            FocusRing {}
        }
    }

    Component {
        id: buttonStop

        Button {
            text: "Press"

            FocusRing {}
        }
    }

    Component {
        id: bottomToTop

        // A history as the chats lay it out: row 0 (the newest) at the bottom.
        ListView {
            id: list

            width: 300
            height: 300
            verticalLayoutDirection: ListView.BottomToTop
            model: ListModel {}
            delegate: Rectangle {
                required property string label

                objectName: label
                width: ListView.view.width
                height: 30
            }

            ReadingOrder {
                container: list.contentItem
            }
        }
    }

    TestCase {
        name: "FocusAndOrder"
        when: windowShown

        function ringOf(item) {
            for (let index = 0; index < item.children.length; ++index) {
                if (item.children[index].objectName === "focusRing")
                    return item.children[index];
            }
            return null;
        }

        function labelsInChildOrder(list) {
            const labels = [];
            const children = list.contentItem.children;
            for (let index = 0; index < children.length; ++index) {
                if (children[index].objectName !== "")
                    labels.push(children[index].objectName);
            }
            return labels;
        }

        function test_ringShowsForKeyboardReasonsOnly_data() {
            return [
                { tag: "plain, Tab", component: plainStop, reason: Qt.TabFocusReason, shown: true },
                { tag: "plain, Shift+Tab", component: plainStop, reason: Qt.BacktabFocusReason, shown: true },
                { tag: "plain, mouse", component: plainStop, reason: Qt.MouseFocusReason, shown: false },
                { tag: "plain, other", component: plainStop, reason: Qt.OtherFocusReason, shown: false },
                { tag: "button, Tab", component: buttonStop, reason: Qt.TabFocusReason, shown: true },
                { tag: "button, mouse", component: buttonStop, reason: Qt.MouseFocusReason, shown: false },
                { tag: "button, other", component: buttonStop, reason: Qt.OtherFocusReason, shown: false }
            ];
        }

        function test_ringShowsForKeyboardReasonsOnly(data) {
            const stop = createTemporaryObject(data.component, root);
            const ring = ringOf(stop);
            verify(ring);
            verify(!ring.visible);
            stop.forceActiveFocus(data.reason);
            verify(stop.activeFocus);
            compare(ring.visible, data.shown);
            root.forceActiveFocus(Qt.OtherFocusReason);
            verify(!ring.visible);
        }

        // A focus given while the keyboard is in use shows the ring; after a click it does not.
        function test_theClientsOwnFocusMovesFollowTheLastInput() {
            const stop = createTemporaryObject(plainStop, root);
            const use = KeyboardUse;
            mouseClick(root, 500, 350);
            verify(!use.active);
            keyClick(Qt.Key_Shift);
            verify(use.active);
            stop.forceActiveFocus(KeyboardUse.focusReason());
            verify(ringOf(stop).visible);
            mouseClick(root, 500, 350);
            verify(!use.active);
            root.forceActiveFocus(Qt.OtherFocusReason);
            stop.forceActiveFocus(KeyboardUse.focusReason());
            verify(stop.activeFocus);
            verify(!ringOf(stop).visible);
        }

        function test_childOrderFollowsTheScreenTopToBottom() {
            const list = createTemporaryObject(bottomToTop, root);
            for (const label of ["newest", "middle", "oldest"])
                list.model.append({ "label": label });
            tryCompare(list, "count", 3);
            tryVerify(() => labelsInChildOrder(list).join() === "oldest,middle,newest", 2000, labelsInChildOrder(list).join());
            // An older page joins at the top: it reads first.
            list.model.append({ "label": "older" });
            tryVerify(() => labelsInChildOrder(list).join() === "older,oldest,middle,newest", 2000, labelsInChildOrder(list).join());
            // A new message at the bottom reads last; a move takes its new place.
            list.model.insert(0, { "label": "new" });
            tryVerify(() => labelsInChildOrder(list).join() === "older,oldest,middle,newest,new", 2000, labelsInChildOrder(list).join());
            list.model.move(4, 0, 1);
            tryVerify(() => labelsInChildOrder(list).join() === "oldest,middle,newest,new,older", 2000, labelsInChildOrder(list).join());
        }
    }
}
