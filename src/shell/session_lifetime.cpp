#include "shell/session_lifetime.h"

SessionLifetime &SessionLifetime::instance()
{
    static SessionLifetime lifetime;
    return lifetime;
}

void SessionLifetime::beginLogout()
{
    ++m_session;
    ++m_loggingOut;
}

void SessionLifetime::finishLogout()
{
    if (m_loggingOut > 0)
        --m_loggingOut;
}
