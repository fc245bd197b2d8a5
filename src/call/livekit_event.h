#pragma once

#include "models/match.h"

// The events of LivekitBloc.
struct LivekitEvent {};

// Joins the room the arguments name.
struct JoinRoom : LivekitEvent {
    JoinRoomArgs args;
};

// Reads the room's participants again.
struct RoomStateUpdate : LivekitEvent {};

// Leaves the room and returns to a fresh state.
struct DisconnectRoom : LivekitEvent {};
