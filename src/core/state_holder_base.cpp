/*
 * Runs the handlers registered for a holder's events and tracks each run until its coroutine
 * returns. An accepted event goes from enqueue() through the throttle check into m_queue, and a
 * posted dispatchQueued() takes it out, lets dispatch() apply the busy rule and has start() launch
 * the handler under supervise(). Throttling is thus decided when an event is sent, the busy rule
 * when it is taken from the queue. Suspended coroutines hold the shared link rather than the
 * holder, so closing and destruction work by changing that link. Handlers must be registered
 * before their events are sent.
 */
#include "core/state_holder_base.h"

#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/signal_wait.h"
#include "core/system_clock.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <cxxabi.h>

#include <cstdlib>

namespace {

// Shared by every holder in the process; while it is empty, reportError() writes to the debug
// output instead.
std::shared_ptr<StateHolderObserver> currentObserver;

QString typeName(const std::type_info &type)
{
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the raw type name is used.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace

StateHolderBase::StateHolderBase(std::shared_ptr<StateHolderLink> link, QObject *parent)
    : QObject(parent)
    , m_link(std::move(link))
    , m_clock(SystemClock::shared())
{
    // The link must not be null. From here on, coroutines that share it can find the holder.
    m_link->holder = this;
}

StateHolderBase::~StateHolderBase()
{
    // Repeating an earlier shutdown() changes nothing: close() returns at its first test and the
    // link is cleared again.
    shutdown();
}

void StateHolderBase::close()
{
    if (m_link->closed) {
        return;
    }
    // Set before the runs are cancelled, so whatever the cancelling sets off already sees a closed
    // holder.
    m_link->closed = true;
    forgetQueuedEvents();
    for (auto &[type, registration] : m_registrations) {
        // Cancelling only wakes followers for a later turn; the list stays as it is.
        for (const auto &run : std::as_const(registration.running)) {
            run->cancel();
        }
    }
}

QCoro::Task<> StateHolderBase::stopRunning()
{
    // The holder may be deleted while this coroutine waits, so after each wait it is reached only
    // through the guarded pointer.
    QPointer<StateHolderBase> self(this);
    forgetQueuedEvents();
    for (auto &[type, registration] : m_registrations) {
        for (const auto &run : std::as_const(registration.running)) {
            run->cancel();
        }
    }
    // Tested again after each wait: with two runs in hand, the first handlerEnded leaves one
    // listed and the loop waits once more.
    while (self && self->hasRunningHandlers())
        co_await nextEmission(self.data(), &StateHolderBase::handlerEnded, std::chrono::milliseconds(200));
}

// Drops silently, without eventDropped. An armed release timer is left to fire; releaseKept() then
// finds nothing kept and returns. Open throttle windows stay open.
void StateHolderBase::forgetQueuedEvents()
{
    m_queue.clear();
    for (auto &[type, registration] : m_registrations) {
        registration.kept.reset();
    }
}

// A cancelled run still counts here until its coroutine returns and runEnded() takes it off the
// list.
bool StateHolderBase::hasRunningHandlers() const
{
    return std::any_of(m_registrations.cbegin(), m_registrations.cend(),
                       [](const auto &entry) { return !entry.second.running.isEmpty(); });
}

void StateHolderBase::shutdown()
{
    // Called during destruction, this reaches the close() of the class being destroyed, not an
    // override in a more derived class.
    close();
    // supervise() tests this pointer before it calls runEnded(), so a handler that finishes later
    // leaves the holder alone.
    m_link->holder = nullptr;
}

void StateHolderBase::setClock(std::shared_ptr<const Clock> clock)
{
    m_clock = clock ? std::move(clock) : SystemClock::shared();
}

std::shared_ptr<StateHolderObserver>
StateHolderBase::setObserver(std::shared_ptr<StateHolderObserver> observer)
{
    // Passing null removes the observer; the returned one can be handed back to restore it.
    return std::exchange(currentObserver, std::move(observer));
}

void StateHolderBase::registerHandler(const std::type_info &eventType, EventTransformer transformer,
                                      Invoker invoker)
{
    const QString eventName = typeName(eventType);
    // try_emplace leaves an existing registration untouched, so the first handler stays in force
    // when the throw below happens.
    const auto [position, inserted] = m_registrations.try_emplace(
        std::type_index(eventType),
        Registration{transformer, std::move(invoker), eventName, {}, {}, {}, false});
    Q_UNUSED(position)
    if (!inserted) {
        throw StateError(QStringLiteral("a handler for %1 is already registered").arg(eventName));
    }
}

void StateHolderBase::enqueue(const std::type_info &eventType, std::shared_ptr<const void> event)
{
    if (m_link->closed) {
        return;
    }
    const auto found = m_registrations.find(std::type_index(eventType));
    const QString eventName = found != m_registrations.end() ? found->second.eventName : typeName(eventType);
    // The observer hears of unregistered and throttled events too, but not of those sent after
    // closing.
    if (currentObserver) {
        currentObserver->onEvent(holderName(), eventName);
    }
    if (found == m_registrations.end()) {
        reportError(holderName(), eventName,
                    std::make_exception_ptr(
                        StateError(QStringLiteral("no handler is registered for %1").arg(eventName))));
        return;
    }
    switch (found->second.transformer) {
    case EventTransformer::throttleDroppable:
        if (!passesThrottle(found->second)) {
            emit eventDropped();
            return;
        }
        break;
    case EventTransformer::throttleKeepingLatest:
        if (!passesThrottle(found->second)) {
            // Only an event that comes inside the window with no handler running is kept. If A and
            // B are sent in one turn, A is queued and B is kept, as A has not started yet; when A
            // starts, start() drops B.
            if (found->second.running.isEmpty()) {
                keep(found->first, found->second, std::move(event));
            } else {
                emit eventDropped();
            }
            return;
        }
        break;
    default:
        break;
    }
    m_queue.append(QueuedEvent{std::type_index(eventType), std::move(event)});
    scheduleDispatch();
}

// Passing also opens a new window; a refused event does not extend the current one. With a window
// of 100, an event at 1000 passes, one at 1099 is refused (99 < 100) and one at 1100 passes.
bool StateHolderBase::passesThrottle(Registration &registration)
{
    const qint64 now = m_clock->monotonicMilliseconds();
    if (registration.windowOpenedAt && now - *registration.windowOpenedAt < throttleWindowMilliseconds) {
        return false;
    }
    registration.windowOpenedAt = now;
    return true;
}

void StateHolderBase::keep(std::type_index type, Registration &registration,
                           std::shared_ptr<const void> event)
{
    // There is one slot per event class: a newer event replaces the older, which is reported as
    // dropped.
    if (registration.kept) {
        emit eventDropped();
    }
    registration.kept = std::move(event);
    armKeptRelease(type, registration);
}

void StateHolderBase::armKeptRelease(std::type_index type, Registration &registration)
{
    // One timer per event class is enough, as it releases whatever is kept when it fires.
    if (registration.keptReleaseArmed || !registration.windowOpenedAt) {
        return;
    }
    registration.keptReleaseArmed = true;
    const qint64 elapsed = m_clock->monotonicMilliseconds() - *registration.windowOpenedAt;
    // 30 ms into the window the timer waits 70. The clamp gives 0 for a window already over and at
    // most 100 if the clock reads earlier than the opening time.
    const qint64 remaining =
        std::clamp<qint64>(throttleWindowMilliseconds - elapsed, 0, throttleWindowMilliseconds);
    // The holder is the timer's context, so the callback does not run once it is destroyed. The
    // registration is looked up again by type.
    QTimer::singleShot(std::chrono::milliseconds(remaining), this, [this, type] {
        // Cleared first, or releaseKept() could not arm another timer.
        m_registrations.at(type).keptReleaseArmed = false;
        releaseKept(type);
    });
}

// A kept event goes out once its window has closed (on the holder's clock, which a
// test may hold still), and then meets the busy rule as any passed event does.
void StateHolderBase::releaseKept(std::type_index type)
{
    Registration &registration = m_registrations.at(type);
    if (m_link->closed || !registration.kept) {
        return;
    }
    // The timer runs on real time but the window on the holder's clock; if that clock lags, the
    // event stays kept and another wait begins.
    if (!passesThrottle(registration)) {
        armKeptRelease(type, registration);
        return;
    }
    m_queue.append(QueuedEvent{type, std::exchange(registration.kept, nullptr)});
    scheduleDispatch();
}

void StateHolderBase::scheduleDispatch()
{
    // A burst of events shares one posted dispatch, which empties the whole queue.
    if (m_dispatchScheduled) {
        return;
    }
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(this, &StateHolderBase::dispatchQueued, Qt::QueuedConnection);
}

void StateHolderBase::dispatchQueued()
{
    // Cleared before the loop, so an event sent while it runs posts another dispatch; that one
    // finds the queue empty if this loop got there first.
    m_dispatchScheduled = false;
    // Events sent by the handlers started here join the queue and are handled in turn.
    while (!m_link->closed && !m_queue.isEmpty()) {
        dispatch(m_queue.takeFirst());
    }
}

void StateHolderBase::dispatch(const QueuedEvent &queued)
{
    // at() finds an entry because enqueue() and releaseKept() queue registered types only.
    Registration &registration = m_registrations.at(queued.type);
    switch (registration.transformer) {
    case EventTransformer::concurrent:
        break;
    // The older runs are cancelled but not awaited: they stay listed until their coroutines
    // return, so old and new may overlap for a while.
    case EventTransformer::restartable:
        for (const auto &run : std::as_const(registration.running)) {
            run->cancel();
        }
        break;
    // The throttled kinds need the busy test as well, since a handler may outlast its window: if
    // it runs for 250 ms, an event at 120 passes the throttle and is dropped here.
    case EventTransformer::throttleDroppable:
    case EventTransformer::throttleKeepingLatest:
    case EventTransformer::droppable:
        if (!registration.running.isEmpty()) {
            emit eventDropped();
            return;
        }
        break;
    }
    start(queued.type, registration, queued.event.get());
}

void StateHolderBase::start(std::type_index type, Registration &registration, const void *event)
{
    // A handler of the class that starts answers the event kept for it.
    if (registration.kept) {
        registration.kept.reset();
        emit eventDropped();
    }
    auto run = std::make_shared<HandlerRun>();
    // Listed before the handler starts, as one that finishes without suspending reaches runEnded()
    // within this call.
    registration.running.append(run);
    const QString eventName = registration.eventName;
    // The handler runs up to its first co_await here; the supervisor then owns it.
    supervise(registration.invoker(event, run), m_link, run, type, holderName(), eventName);
}

void StateHolderBase::runEnded(std::type_index type, const std::shared_ptr<HandlerRun> &run)
{
    // Removed before the signal, so that a listener calling hasRunningHandlers(), as stopRunning()
    // does, no longer counts this run.
    m_registrations.at(type).running.removeOne(run);
    emit handlerEnded();
}

void StateHolderBase::notifyPublished()
{
    emit stateChanged();
    if (currentObserver) {
        currentObserver->onChange(holderName());
    }
}

QString StateHolderBase::holderName() const
{
    // metaObject() is virtual, so this names the derived holder class, not this base.
    return QString::fromLatin1(metaObject()->className());
}

// Static, with its arguments taken by value, so that its frame stays valid when the holder is
// deleted while the handler is suspended.
QCoro::Task<> StateHolderBase::supervise(QCoro::Task<> handler, std::shared_ptr<StateHolderLink> link,
                                         std::shared_ptr<HandlerRun> run, std::type_index type,
                                         QString holder, QString event)
{
    try {
        co_await handler;
    } catch (...) {
        reportError(holder, event, std::current_exception());
    }
    // Ended even when the holder is gone; only the bookkeeping below needs a living holder.
    run->end();
    if (link->holder) {
        link->holder->runEnded(type, run);
    }
}

void StateHolderBase::reportError(const QString &holder, const QString &event, std::exception_ptr error)
{
    if (currentObserver) {
        currentObserver->onError(holder, event, std::move(error));
        return;
    }
    DebugOutput::write(
        QStringLiteral("Unhandled error in %1 (%2): %3").arg(holder, event, describeError(error)));
}
