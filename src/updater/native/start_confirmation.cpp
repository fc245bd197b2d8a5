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
    if (!m_confirmed && !m_settle.isActive())
        m_settle.start();
}

QCoro::Task<> StartConfirmation::waitUntilConfirmed()
{
    if (m_confirmed)
        co_return;
    if (!m_awaited) {
        m_awaited = true;
        emit awaitedChanged();
    }
    co_await qCoro(this, &StartConfirmation::confirmedChanged);
}
