#pragma once

#include "models/user.h"

#include <QString>

// The events of UserBloc.
struct UserEvent {};

// Fetches the signed-in user's profile from the service.
struct GetInfo : UserEvent {};

// Copies a profile that the sender fetched or saved.
struct UpdateData : UserEvent {
    User user;
};

// The last known profile, shown until the service confirms it; ignored once a
// profile has been copied in.
struct ShowKnownProfile : UserEvent {
    User user;
};

// The addresses of a newly uploaded profile picture.
struct UpdateImages : UserEvent {
    QString thumb;
    QString image;
};

// The match room that opened (its match id) or closed (the empty text).
struct UpdateChatRoom : UserEvent {
    QString room;
};

// Empties the profile at logout; the room on screen stays.
struct UserLogOut : UserEvent {};
