/*
 * Stores a notice, then resumes the coroutine that waits, if there is one.
 */
#include "updater/io/download_activity.h"

#include <utility>

void DownloadActivity::notify()
{
    m_pending = true;
    // The handle is cleared first, because the resumed coroutine may wait again and store a new
    // one.
    if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}
