#pragma once

#include "api/user_service.h"
#include "models/user.h"

#include <QCoroTask>

// The signed-in user's profile from the service ("GET /user/info"), counted
// while it runs: a confirmation of the last known profile asks only when no
// other request is about to answer.
class ProfileRequest {
public:
    static QCoro::Task<User> fetch(UserService service);
    static bool running() { return s_running > 0; }

private:
    static inline int s_running = 0;
};
