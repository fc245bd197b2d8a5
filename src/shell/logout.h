#pragma once

#include <QCoroTask>

// Ends the session on this computer: ends the current session's work (see
// SessionLifetime), stops the live event channel, waits for the holders that
// write the cache or hold the session's records to end their work in hand,
// resets the shared state holders (ending the LAN session), removes the LAN's
// per-match configuration folders, empties the match form's invitations,
// clears the cached service data, every secure-store entry and the desktop
// notifications of the user who leaves. The first failing step is logged and
// passed on; the later steps do not run. When the session's token is still
// stored after a failure, the live channel (if it ran) starts again, so the
// client stays signed in. Callers navigate afterwards: "/" then loads the
// signed-in home again, or the guest pages.
QCoro::Task<> logoutApp();
