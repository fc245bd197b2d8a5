/*
 * Keeps the first cancellation only, and stores it before signalling it.
 */
#include "api/cancel_handle.h"

void CancelHandle::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_reason = reason;
    emit cancelled(reason);
}
