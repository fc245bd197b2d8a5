pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The signed-in home: bootstraps the session on entry, then one game carousel per
// platform with games; a retry button when the bootstrap failed before anything
// could be shown; the empty-matches panel when no platform has games. A pull
// from the top empties the platform list and bootstraps again.
Item {
    id: root

    readonly property real pullDistance: 80
    readonly property Item focusedItem: root.Window.activeFocusItem

    // What the keyboard reaches stays in view: Tab onto a game further down
    // scrolls the page to it.
    onFocusedItemChanged: {
        let inside = false;
        for (let up = root.focusedItem; up && !inside; up = up.parent)
            inside = up === scroll.contentItem;
        if (!inside)
            return;
        const top = root.focusedItem.mapToItem(scroll.contentItem, 0, 0).y;
        const bottom = top + root.focusedItem.height;
        if (top < scroll.contentY)
            scroll.contentY = Math.max(0, top - Theme.spacing);
        else if (bottom > scroll.contentY + scroll.height)
            scroll.contentY = Math.min(scroll.contentHeight - scroll.height, bottom - scroll.height + Theme.spacing);
    }

    HomeBootstrap {
        id: bootstrap

        shown: root.visible
        Component.onCompleted: start()
    }

    Flickable {
        id: scroll

        objectName: "homeScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(content.implicitHeight, height + 1)
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        readonly property real pull: Math.max(0, -contentY) / root.pullDistance
        property bool pulled: false
        // Whether the pull is at its full distance, as last seen while the hand
        // drags: by the time the release is reported the view may already be
        // springing back.
        property bool armed: false

        onPullChanged: {
            if (dragging)
                armed = pull >= 1;
        }
        onDraggingChanged: {
            if (dragging)
                return;
            if (armed) {
                pulled = true;
                bootstrap.refresh();
            }
            armed = false;
        }

        ScrollBar.vertical: NamedScrollBar {}

        Column {
            id: content

            // The scroll bar shows over the right edge: it keeps clear of the content.
            width: Math.max(0, scroll.width - Theme.spacingMedium)
            spacing: Theme.spacingLarge

            ProgressBar {
                objectName: "homeProgress"
                width: parent.width
                height: 3
                indeterminate: true
                visible: bootstrap.content === HomeBootstrap.Carousels && bootstrap.progress === HomeBootstrap.Running
            }

            Item {
                width: parent.width
                height: root.Window.height * 0.4
                visible: bootstrap.content === HomeBootstrap.Waiting || bootstrap.content === HomeBootstrap.Retry
            }

            BusyIndicator {
                objectName: "homeSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: bootstrap.content === HomeBootstrap.Waiting
                running: visible
            }

            Button {
                objectName: "homeRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: bootstrap.content === HomeBootstrap.Retry
                text: (TranslationProvider.revision, TranslationProvider.text("UTILS.RELOAD"))
                onClicked: bootstrap.start()
            }

            OrganismEmptyMatches {
                width: parent.width
                visible: bootstrap.content === HomeBootstrap.EmptyMatches
            }

            Repeater {
                model: bootstrap.content === HomeBootstrap.Carousels ? PlatformGamesBloc.platformsGames : null

                delegate: OrganismCardPlatformMatches {
                    required property var model

                    width: content.width
                    platform: model.platform
                    games: model.games
                    status: model.status
                }
            }
        }
    }

    PullIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(scroll.pull, 1) * 40
        pull: scroll.pull
        refreshing: scroll.pulled && bootstrap.progress === HomeBootstrap.Running
    }
}
