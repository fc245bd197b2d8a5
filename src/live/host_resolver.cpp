/*
 * Turns the callback of Qt's host lookup into something a coroutine can await, by way of a signal;
 * a failed lookup gives an empty list.
 */
#include "live/host_resolver.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QObject>

namespace {

// Carries one lookup's answer to the awaiting task.
class LookupAnswer : public QObject {
    Q_OBJECT

signals:
    void found(const QHostInfo &info);
};

} // namespace

QCoro::Task<QList<QHostAddress>> HostResolver::addresses(QString name)
{
    // Lives in the coroutine's frame across the wait and is the lookup's context object, so the
    // callback is not run once the task is destroyed.
    LookupAnswer answer;
    QHostInfo::lookupHost(name, &answer, [&answer](const QHostInfo &info) { emit answer.found(info); });
    const QHostInfo info = co_await qCoro(&answer, &LookupAnswer::found);
    if (info.error() != QHostInfo::NoError)
        co_return QList<QHostAddress>{};
    co_return info.addresses();
}

#include "host_resolver.moc"
