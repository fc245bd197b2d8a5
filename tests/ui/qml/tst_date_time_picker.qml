import QtQuick
import QtTest
import Quorvane.Components

Item {
    id: root

    width: 800
    height: 700

    Component {
        id: pickerComponent

        DateTimePicker {
            rangeDays: 120
        }
    }

    SignalSpy {
        id: chosenSpy

        signalName: "dateChosen"
    }

    SignalSpy {
        id: dismissedSpy

        signalName: "dismissed"
    }

    TestCase {
        name: "DateTimePicker"
        when: windowShown

        function isoDay(date) {
            return date.getFullYear() + "-" + String(date.getMonth() + 1).padStart(2, "0") + "-" + String(date.getDate()).padStart(2, "0");
        }

        function openPicker() {
            const picker = createTemporaryObject(pickerComponent, root);
            chosenSpy.clear();
            dismissedSpy.clear();
            chosenSpy.target = picker;
            dismissedSpy.target = picker;
            picker.openFromNow();
            tryCompare(picker, "opened", true);
            return picker;
        }

        function test_aChosenDayIsHandedBackInTheFieldForm() {
            const picker = openPicker();
            const tomorrow = new Date(Date.now() + 86400000);
            if (tomorrow.getMonth() !== new Date().getMonth())
                mouseClick(findChild(picker.contentItem, "pickerNextMonth"));
            const day = findChild(picker.contentItem, "pickerDay_" + isoDay(tomorrow));
            verify(day);
            verify(day.enabled);
            mouseClick(day);
            mouseClick(findChild(picker.contentItem, "pickerAccept"));
            compare(chosenSpy.count, 1);
            const text = chosenSpy.signalArguments[0][0];
            compare(text.length, 16);
            compare(text.substring(0, 10), isoDay(tomorrow));
            compare(text, picker.model.fieldText);
        }

        function test_daysBeforeTodayCannotBeChosen() {
            const picker = openPicker();
            const today = new Date();
            if (today.getDate() === 1)
                skip("no earlier day in this month");
            const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1, 12);
            const day = findChild(picker.contentItem, "pickerDay_" + isoDay(yesterday));
            verify(day);
            verify(!day.enabled);
        }

        function test_dismissingSaysSo() {
            const picker = openPicker();
            mouseClick(findChild(picker.contentItem, "pickerCancel"));
            compare(dismissedSpy.count, 1);
            compare(chosenSpy.count, 0);
        }
    }
}
