import QtQuick
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The match form's partner search: the search field, the hits while there is
// text, the invited players while there is none. Leaving the screen empties
// the invited list (the controller does so when it goes). New hits are
// scrolled into sight within the page that holds the search, a frame after
// they arrive (when the panel has its size).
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

    function scrollResultsIntoView() {
        const page = root.enclosingFlickable();
        if (!page || !results.visible)
            return;
        const top = results.mapToItem(page.contentItem, 0, 0).y;
        const bottom = top + results.height;
        let target = page.contentY;
        if (bottom > target + page.height)
            target = bottom - page.height;
        if (top < target)
            target = top;
        target = Math.max(page.originY, Math.min(target, page.originY + page.contentHeight - page.height));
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
        onResultsArrived: afterFrame.target = root.Window.window
    }

    Connections {
        id: afterFrame

        target: null
        function onFrameSwapped() {
            afterFrame.target = null;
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
