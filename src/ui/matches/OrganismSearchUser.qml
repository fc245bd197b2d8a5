import QtQuick
import Quorvane.Components
import Quorvane.Matches
import Quorvane.Services

// The match form's partner search: the search field, the hits while there is
// text, the invited players while there is none. Leaving the screen empties
// the invited list (the controller does so when it goes).
Column {
    id: root

    readonly property alias search: userSearch

    spacing: Theme.spacingMedium

    PartnerSearch {
        id: userSearch

        onFieldReset: input.text = ""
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
