import QtQuick
import QtQuick.Controls
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 800
    height: 700

    Component {
        id: errorView

        ErrorView {
            anchors.fill: parent
            details: "TypeError: something broke"
        }
    }

    Component {
        id: ring

        AtomUploadRing {}
    }

    Component {
        id: uploadZone

        AtomImageUploadZone {
            width: 400
            hint: "PNG, JPG, GIF"
        }
    }

    Component {
        id: overlay

        ToastOverlay {}
    }

    Component {
        id: alert

        AlertDialog {}
    }

    Component {
        id: bottomBar

        // A bar along the window's bottom edge, `margin` above it, as the
        // room's control bar lies.
        Item {
            property real margin: 0

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: margin
            height: 80

            ToastClearance {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: holder

        Item {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: pressable

        MouseArea {
            anchors.fill: parent
        }
    }

    Component {
        id: header

        AtomPageHeader {
            width: 400
            icon: "settings"
            title: "Settings"
        }
    }

    Component {
        id: styledText

        AtomStyledText {}
    }

    Component {
        id: centerTitle

        CenterTitleAtom {}
    }

    Text {
        id: asTyped

        textFormat: Text.PlainText
    }

    Component {
        id: spy

        SignalSpy {}
    }

    SignalSpy {
        id: reloads

        signalName: "reloadRequested"
    }

    TestCase {
        name: "Views"
        when: windowShown

        function cleanup() {
            Toasts.clear();
            Alerts.close();
        }

        // The toast delegates, through the visual tree of the overlay's layer.
        function toastsOf(layer) {
            const column = findChild(layer, "toastColumn");
            return Array.from(column.children).filter(item => item.objectName === "toast");
        }

        function sceneRect(item) {
            const at = item.mapToItem(null, 0, 0);
            return Qt.rect(at.x, at.y, item.width, item.height);
        }

        function overlaps(first, second) {
            const a = sceneRect(first);
            const b = sceneRect(second);
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        }

        // The distance from the window's bottom edge to the lowest toast's.
        function lowestToastGap(layer) {
            const bottoms = toastsOf(layer).map(toast => sceneRect(toast).y + toast.height);
            return root.height - Math.max(...bottoms);
        }

        // The toasts' column lays its toasts out before the next frame.
        function compareGap(layer, gap) {
            tryVerify(() => lowestToastGap(layer) === gap, 5000, "the lowest toast is not " + gap + " above the bottom");
        }

        function showToasts(layer, count) {
            for (let i = 0; i < count; ++i)
                Toasts.show(Toasts.Plain, "The chosen camera is not available " + i, 0, false);
            tryVerify(() => toastsOf(layer).length === count);
        }

        // The bars of earlier cases are gone once their deferred deletion ran.
        function startWithoutBars() {
            tryCompare(Toasts, "bottomClearance", 0);
        }

        function pixelAt(item, x, y) {
            const at = item.mapToItem(root, x, y);
            return grabImage(root).pixel(Math.round(at.x), Math.round(at.y));
        }

        function test_kitTextsShowMarkupAsTyped_data() {
            return [{tag: "AtomStyledText", component: styledText}, {tag: "CenterTitleAtom", component: centerTitle}];
        }

        // Words from elsewhere that look like markup keep their characters.
        function test_kitTextsShowMarkupAsTyped(data) {
            const shown = createTemporaryObject(data.component, root, {text: "<b>Eve</b> <font size=7>big</font>"});
            asTyped.font = shown.font;
            asTyped.text = shown.text;
            compare(shown.textFormat, Text.PlainText);
            compare(shown.implicitWidth, asTyped.implicitWidth);
        }

        function test_errorView() {
            const view = createTemporaryObject(errorView, root);
            reloads.target = view;
            compare(findChild(view, "errorViewTitle").text, TranslationProvider.text("ERRORS.SERVER.UNKNOWN").toUpperCase());
            const details = findChild(view, "errorViewDetails");
            verify(!details.visible);
            mouseClick(findChild(view, "errorViewDetailsToggle"));
            verify(details.visible);
            compare(details.height, 200);
            mouseClick(findChild(view, "errorViewReload"));
            compare(reloads.count, 1);
        }

        function test_ringShowsThePercentage() {
            const item = createTemporaryObject(ring, root);
            compare(findChild(item, "uploadRingText").text, "0%");
            item.percentage = 57;
            compare(findChild(item, "uploadRingText").text, "57%");
        }

        function test_uploadZoneWithoutImageShowsTheHint() {
            let taps = 0;
            const zone = createTemporaryObject(uploadZone, root, {
                tapAction: () => taps++
            });
            compare(findChild(zone, "uploadZoneHint").text, "PNG, JPG, GIF");
            mouseClick(zone);
            compare(taps, 1);
        }

        function test_overlayDrawsTheToasts() {
            const layer = createTemporaryObject(overlay, root);
            Toasts.show(Toasts.Success, "Saved", 0, true);
            tryVerify(() => toastsOf(layer).length === 1);
            compare(findChild(toastsOf(layer)[0], "toastText").text, "Saved");
            Toasts.clear();
            tryVerify(() => toastsOf(layer).length === 0);
        }

        // Toasts are drawn above a modal dialog and its dimmer: the toast's own
        // colour shows undarkened; once the dialog is gone its close button works.
        function test_toastsStandAboveAModalDialog() {
            const layer = createTemporaryObject(overlay, root);
            createTemporaryObject(alert, root);
            Alerts.showAlert("Careful");
            tryVerify(() => findChild(root, "alertText") && findChild(root, "alertText").visible);
            Toasts.show(Toasts.Success, "Saved", 0, true);
            tryVerify(() => toastsOf(layer).length === 1);
            const toast = toastsOf(layer)[0];
            tryVerify(() => Qt.colorEqual(pixelAt(toast, 6, toast.height / 2), Theme.successToast),
                      5000, "the toast is darkened by the dialog's dimmer");
            Alerts.close();
            tryVerify(() => !Alerts.open);
            mouseClick(findChild(toast, "toastClose"));
            tryVerify(() => toastsOf(layer).length === 0);
        }

        // A toast may lie over a button: a press beside it, and on it but off its
        // close button, reaches the page below.
        function test_pressesBesideAndOnAToastReachThePage() {
            const page = createTemporaryObject(pressable, root);
            const layer = createTemporaryObject(overlay, root);
            Toasts.show(Toasts.Error, "Network error", 0, true);
            tryVerify(() => toastsOf(layer).length === 1);
            const presses = createTemporaryObject(spy, root, {
                target: page,
                signalName: "pressed"
            });
            mouseClick(page, 10, 10);
            compare(presses.count, 1);
            const toast = toastsOf(layer)[0];
            const onToast = toast.mapToItem(page, 6, toast.height / 2);
            mouseClick(page, onToast.x, onToast.y);
            compare(presses.count, 2);
            compare(toastsOf(layer).length, 1);
        }

        function test_toastsStandAboveABottomBar_data() {
            return [
                {tag: "bar above the edge", height: 76, margin: 36, toasts: 1, gap: 128},
                {tag: "tall bar, stacked toasts", height: 300, margin: 0, toasts: 3, gap: 316},
                {tag: "thin bar", height: 4, margin: 0, toasts: 1, gap: Theme.spacingHuge}
            ];
        }

        function test_toastsStandAboveABottomBar(data) {
            startWithoutBars();
            const layer = createTemporaryObject(overlay, root);
            const bar = createTemporaryObject(bottomBar, root, {height: data.height, margin: data.margin});
            showToasts(layer, data.toasts);
            compare(Toasts.bottomClearance, data.height + data.margin);
            compareGap(layer, data.gap);
            for (const toast of toastsOf(layer))
                verify(!overlaps(toast, bar), "a toast lies over the bar");
        }

        function test_withoutBarsToastsKeepTheirPlace() {
            startWithoutBars();
            const layer = createTemporaryObject(overlay, root);
            showToasts(layer, 2);
            compareGap(layer, Theme.spacingHuge);
        }

        // Hidden or gone, the bar gives the bottom back to the toasts.
        function test_aHiddenOrRemovedBarGivesItsClearanceUp() {
            startWithoutBars();
            const layer = createTemporaryObject(overlay, root);
            const bar = createTemporaryObject(bottomBar, root, {height: 76, margin: 36});
            showToasts(layer, 1);
            compareGap(layer, 128);

            bar.visible = false;
            compare(Toasts.bottomClearance, 0);
            compareGap(layer, Theme.spacingHuge);
            bar.visible = true;
            compareGap(layer, 128);
            bar.destroy();
            tryCompare(Toasts, "bottomClearance", 0);
            compareGap(layer, Theme.spacingHuge);
        }

        // A bar inside a hidden page gives its claim up too.
        function test_aBarInAHiddenPageGivesItsClearanceUp() {
            startWithoutBars();
            const page = createTemporaryObject(holder, root);
            createTemporaryObject(bottomBar, page, {height: 76});
            compare(Toasts.bottomClearance, 76);
            page.visible = false;
            compare(Toasts.bottomClearance, 0);
            page.visible = true;
            compare(Toasts.bottomClearance, 76);
        }

        function test_theTallestBarHolds() {
            startWithoutBars();
            createTemporaryObject(bottomBar, root, {height: 80});
            const taller = createTemporaryObject(bottomBar, root, {height: 150});
            compare(Toasts.bottomClearance, 150);
            taller.visible = false;
            compare(Toasts.bottomClearance, 80);
        }

        // A bar that grows, or whose page moves, moves the toasts along.
        function test_theClearanceFollowsTheBar() {
            startWithoutBars();
            const page = createTemporaryObject(holder, root);
            const bar = createTemporaryObject(bottomBar, page, {height: 80});
            bar.height = 120;
            compare(Toasts.bottomClearance, 120);
            page.y = -50;
            compare(Toasts.bottomClearance, 170);
            page.height = root.height - 30;
            compare(Toasts.bottomClearance, 200);
        }

        function test_headerWithoutSubtitle() {
            const item = createTemporaryObject(header, root);
            verify(!findChild(item, "pageHeaderSubtitle").visible);
            compare(findChild(item, "pageHeaderTitle").text, "Settings");
        }
    }
}
