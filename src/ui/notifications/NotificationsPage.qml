import QtQuick
import QtQuick.Controls
import Quorvane.Notifications
import Quorvane.Components

// The notifications page: opening it loads the next page, follows the cache and
// marks everything read; pulling the list down past its top reloads it from
// the start, and scrolling near the end loads the next page.
Item {
    id: root

    objectName: "notificationsPage"

    Component.onCompleted: NotificationActions.openPage()
    Component.onDestruction: NotificationActions.closePage()

    OrganismNotifications {
        id: list

        readonly property bool pulledFar: list.verticalOvershoot < -NotificationActions.refreshPull

        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        header: Column {
            width: ListView.view.width
            bottomPadding: 10
            topPadding: 20

            CenterTitleAtom {
                width: parent.width
                text: (TranslationProvider.revision, TranslationProvider.text("NOTIFICATIONS.TITLE"))
                font.family: Theme.displayFontFamily
                font.pixelSize: 32
                style: Text.Outline
                styleColor: Theme.withAlpha(Theme.cyanAccent, 0.6)
            }
        }
        onDraggingChanged: {
            if (!list.dragging && list.refreshArmed)
                NotificationActions.refresh();
            list.refreshArmed = false;
        }
        onVerticalOvershootChanged: {
            if (list.dragging && list.pulledFar)
                list.refreshArmed = true;
        }

        property bool refreshArmed: false
    }

    BusyIndicator {
        objectName: "notificationsRefreshIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 36
        height: 36
        visible: list.dragging && list.verticalOvershoot < 0
        running: visible
        opacity: Math.min(1, -list.verticalOvershoot / NotificationActions.refreshPull)
    }
}
