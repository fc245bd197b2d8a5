import QtQuick
import QtTest
import Quorvane.Account

Item {
    id: root

    width: 1000
    height: 900

    Component {
        id: registerPage

        RegisterPage {
            width: 700
            height: 900
        }
    }

    Component {
        id: homePage

        HomePage {
            width: 900
            height: 900
        }
    }

    TestCase {
        name: "GuestLayouts"
        when: windowShown

        function test_aSwipeToStepTwoBeforeVerifyingSpringsBack() {
            const page = createTemporaryObject(registerPage, root, {
                windowWidth: 700
            });
            const pager = findChild(page, "registerPager");
            verify(pager.interactive);
            mouseDrag(pager, 650, 450, -600, 0, Qt.LeftButton, Qt.NoModifier, 20);
            tryCompare(pager, "moving", false);
            tryCompare(pager, "contentX", 0);
            compare(page.currentIndex, 0);
        }

        function test_theDesktopPagerCannotBeDragged_data() {
            return [
                {
                    tag: "800 is compact",
                    width: 800,
                    interactive: true
                },
                {
                    tag: "801 is desktop",
                    width: 801,
                    interactive: false
                }
            ];
        }

        function test_theDesktopPagerCannotBeDragged(data) {
            const page = createTemporaryObject(registerPage, root, {
                windowWidth: data.width
            });
            compare(findChild(page, "registerPager").interactive, data.interactive);
        }

        function test_theLandingLayoutFollowsTheWidth_data() {
            return [
                {
                    tag: "800",
                    width: 800,
                    layout: "homeCompactLayout"
                },
                {
                    tag: "801",
                    width: 801,
                    layout: "homeDesktopLayout"
                }
            ];
        }

        function test_theLandingLayoutFollowsTheWidth(data) {
            const page = createTemporaryObject(homePage, root, {
                windowWidth: data.width
            });
            tryVerify(() => findChild(page, data.layout) !== null);
            compare(findChild(page, "homeWordmark").text, "QUORVANE");
        }

        function test_theDesktopTextKeepsClearOfTheWindowEdge() {
            const page = createTemporaryObject(homePage, root, {
                windowWidth: 900
            });
            const desktop = findChild(page, "homeDesktopLayout");
            tryVerify(() => desktop.visible);
            const title = findChild(desktop, "homeTitle");
            verify(title.mapToItem(page, 0, 0).x >= page.edgeInset);
            verify(title.mapToItem(page, title.width, 0).x <= page.width - page.edgeInset);
        }
    }
}
