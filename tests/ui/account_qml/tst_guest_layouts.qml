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

        // Swipes across the pager's top strip, where no field takes the press,
        // and answers how far the pager went while dragged.
        function swipe(pager, distance) {
            const from = distance < 0 ? pager.width - 50 : 150;
            let furthest = 0;
            const start = pager.contentX;
            const follow = () => furthest = Math.max(furthest, Math.abs(pager.contentX - start));
            pager.contentXChanged.connect(follow);
            mousePress(pager, from, 10);
            const steps = 20;
            for (let step = 1; step <= steps; ++step)
                mouseMove(pager, from + distance * step / steps, 10, 16);
            mouseRelease(pager, from + distance, 10, Qt.LeftButton, Qt.NoModifier, 16);
            tryCompare(pager, "moving", false);
            pager.contentXChanged.disconnect(follow);
            return furthest;
        }

        function typeInto(page, field, text) {
            findChild(page, field + "Input").forceActiveFocus();
            for (const character of text)
                keyClick(character);
        }

        function test_aSwipeToStepTwoBeforeVerifyingSpringsBack() {
            const page = createTemporaryObject(registerPage, root, {
                windowWidth: 700
            });
            const pager = findChild(page, "registerPager");
            verify(pager.interactive);
            verify(swipe(pager, -500) > 300);
            tryCompare(pager, "contentX", 0);
            compare(page.currentIndex, 0);
        }

        function test_anEditAfterVerifyingClosesStepTwo_data() {
            return [
                {
                    tag: "no edit",
                    field: ""
                },
                {
                    tag: "name",
                    field: "name"
                },
                {
                    tag: "user name",
                    field: "username"
                },
                {
                    tag: "e-mail",
                    field: "email"
                },
                {
                    tag: "password",
                    field: "password"
                }
            ];
        }

        // After "Next" was accepted (the stand-in knows none of these values),
        // an edit of any field closes step two until "Next" is pressed again.
        function test_anEditAfterVerifyingClosesStepTwo(data) {
            const page = createTemporaryObject(registerPage, root, {
                windowWidth: 700
            });
            const pager = findChild(page, "registerPager");
            typeInto(page, "name", "Nueva");
            typeInto(page, "username", "nueva");
            typeInto(page, "email", "nueva@quorvane.test");
            typeInto(page, "password", "secret");
            mouseClick(findChild(page, "registerNext"));
            tryCompare(page.controller, "stepOneVerified", true, 10000);
            tryCompare(pager, "contentX", pager.width);

            verify(swipe(pager, 500) > 300);
            tryCompare(pager, "contentX", 0);
            verify(page.controller.stepOneVerified);
            if (data.field !== "")
                typeInto(page, data.field, "x");
            const open = data.field === "";
            compare(page.controller.stepOneVerified, open);

            verify(swipe(pager, -500) > 300);
            tryCompare(pager, "contentX", open ? pager.width : 0);
            compare(page.currentIndex, open ? 1 : 0);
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
                    layout: "homeCompactLayout",
                    other: "homeDesktopLayout"
                },
                {
                    tag: "801",
                    width: 801,
                    layout: "homeDesktopLayout",
                    other: "homeCompactLayout"
                }
            ];
        }

        function test_theLandingLayoutFollowsTheWidth(data) {
            const page = createTemporaryObject(homePage, root, {
                windowWidth: data.width
            });
            tryVerify(() => findChild(page, data.layout) !== null);
            compare(findChild(page, "homeWordmark").text, "QUORVANE");
            // The layout that does not fit is not built at all.
            compare(findChild(page, data.other), null);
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
