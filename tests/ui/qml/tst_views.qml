import QtQuick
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
        id: header

        AtomPageHeader {
            width: 400
            icon: "settings"
            title: "Settings"
        }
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
            tryCompare(findChild(layer, "toastText"), "text", "Saved");
            Toasts.clear();
            tryVerify(() => findChild(layer, "toast") === null);
        }

        function test_headerWithoutSubtitle() {
            const item = createTemporaryObject(header, root);
            verify(!findChild(item, "pageHeaderSubtitle").visible);
            compare(findChild(item, "pageHeaderTitle").text, "Settings");
        }
    }
}
