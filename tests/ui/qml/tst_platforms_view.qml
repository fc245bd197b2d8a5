import QtQuick
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 900
    height: 1200

    Component {
        id: picker

        PlatformsView {
            width: 700
            selection: PlatformSelection {
                ids: [80, 18]
            }
        }
    }

    TestCase {
        name: "PlatformsView"
        when: windowShown

        function test_togglesEditTheCallersListInPlace() {
            const view = createTemporaryObject(picker, root);
            waitForRendering(view);
            const selection = view.selection;
            const ps5 = findChild(view, "platformToggle187");
            const ps4 = findChild(view, "platformToggle18");
            verify(ps5 && ps4);
            verify(ps4.selected);
            verify(!ps5.selected);
            mouseClick(ps5);
            compare(selection.ids, [80, 18, 187]);
            verify(ps5.selected);
            mouseClick(ps4);
            compare(selection.ids, [80, 187]);
            mouseClick(ps5);
            compare(selection.ids, [80]);
        }

        function test_aCardIsActiveWhileAnyOfItsTogglesIs() {
            const view = createTemporaryObject(picker, root);
            waitForRendering(view);
            const card = findChild(view, "platformCard4");
            verify(!card.active);
            const pc = findChild(view, "platformToggle4");
            mouseClick(pc);
            verify(card.active);
            mouseClick(pc);
            verify(!card.active);
        }

        function test_theGridHasThreeColumnsFrom600() {
            const view = createTemporaryObject(picker, root);
            compare(view.columns, 3);
            view.width = 599;
            compare(view.columns, 2);
            view.width = 399;
            compare(view.columns, 1);
        }
    }
}
