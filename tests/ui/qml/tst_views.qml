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

        function test_headerWithoutSubtitle() {
            const item = createTemporaryObject(header, root);
            verify(!findChild(item, "pageHeaderSubtitle").visible);
            compare(findChild(item, "pageHeaderTitle").text, "Settings");
        }
    }
}
