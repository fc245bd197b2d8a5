#pragma once

#include <QtGlobal>

// Which signed-in session the client's own work belongs to. A logout ends the
// current session at its first step, and no session is current while a logout
// runs; the client's stop ends it too. Work that begins in a session and waits
// (the home's first load) asks after each wait whether that session is still
// current, and stops without a trace when it is not, so that nothing it began
// writes after the logout. Once a logout has cleared the keyring, work begun
// afterwards reaches the service as a guest until the next sign-in.
class SessionLifetime {
public:
    static SessionLifetime &instance();

    // The session current now; none (0) while a logout runs.
    quint64 current() const { return m_loggingOut > 0 ? 0 : m_session; }
    bool isCurrent(quint64 session) const { return session != 0 && session == current(); }

    // The current session's work ends here (a logout, the client's stop); a
    // new session goes on at once.
    void endCurrent();
    // A logout begins: the session ends, whether the logout then succeeds or not.
    void beginLogout();
    // A logout is over; when it failed, the signed-in work goes on as a new session.
    void finishLogout();

private:
    quint64 m_session = 1;
    int m_loggingOut = 0;
};
