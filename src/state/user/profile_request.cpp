/*
 * Wraps the profile request in a counter that is raised before the service is asked and lowered
 * once it has answered or failed.
 */
#include "state/user/profile_request.h"

#include <exception>

QCoro::Task<User> ProfileRequest::fetch(UserService service)
{
    ++s_running;
    std::exception_ptr failure;
    User user;
    try {
        user = co_await service.getUserInfo();
    } catch (...) {
        // Held back until the counter is lowered, or running() would stay true after a failure.
        failure = std::current_exception();
    }
    --s_running;
    if (failure)
        std::rethrow_exception(failure);
    co_return user;
}
