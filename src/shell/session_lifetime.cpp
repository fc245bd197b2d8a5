/*
 * Numbers sessions with a counter and counts running logouts, so overlapping logouts leave no
 * current session until the last finishes.
 */
#include "shell/session_lifetime.h"

SessionLifetime &SessionLifetime::instance()
{
    static SessionLifetime lifetime;
    return lifetime;
}

void SessionLifetime::endCurrent()
{
    ++m_session;
}

void SessionLifetime::beginLogout()
{
    endCurrent();
    ++m_loggingOut;
}

void SessionLifetime::finishLogout()
{
    if (m_loggingOut > 0)
        --m_loggingOut;
}
