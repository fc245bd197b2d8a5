import QtQuick
import QtTest
import Quorvane.Components

// The backdrop blur on whatever renderer the test runs with: a sharp black and
// white edge behind it comes out spread as a Gaussian of sigma 15, the page
// beside it stays sharp, and the rounded corners show the page unblurred.
Item {
    id: root

    width: 400
    height: 200

    Item {
        id: page

        anchors.fill: parent

        Rectangle {
            width: 200
            height: parent.height
            color: "black"
        }

        Rectangle {
            x: 200
            width: 200
            height: parent.height
            color: "white"
        }
    }

    BackdropBlur {
        id: blur

        x: 190
        y: 50
        width: 200
        height: 100
        source: page
        sigma: 15
        radius: 16
    }

    TestCase {
        name: "BackdropBlur"
        when: windowShown

        // The standard normal distribution, which a blurred step follows.
        function phi(z) {
            const t = 1 / (1 + 0.2316419 * Math.abs(z));
            const d = 0.3989423 * Math.exp(-z * z / 2);
            const tail = d * t * (0.3193815 + t * (-0.3565638 + t * (1.781478 + t * (-1.821256 + t * 1.330274))));
            return z >= 0 ? 1 - tail : tail;
        }

        function test_aSharpEdgeIsSpreadOverSigma() {
            console.log("Qt Quick renders with graphics API", GraphicsInfo.api, "(software is",
                        GraphicsInfo.Software + ", OpenGL", GraphicsInfo.OpenGL + ")");
            tryVerify(() => blur.ready, 5000);
            waitForRendering(blur);
            const frame = grabImage(root);
            // Across the edge at the blur's middle row, the grey of a Gaussian step.
            for (const dx of [-9, -5, 0, 5, 15, 30]) {
                const expected = phi((dx + 0.5) / 15);
                const shown = frame.pixel(200 + dx, 100).r;
                verify(Math.abs(shown - expected) < 0.12, "at " + dx + " from the edge: " + shown + ", not " + expected);
            }
            // Outside the blur the page keeps its edge.
            compare(frame.pixel(199, 20).r, 0);
            compare(frame.pixel(200, 20).r, 1);
            compare(frame.pixel(185, 100).r, 0);
            // The top-left corner is cut round: the page shows there, black.
            verify(frame.pixel(191, 51).r < 0.05, "corner " + frame.pixel(191, 51).r);
            verify(frame.pixel(191, 100).r > 0.15, "left side " + frame.pixel(191, 100).r);
        }

        // A popup takes its items out of the window when it closes and puts
        // them back when it opens again: the blur shows again at once.
        function test_theBlurShowsAgainAfterLeavingTheWindow() {
            tryVerify(() => blur.ready, 5000);
            blur.parent = null;
            wait(0);
            blur.parent = root;
            waitForRendering(root);
            const shown = grabImage(root).pixel(200, 100).r;
            verify(Math.abs(shown - phi(0.5 / 15)) < 0.12, "at the edge: " + shown);
        }
    }
}
