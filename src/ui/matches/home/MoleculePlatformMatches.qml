pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// A platform's game carousel: three games to the width, snapping, with arrows
// that move one game back or forward; a scroll that ends within one game of the
// end asks for the platform's next page. The keyboard goes from game to game
// with Tab, the carousel bringing the focused game into view; the arrows are for
// the pointer alone.
Item {
    id: root

    property int platform
    property var games: []
    // PlatformGamesStatus: initial 0, success 1, failure 2.
    property int status

    readonly property real itemExtent: TileRules.carouselItemExtent(width)

    implicitHeight: root.status === 1 && root.games.length > 0 ? TileRules.carouselHeight(width) : 120

    // The carousel's rows change in place: a page is appended and a game's new
    // count or picture is written into its row, so a scrolled (or sliding)
    // carousel stays where it is. Only another order of games builds the rows again.
    onGamesChanged: syncRows()
    Component.onCompleted: syncRows()

    function syncRows() {
        let same = rows.count <= root.games.length;
        for (let i = 0; same && i < rows.count; ++i)
            same = rows.get(i).gameId === root.games[i]._id;
        if (!same)
            rows.clear();
        for (let i = 0; i < rows.count; ++i) {
            const game = root.games[i];
            const row = rows.get(i);
            if (row.matches !== game.count)
                rows.setProperty(i, "matches", game.count);
            if (row.name !== game.name)
                rows.setProperty(i, "name", game.name);
            if (row.background !== (game.background ?? ""))
                rows.setProperty(i, "background", game.background ?? "");
        }
        for (let i = rows.count; i < root.games.length; ++i) {
            const game = root.games[i];
            rows.append({
                "gameId": game._id,
                "name": game.name,
                "background": game.background ?? "",
                "matches": game.count
            });
        }
    }

    ListModel {
        id: rows
    }

    // A press during a slide goes on from the game the slide is going to.
    function scrollBy(forward) {
        const maxOffset = carousel.contentWidth - carousel.width;
        const from = carousel.sliding ? slide.to : carousel.contentX;
        slideTo(carousel.originX + TileRules.carouselTarget(from - carousel.originX, root.itemExtent, forward, maxOffset));
    }

    function slideTo(contentX) {
        carousel.sliding = true;
        slide.to = contentX;
        slide.restart();
    }

    // The next page moves the end away from a slide going to it: the slide goes
    // on to the game's edge instead of stopping where the end was.
    function keepSlideOnAGame() {
        if (!carousel.sliding)
            return;
        const to = carousel.originX + TileRules.carouselRest(slide.to - carousel.originX, root.itemExtent, carousel.contentWidth - carousel.width);
        if (to !== slide.to)
            slideTo(to);
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: root.status === 0
        running: visible
    }

    Label {
        anchors.centerIn: parent
        visible: root.status === 2
        text: (TranslationProvider.revision, TranslationProvider.text("HOME.ERROR_LOADING_MATCHES"))
        textFormat: Text.PlainText
        color: Theme.white70
    }

    Column {
        anchors.centerIn: parent
        visible: root.status === 1 && root.games.length === 0
        spacing: Theme.spacingSmall

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: (TranslationProvider.revision, TranslationProvider.text("HOME.NO_MATCHES_FOR") + " ")
            textFormat: Text.PlainText
            color: Theme.grey
        }

        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: (TranslationProvider.revision, TranslationProvider.text("HOME.CREATE"))
            onClicked: Router.push("/search-game", root.platform)
        }
    }

    ListView {
        id: carousel

        // From a press until the slide has got to its game, restarts included.
        property bool sliding: false

        objectName: "carousel" + root.platform
        anchors.fill: parent
        visible: root.status === 1 && root.games.length > 0
        orientation: ListView.Horizontal
        clip: true
        // Rows that arrive or change make the view lay itself out again, and a
        // snapping view that no flick moves then jumps to its nearest game, which
        // the slide would pull back from at its next frame.
        snapMode: sliding ? ListView.NoSnap : ListView.SnapToItem
        boundsBehavior: Flickable.StopAtBounds
        model: rows

        onContentWidthChanged: root.keepSlideOnAGame()
        onMovementEnded: CarouselPaging.scrollEnded(root.platform, contentX - originX, root.itemExtent, contentWidth - width)

        delegate: Item {
            id: slot

            required property string gameId
            required property string name
            required property string background
            required property int matches
            required property int index

            width: root.itemExtent
            height: carousel.height

            GameCard {
                objectName: "carouselGame-" + slot.gameId
                anchors.fill: parent
                anchors.margins: Theme.spacingSmall
                name: slot.name
                image: slot.background
                Accessible.description: matchCount.text
                onActiveFocusChanged: {
                    if (activeFocus)
                        carousel.positionViewAtIndex(slot.index, ListView.Contain);
                }
                onTapped: Router.push("/platform/" + root.platform + "/" + slot.gameId, null)

                Label {
                    id: matchCount

                    objectName: "carouselFooter-" + slot.gameId
                    width: parent.width
                    padding: Theme.spacing
                    text: (TranslationProvider.revision, TileRules.matchCountText(slot.matches))
                    textFormat: Text.PlainText
                    color: Theme.white
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                }
            }
        }

        NumberAnimation {
            id: slide

            target: carousel
            property: "contentX"
            duration: 350
            easing.type: Easing.InOutQuad
            // A slide that gives way to the next press has not ended the movement.
            onFinished: {
                carousel.sliding = false;
                carousel.movementEnded();
            }
        }
    }

    AtomArrowButton {
        objectName: "carouselBack" + root.platform
        visible: carousel.visible
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "chevron_left"
        focusPolicy: Qt.NoFocus
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.PREVIOUS_GAMES"))
        onClicked: root.scrollBy(false)
    }

    AtomArrowButton {
        objectName: "carouselForward" + root.platform
        visible: carousel.visible
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "chevron_right"
        focusPolicy: Qt.NoFocus
        Accessible.name: (TranslationProvider.revision, TranslationProvider.text("A11Y.NEXT_GAMES"))
        onClicked: root.scrollBy(true)
    }
}
