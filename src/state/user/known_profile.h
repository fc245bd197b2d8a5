#pragma once

#include "core/secure_store.h"
#include "models/user.h"

#include <QCoroTask>

#include <optional>

// The signed-in user's last profile from the service, kept beside the session's
// token in the secure store so that a start without the service can show the
// signed-in frame at once, and as the user's row of the cache, so that what the
// user writes without the service is stored and shown under its author. Logout
// removes it with the token and the cache.
class KnownProfile {
public:
    explicit KnownProfile(SecureStore store = SecureStore());

    // None when nothing is kept or what is kept is no profile (it is then
    // removed with a debug line); a failing store reads as none too.
    QCoro::Task<std::optional<User>> read() const;
    // Keeps the profile when it differs from the one kept, and stores the user's
    // row; a failure is a debug line.
    QCoro::Task<> keep(User user) const;

private:
    SecureStore m_store;
};
