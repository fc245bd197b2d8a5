import QtQuick
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The match form's partner search: the search field, the hits while there is
// text, the invited players while there is none. Leaving the screen empties
// the invited list (the controller does so when it goes). New hits are
// scrolled into sight within the page that holds the search.
Column {
    id: root

    readonly property alias search: userSearch

    function enclosingFlickable() {
        for (let item = root.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item;
        }
        return null;
    }

    // Runs after each frame from the hits' arrival until they show whole (or
    // from their top, when taller than the page) at a height that held for two
    // frames: the panel and the page grow over the frames that lay the hits out.
    function scrollResultsIntoView() {
        const page = root.enclosingFlickable();
        if (!page || !results.visible) {
            afterFrame.target = null;
            return;
        }
        const settled = results.height === afterFrame.checkedHeight;
        afterFrame.checkedHeight = results.height;
        const top = results.mapToItem(page.contentItem, 0, 0).y;
        const bottom = top + results.height;
        const wanted = Math.min(top, Math.max(page.contentY, bottom - page.height));
        if (wanted === page.contentY) {
            if (settled)
                afterFrame.target = null;
            return;
        }
        const target = Math.max(page.originY, Math.min(wanted, page.originY + page.contentHeight - page.height));
        if (target === page.contentY)
            return;
        scroll.target = page;
        scroll.to = target;
        scroll.restart();
    }

    spacing: Theme.spacingMedium

    PartnerSearch {
        id: userSearch

        onFieldReset: input.text = ""
        onResultsArrived: {
            afterFrame.checkedHeight = -1;
            afterFrame.target = root.Window.window;
        }
        onTextChanged: afterFrame.target = null
    }

    Connections {
        id: afterFrame

        // The panel's height at the last frame.
        property real checkedHeight: -1

        target: null
        function onFrameSwapped() {
            if (!scroll.running)
                root.scrollResultsIntoView();
        }
    }

    NumberAnimation {
        id: scroll

        property: "contentY"
        duration: 300
        easing.type: Easing.InOutQuad
    }

    AtomSearchInput {
        id: input

        objectName: "userSearchInput"
        width: root.width
        label: (TranslationProvider.revision, TranslationProvider.text("CREATE_MATCH.SEARCH_USER"))
        loading: userSearch.searching
        searchAction: text => userSearch.changeText(text)
        clearAction: () => userSearch.clearSearch()
    }

    MoleculeSearchResults {
        id: results

        width: root.width
        users: userSearch.showsResults ? userSearch.results : []
        opacity: userSearch.showsResults ? 1 : 0
        onUserSelected: index => userSearch.select(index)

        Behavior on opacity {
            NumberAnimation {
                duration: Theme.fadeMs
            }
        }
    }

    MoleculeInvitedUsersList {
        objectName: "invitedUsers"
        width: root.width
        users: userSearch.showsInvited ? MatchUsersCubit.users : []
        opacity: userSearch.showsInvited ? 1 : 0
        onRemoveRequested: index => userSearch.removeInvited(index)

        Behavior on opacity {
            NumberAnimation {
                duration: Theme.fadeMs
            }
        }
    }
}
