import QtQuick
import QtTest
import Quorvane.Matches

Item {
    id: root

    width: 1000
    height: 600

    Component {
        id: carouselComponent

        // Three games of 300 to the width.
        MoleculePlatformMatches {
            platform: 1
            status: 1
        }
    }

    TestCase {
        name: "HomeCarousel"
        when: windowShown

        // A platform's games as the service lists them.
        function games(count) {
            const list = [];
            for (let i = 0; i < count; ++i)
                list.push({
                    "_id": "game" + i,
                    "name": "Game " + i,
                    "background": "",
                    "count": i
                });
            return list;
        }

        function carouselOf(count, width) {
            const carousel = createTemporaryObject(carouselComponent, root, {
                "games": games(count),
                "width": width ?? 900
            });
            tryCompare(findChild(carousel, "carousel1"), "count", count);
            return carousel;
        }

        // Where each movement of the view ended, in order.
        function endsOf(view) {
            const ends = [];
            view.movementEnded.connect(() => ends.push(view.contentX));
            return ends;
        }

        // Waits until the last movement ended at contentX (a number, or a
        // function that says it as things stand).
        function restsAt(ends, contentX) {
            const target = typeof contentX === "function" ? contentX : () => contentX;
            const rested = () => ends.length > 0 && Math.abs(ends[ends.length - 1] - target()) < 0.01;
            for (let waited = 0; waited < 5000 && !rested(); waited += 20)
                wait(20);
            verify(rested(), "the carousel came to rest at " + ends + ", not at " + target());
        }

        function test_aSecondPressDuringASlideGoesOnFromWhereTheSlideIsGoing() {
            const carousel = carouselOf(12);
            const view = findChild(carousel, "carousel1");
            const ends = endsOf(view);
            const forward = findChild(carousel, "carouselForward1");
            mouseClick(forward);
            mouseClick(forward);
            restsAt(ends, 600);
            mouseClick(findChild(carousel, "carouselBack1"));
            mouseClick(findChild(carousel, "carouselBack1"));
            restsAt(ends, 0);
        }

        // The platform's next page arrives while the slide is well between two
        // games: the view lays its rows out again, and the slide goes on to its
        // game without a jump. A carousel two pixels wider than three games ends
        // two pixels short of its last game's edge; the slide to that end goes
        // on to the edge once the end moves away.
        function test_theNextPageArrivingDuringASlideLeavesItOnItsWay_data() {
            return [
                {
                    "tag": "three games wide",
                    "width": 900
                },
                {
                    "tag": "two pixels more",
                    "width": 902
                }
            ];
        }

        function test_theNextPageArrivingDuringASlideLeavesItOnItsWay(data) {
            const carousel = carouselOf(9, data.width);
            const view = findChild(carousel, "carousel1");
            const ends = endsOf(view);
            const from = 1500;
            const to = 1800;
            const endOfNine = 9 * 300 - data.width;
            let seen = [];
            let changed = false;
            view.contentXChanged.connect(() => {
                seen.push(view.contentX);
                if (!changed && view.contentX > from + 30 && view.contentX < to - 30) {
                    changed = true;
                    carousel.games = games(12);
                }
            });
            // A machine too busy to draw a frame within the slide gets another slide.
            for (let slide = 0; slide < 5 && !changed; ++slide) {
                view.contentX = from;
                seen = [];
                ends.length = 0;
                mouseClick(findChild(carousel, "carouselForward1"));
                restsAt(ends, () => changed ? to : endOfNine);
            }
            verify(changed, "no frame came between two games");
            tryCompare(view, "count", 12);
            // Laying out, the view may put itself on a whole pixel.
            for (let i = 1; i < seen.length; ++i)
                verify(seen[i] > seen[i - 1] - 1, "the slide went back from " + seen[i - 1] + " to " + seen[i] + " in " + seen);
        }
    }
}
