#pragma once

// The events of FriendshipsBloc.
struct FriendshipsEvent {};

// Loads the next page, or the first one again when reload is set.
struct LoadFriendships : FriendshipsEvent {
    bool reload = false;
};

struct RestoreFriendshipsState : FriendshipsEvent {};
