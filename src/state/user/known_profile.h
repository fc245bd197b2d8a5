#pragma once

#include "core/moment.h"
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
    // Stores the user's row and keeps the profile when it differs from the one
    // kept; a failure is a debug line.
    QCoro::Task<> keep(User user) const;
    // Stores the kept profile as the user's row again, marked as due for a
    // refresh, for a cache that lost it or never got it (a client ended before
    // the row was written); a failure is a debug line.
    QCoro::Task<> restoreRow(User user) const;

private:
    static QCoro::Task<> storeRow(User user, Moment refreshed);

    SecureStore m_store;
};
