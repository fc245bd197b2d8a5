/*
 * Keeps one process-wide callback behind a mutex, so that one thread can replace it while others
 * report exchanges.
 */
#include "api/http_exchange_hook.h"

#include <QMutex>

namespace {

QMutex witnessMutex;
HttpExchangeHook::Witness currentWitness;

} // namespace

namespace HttpExchangeHook {

void setWitness(Witness witness)
{
    QMutexLocker lock(&witnessMutex);
    currentWitness = std::move(witness);
}

void notify(const QByteArray &method, const QUrl &url, std::optional<int> status, const QDateTime &started)
{
    // The copy lets the witness run unlocked, so it may call setWitness itself without a deadlock.
    Witness witness;
    {
        QMutexLocker lock(&witnessMutex);
        witness = currentWitness;
    }
    if (witness)
        witness(method, url, status, started);
}

} // namespace HttpExchangeHook
