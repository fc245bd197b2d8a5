/*
 * Turns the first drawn frame and a single-shot timer into two flags that are never reset, and
 * lets coroutines wait for either. Each flag is set before its signal goes out, so a resumed
 * waiter finds it true.
 */
#include "updater/native/start_confirmation.h"

#include <QCoro/QCoroSignal>

StartConfirmation::StartConfirmation(std::chrono::milliseconds settleTime, QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_confirmed = true;
        emit confirmedChanged();
    });
}

void StartConfirmation::firstFrameShown()
{
    // A repeated call must not restart the timer, which would put off the confirmation.
    if (m_shown)
        return;
    m_shown = true;
    m_settle.start();
    emit shownChanged();
}

void StartConfirmation::await()
{
    if (!m_awaited) {
        m_awaited = true;
        emit awaitedChanged();
    }
}

QCoro::Task<> StartConfirmation::waitUntilShown()
{
    // The signal is not sent twice, so waiting for it now would never end.
    if (m_shown)
        co_return;
    await();
    co_await qCoro(this, &StartConfirmation::shownChanged);
}

QCoro::Task<> StartConfirmation::waitUntilConfirmed()
{
    if (m_confirmed)
        co_return;
    await();
    co_await qCoro(this, &StartConfirmation::confirmedChanged);
}
