/*
 * Checks the state holder, which queues events, runs the handler registered for each event type
 * from the event loop, and announces new states through stateChanged. An event transformer decides
 * whether a handler may overlap, replace, or be dropped in favour of another. Gates let a test
 * choose when a handler goes on, and a manual clock chooses when a throttle window closes. After
 * an add the event loop has to run before the handler starts. The later subscription tests use the
 * stream classes without a holder.
 */
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "core/manual_clock.h"
#include "core/state_holder.h"
#include "core/stream.h"
#include "core/stream_subscription.h"
#include "peers/task_wait.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

namespace probe {

// A handler waits on a gate until the test opens it, standing in for a service call.
class Gate : public QObject {
    Q_OBJECT

public:
    // A waiting handler sees just the next emission, so the gate has to be opened after the
    // handler has reached its wait. That is why tests run the event loop between add and open.
    void open() { emit opened(); }

signals:
    void opened();
};

// A source of numbers standing in for a live query.
class NumberSource : public Stream<int> {};

struct ProbeState {
    int value = 0;
    // The holder drops a state equal to the current one, so this comparison decides what counts as
    // a change.
    bool operator==(const ProbeState &) const = default;
};

struct ProbeEvent {};
struct Load : ProbeEvent {
    int id;
    Gate *gate;
};
// The type alone selects the handler and its transformer; the data is that of Load. In Work{{{},
// 1, &gate}} the outer braces build the Work, the next ones its Load, and the empty pair the
// ProbeEvent base.
struct Work : Load {};
struct Restart : Load {};
struct Drop : Load {};
struct Page : Load {};
struct Follow : ProbeEvent {
    // Each copy of the event holds the source, so a use count of 1 in a test shows that the holder
    // has released both the event and its listener.
    std::shared_ptr<NumberSource> source;
    bool handleErrors = true;
    // When set, the handler first waits for it, as a handler that starts with a request.
    Gate *gate = nullptr;
};
struct Set : ProbeEvent {
    int value;
};
struct Keep : ProbeEvent {};
struct Fail : ProbeEvent {
    QString message;
};
// ProbeHolder registers no handler for this type, so adding one takes the error path.
struct Unhandled : ProbeEvent {};

// The tests feed no negative numbers, so this value in a list of states can come only from the
// error callback.
constexpr int streamErrorValue = -1;

// Maps each event type to one handler; on takes the type from the handler's first parameter. Most
// handlers wait on something the test controls, and they leave traces in the public fields, which
// the tests read afterwards.
class ProbeHolder : public StateHolder<ProbeState, ProbeEvent> {
    Q_OBJECT

public:
    ProbeHolder()
        : StateHolder(ProbeState{})
    {
        on(&ProbeHolder::waitThenPublish<Load>, EventTransformer::throttleDroppable);
        // Without a transformer the handlers of one event type may overlap.
        on(&ProbeHolder::waitThenPublish<Work>);
        on(&ProbeHolder::waitThenPublish<Restart>, EventTransformer::restartable);
        on(&ProbeHolder::waitThenPublish<Drop>, EventTransformer::droppable);
        on(&ProbeHolder::waitThenPublish<Page>, EventTransformer::throttleKeepingLatest);
        on(&ProbeHolder::follow, EventTransformer::restartable);
        on(&ProbeHolder::set);
        on(&ProbeHolder::keep);
        on(&ProbeHolder::fail);
    }

    // Publishes from outside a handler, so the state changes without an event and without a
    // Publisher.
    void setDirectly(int value) { publish(ProbeState{value}); }

    QList<int> started;
    int followsEnded = 0;
    // A Publisher is handed out with an event, so this stays empty until a Keep has been handled.
    // The copy outlives its handler.
    std::optional<Publisher> kept;

private:
    // Load, Work, Restart, Drop and Page differ only in their transformers.
    template <typename E> QCoro::Task<> waitThenPublish(E event, Publisher publisher)
    {
        // Noted before the first wait, so the list also shows handlers that were cancelled later
        // and published nothing.
        started << event.id;
        co_await qCoro(event.gate, &Gate::opened);
        // A handler stopped by stopRunning still resumes here once its gate opens. The publisher
        // is what keeps its state from going out.
        publisher.publish(ProbeState{event.id});
    }

    QCoro::Task<> follow(Follow event, Publisher publisher)
    {
        if (event.gate) {
            co_await qCoro(event.gate, &Gate::opened);
        }
        const auto toState = [](const int &value) { return ProbeState{value}; };
        if (event.handleErrors) {
            co_await publisher.forEach(event.source, toState,
                                       [](std::exception_ptr) { return ProbeState{streamErrorValue}; });
        } else {
            // With no error callback, a stream error leaves this wait as an exception and ends the
            // handler, so the count below is not reached.
            co_await publisher.forEach(event.source, toState);
        }
        // The publisher is done once the handler has been cancelled, so the count covers streams
        // that ended by themselves and not followers that were replaced.
        if (!publisher.isDone()) {
            ++followsEnded;
        }
    }

    QCoro::Task<> set(Set event, Publisher publisher)
    {
        publisher.publish(ProbeState{event.value});
        co_return;
    }

    QCoro::Task<> keep(Keep, Publisher publisher)
    {
        kept = publisher;
        co_return;
    }

    QCoro::Task<> fail(Fail event, Publisher)
    {
        throw StateError(event.message);
        // The statement is not reached, but it makes the function a coroutine. The exception is
        // therefore stored in the task and not thrown at the code that calls the handler.
        co_return;
    }
};

class TwiceRegisteredHolder : public StateHolder<ProbeState> {
    Q_OBJECT

public:
    TwiceRegisteredHolder()
        : StateHolder(ProbeState{})
    {
        on(&TwiceRegisteredHolder::set);
        // A different transformer doesn't make this a second kind of registration: the event type
        // is taken already, so the constructor throws.
        on(&TwiceRegisteredHolder::set, EventTransformer::restartable);
    }

private:
    QCoro::Task<> set(Set, Publisher) { co_return; }
};

struct RecordingObserver : StateHolderObserver {
    QStringList events;
    QStringList changes;
    QStringList errors;
    void onEvent(const QString &holder, const QString &event) override
    {
        events << holder + QLatin1Char(' ') + event;
    }
    void onChange(const QString &holder) override { changes << holder; }
    void onError(const QString &holder, const QString &event, std::exception_ptr error) override
    {
        // Gives one line such as "probe::ProbeHolder probe::Fail: Bad state: broken", which tests
        // compare as a whole or search for a part.
        errors << holder + QLatin1Char(' ') + event + QStringLiteral(": ") + describeError(error);
    }
};

// Installs an observer for one test and restores the previous one.
class ObserverScope {
public:
    ObserverScope()
        : observer(std::make_shared<RecordingObserver>())
        , m_previous(StateHolderBase::setObserver(observer))
    {
    }
    // Restoring in the destructor also covers a failed check, which returns from the test function
    // early.
    ~ObserverScope() { StateHolderBase::setObserver(m_previous); }
    // Has to be declared before m_previous. Members are initialised in the order of declaration,
    // and the initialiser of m_previous already passes this observer on.
    std::shared_ptr<RecordingObserver> observer;

private:
    std::shared_ptr<StateHolderObserver> m_previous;
};

void runEventLoop()
{
    // Handles what is pending and returns without waiting, so a timer that is not yet due doesn't
    // fire here.
    QCoreApplication::processEvents();
}

// Runs the steps of a transformer's table (see throttleDroppable_data and
// throttleKeepingLatest_data) with events of class E, then checks which events
// started their handler; every other event is announced as dropped.
template <typename E> void runSteps(const QString &steps, const QList<int> &started)
{
    ProbeHolder holder;
    auto clock = std::make_shared<ManualClock>();
    holder.setClock(clock);
    // Set up before the first add so that no dropped event is missed.
    QSignalSpy dropped(&holder, &StateHolderBase::eventDropped);
    std::vector<std::unique_ptr<Gate>> gates;
    // Opens all the gates made so far. Opening one again has no effect, since its handler has
    // already passed the wait.
    const auto finishAll = [&] {
        for (const auto &gate : gates) {
            gate->open();
        }
        runEventLoop();
    };

    int sent = 0;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QStringList parts = step.split(QLatin1Char(':'));
        // Time moves before the action, so in "120:add" the holder sees the event at 120 ms.
        clock->advanceTo(parts.at(0).toLongLong());
        if (parts.at(1) == QLatin1String("add")) {
            gates.push_back(std::make_unique<Gate>());
            E event;
            // Dropped events use up a number too, so an expected list of 0 and 3 means that the
            // first and the fourth event started.
            event.id = sent++;
            event.gate = gates.back().get();
            holder.add(event);
            runEventLoop();
        } else if (parts.at(1) == QLatin1String("settle")) {
            // The manual clock stands still during this wait. Real time has to pass as well,
            // because a single pass of the event loop would not wait for a timer.
            QTest::qWait(int(StateHolderBase::throttleWindowMilliseconds) * 3);
        } else {
            finishAll();
        }
    }
    // Handlers still at their gates have to finish, or the state checked below would not be that
    // of the last one started.
    finishAll();

    QCOMPARE(holder.started, started);
    QCOMPARE(holder.state().value, started.last());
    // Events that started no handler must be announced once each. For Page this includes a kept
    // event that a later one replaced.
    QCOMPARE(dropped.count(), sent - started.size());
}

// Every state a holder publishes, as it is published.
void recordPublications(ProbeHolder &holder, QList<int> &values)
{
    // The state is read during the signal, so several publications within one turn of the loop are
    // recorded one by one.
    QObject::connect(&holder, &StateHolderBase::stateChanged, &holder,
                     [&holder, &values] { values << holder.state().value; });
}

} // namespace probe

using namespace probe;

class TestStateHolder : public QObject {
    Q_OBJECT

private slots:
    void addNeverRunsTheHandlerItself()
    {
        ProbeHolder holder;
        QList<int> published;
        recordPublications(holder, published);

        holder.add(Set{{}, 1});
        holder.add(Set{{}, 2});
        holder.add(Set{{}, 3});
        // Nothing is published and the state is still the initial one, because add has merely
        // queued the events.
        QCOMPARE(published, QList<int>{});
        QCOMPARE(holder.state().value, 0);

        runEventLoop();
        QCOMPARE(published, (QList<int>{1, 2, 3}));
    }

    // Each step is "milliseconds:action": at that time on the holder's clock, "add" sends
    // a Load event (numbered from 0 in sending order) and "finish" lets every running
    // Load handler complete. The event loop runs after every step.
    void throttleDroppable_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("started");

        QTest::newRow("three within 50 ms run one handler") << "0:add 20:add 50:add" << QList<int>{0};
        // Event 3 comes after both limits are gone: the window of event 0 closed at 100 and its
        // handler finished at 60.
        QTest::newRow("at 120 ms after the first finished")
            << "0:add 20:add 50:add 60:finish 120:add" << QList<int>{0, 3};
        QTest::newRow("at 120 ms while the first runs") << "0:add 20:add 50:add 120:add" << QList<int>{0};
        // Event 1 at 150 is past the window but meets a running handler. It is dropped for good,
        // so the finish at 200 doesn't bring it back.
        QTest::newRow("at 150 ms while the first waits, never delivered later")
            << "0:add 150:add 200:finish 300:finish" << QList<int>{0};
        // The window is 100 ms long and its end is outside it: 99 is dropped and 100 passes.
        // Counted from the handler's end at 10, the event at 100 would still be inside. The
        // dropped events at 50 and 99 don't prolong it either.
        QTest::newRow("the window counts from the passed event, not the handler's end")
            << "0:add 10:finish 50:add 99:add 100:add" << QList<int>{0, 3};
        // Event 1 at 120 passes the throttle but is dropped because the handler is busy, and it
        // opens a window until 220. Event 2 at 180 falls into that window although nothing is
        // running; event 3 at 230 starts.
        QTest::newRow("an event dropped while busy still opened a window")
            << "0:add 120:add 130:finish 180:add 230:add" << QList<int>{0, 3};
    }

    void throttleDroppable()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, started);
        runSteps<Load>(steps, started);
    }

    // The throttle that keeps its latest event, with the steps above and "settle": the
    // clock moves to that time and the loop runs until a kept event's window has
    // surely closed, as a person's idle moment would.
    void throttleKeepingLatest_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("started");

        QTest::newRow("a lone event runs once") << "0:add 150:settle 300:settle" << QList<int>{0};
        // Event 1 at 20 is kept, then replaced by event 2 at 50. The window closes at 100, so the
        // settle at 150 runs event 2 and event 1 counts as dropped.
        QTest::newRow("a burst inside one window runs the first and the last")
            << "0:add 10:finish 20:add 50:add 150:settle 300:settle" << QList<int>{0, 2};
        QTest::newRow("the kept event waits for the window on the holder's clock")
            << "0:add 10:finish 50:add 99:settle 100:settle" << QList<int>{0, 1};
        // Event 1 arrives while handler 0 is running, so it is not kept for later and the settle
        // at 150 starts nothing.
        QTest::newRow("an event sent while a handler runs is answered by it")
            << "0:add 50:add 60:finish 150:settle 300:settle" << QList<int>{0};
        // Event 1, kept since 50, runs at the settle at 150 and opens a window of its own. Without
        // that window event 2 at 170 would start at once; instead event 3 replaces it and runs at
        // 300.
        QTest::newRow("each window keeps its own latest")
            << "0:add 5:finish 50:add 150:settle 160:finish 170:add 180:add 300:settle"
            << QList<int>{0, 1, 3};
    }

    void throttleKeepingLatest()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, started);
        runSteps<Page>(steps, started);
    }

    // Kept events belong to the session's work in hand: stopping it forgets them.
    void aKeptEventIsForgottenWhenTheWorkStops()
    {
        ProbeHolder holder;
        auto clock = std::make_shared<ManualClock>();
        holder.setClock(clock);
        Gate first;
        Gate second;
        holder.add(Page{{{}, 0, &first}});
        runEventLoop();
        // Handler 0 has to be finished before event 1 is sent, or event 1 would be dropped as sent
        // to a busy handler and not kept. The clock hasn't moved, so the window is still open.
        first.open();
        runEventLoop();
        holder.add(Page{{{}, 1, &second}});
        QVERIFY_TASK(holder.stopRunning());
        // Both the holder's clock and real time go past the window, so an event that was still
        // kept would start here.
        clock->advance(200);
        QTest::qWait(int(StateHolderBase::throttleWindowMilliseconds) * 3);
        QCOMPARE(holder.started, QList<int>{0});
    }

    // The same steps as above with the plain drop-while-busy transformer: only a
    // running handler drops, never the time since the last event.
    void droppable_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("started");

        QTest::newRow("three while the first runs") << "0:add 20:add 50:add" << QList<int>{0};
        QTest::newRow("right after the first finished") << "0:add 10:finish 11:add" << QList<int>{0, 1};
        QTest::newRow("dropped while busy, never delivered later")
            << "0:add 5:add 10:finish 20:finish" << QList<int>{0};
        // All the steps happen at time 0, so a transformer with a time window would have dropped
        // events 1 and 2.
        QTest::newRow("back to back once each finished")
            << "0:add 0:finish 0:add 0:finish 0:add" << QList<int>{0, 1, 2};
    }

    void droppable()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, started);
        runSteps<Drop>(steps, started);
    }

    void concurrentHandlersOverlap()
    {
        ProbeHolder holder;
        QList<int> published;
        recordPublications(holder, published);
        Gate first;
        Gate second;

        holder.add(Work{{{}, 1, &first}});
        holder.add(Work{{{}, 2, &second}});
        runEventLoop();
        QCOMPARE(holder.started, (QList<int>{1, 2}));

        // The gates open in reverse order, so the list shows that states go out as handlers finish
        // and not as their events were sent.
        second.open();
        runEventLoop();
        first.open();
        runEventLoop();
        QCOMPARE(published, (QList<int>{2, 1}));
    }

    void restartableCancelsTheRunningHandler()
    {
        ProbeHolder holder;
        QList<int> published;
        recordPublications(holder, published);
        Gate first;
        Gate second;

        holder.add(Restart{{{}, 1, &first}});
        runEventLoop();
        holder.add(Restart{{{}, 2, &second}});
        runEventLoop();
        QCOMPARE(holder.started, (QList<int>{1, 2}));

        // The cancelled handler gets its chance to publish; the list must stay empty all the same.
        first.open();
        runEventLoop();
        QCOMPARE(published, QList<int>{});
        second.open();
        runEventLoop();
        QCOMPARE(published, QList<int>{2});
    }

    void restartableReplacesTheFollower()
    {
        ProbeHolder holder;
        auto previousRoom = std::make_shared<NumberSource>();
        auto nextRoom = std::make_shared<NumberSource>();
        // Watches the source without holding it, so the test can tell when the holder has let go.
        const std::weak_ptr<NumberSource> previousWatch = previousRoom;

        holder.add(Follow{{}, previousRoom});
        runEventLoop();
        // A followed value reaches the state during the add itself, with no turn of the event
        // loop.
        previousRoom->add(1);
        QCOMPARE(holder.state().value, 1);

        holder.add(Follow{{}, nextRoom});
        runEventLoop();
        previousRoom->add(2);
        QCOMPARE(holder.state().value, 1);
        nextRoom->add(5);
        QCOMPARE(holder.state().value, 5);

        // The replaced follower dropped the stream it followed.
        previousRoom.reset();
        runEventLoop();
        QVERIFY(previousWatch.expired());
        QCOMPARE(holder.followsEnded, 0);
    }

    void handlerCancelledBeforeItFollowsNeverFollows()
    {
        ProbeHolder holder;
        auto previousRoom = std::make_shared<NumberSource>();
        auto nextRoom = std::make_shared<NumberSource>();
        Gate request;

        // The handler waits at its gate and is not listening yet when the next Follow replaces it.
        // Once the gate opens it must not begin to listen, which would leave two streams feeding
        // one state.
        holder.add(Follow{{}, previousRoom, true, &request});
        runEventLoop();
        holder.add(Follow{{}, nextRoom});
        runEventLoop();
        request.open();
        runEventLoop();

        previousRoom->add(1);
        QCOMPARE(holder.state().value, 0);
        // Just the test's own pointer is left, so the cancelled handler holds neither its event
        // nor a listener.
        QCOMPARE(previousRoom.use_count(), 1);
        nextRoom->add(2);
        QCOMPARE(holder.state().value, 2);
    }

    void followingEndsWhenTheStreamCloses()
    {
        ProbeHolder holder;
        auto source = std::make_shared<NumberSource>();
        holder.add(Follow{{}, source});
        runEventLoop();
        source->add(3);
        source->close();
        runEventLoop();

        QCOMPARE(holder.followsEnded, 1);
        QCOMPARE(holder.state().value, 3);
        QCOMPARE(source.use_count(), 1);
    }

    void streamErrors_data()
    {
        QTest::addColumn<bool>("handleErrors");
        QTest::addColumn<QList<int>>("published");
        QTest::addColumn<int>("reportedErrors");

        // The error becomes the state -1 and the stream is still followed, so 4 arrives. In the
        // next row the error ends the handler, so 4 goes nowhere and the observer gets one error.
        QTest::newRow("error state, then the following goes on")
            << true << QList<int>{1, streamErrorValue, 4} << 0;
        QTest::newRow("without an error state the error escapes") << false << QList<int>{1} << 1;
    }

    void streamErrors()
    {
        QFETCH(bool, handleErrors);
        QFETCH(QList<int>, published);
        QFETCH(int, reportedErrors);

        ObserverScope scope;
        ProbeHolder holder;
        QList<int> values;
        recordPublications(holder, values);
        auto source = std::make_shared<NumberSource>();
        holder.add(Follow{{}, source, handleErrors});
        runEventLoop();

        source->add(1);
        source->addError(std::make_exception_ptr(DatabaseError(QStringLiteral("row vanished"))));
        runEventLoop();
        source->add(4);
        runEventLoop();

        QCOMPARE(values, published);
        QCOMPARE(scope.observer->errors.size(), reportedErrors);
        if (reportedErrors > 0) {
            QVERIFY(scope.observer->errors.first().contains(QLatin1String("row vanished")));
        }
    }

    void equalStatesAreNotRepublished_data()
    {
        QTest::addColumn<bool>("throughMethod");
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QList<int>>("published");

        for (const bool throughMethod : {false, true}) {
            const char *way = throughMethod ? "method" : "event";
            // The holder starts at 0, yet the first 0 goes out, so listeners get a first signal
            // even when nothing differs.
            QTest::addRow("%s: the first publication goes out even when equal", way)
                << throughMethod << QList<int>{0} << QList<int>{0};
            QTest::addRow("%s: a repeated state is dropped", way)
                << throughMethod << QList<int>{0, 0} << QList<int>{0};
            // Each state is compared with the current one, not with all earlier ones: 3, 3, 4, 4,
            // 3 gives 3, 4, 3.
            QTest::addRow("%s: only changes go out", way)
                << throughMethod << QList<int>{3, 3, 4, 4, 3} << QList<int>{3, 4, 3};
        }
    }

    void equalStatesAreNotRepublished()
    {
        QFETCH(bool, throughMethod);
        QFETCH(QList<int>, sent);
        QFETCH(QList<int>, published);

        ProbeHolder holder;
        QList<int> values;
        recordPublications(holder, values);
        for (const int value : sent) {
            if (throughMethod) {
                holder.setDirectly(value);
            } else {
                holder.add(Set{{}, value});
            }
        }
        runEventLoop();
        QCOMPARE(values, published);
    }

    void publicationAfterTheHandlerEndedIsDropped()
    {
        ProbeHolder holder;
        holder.add(Set{{}, 4});
        holder.add(Keep{});
        runEventLoop();
        QVERIFY(holder.kept);
        QVERIFY(holder.kept->isDone());

        // The spy starts after the two events were handled, so it counts nothing but the late
        // publication.
        QSignalSpy changes(&holder, &StateHolderBase::stateChanged);
        holder.kept->publish(ProbeState{9});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(holder.state().value, 4);
        // A publisher that is done can still read the holder's state; it has lost just the ability
        // to change it.
        QCOMPARE(holder.kept->state().value, 4);
    }

    void closingEndsFollowersAndDropsPublications()
    {
        ProbeHolder holder;
        QSignalSpy changes(&holder, &StateHolderBase::stateChanged);
        auto source = std::make_shared<NumberSource>();
        Gate gate;
        holder.add(Follow{{}, source});
        holder.add(Work{{{}, 1, &gate}});
        runEventLoop();
        // This event is still queued when the holder closes and must not be handled afterwards.
        holder.add(Set{{}, 7});

        holder.close();
        QVERIFY(holder.isClosed());
        // After the close, each way to a new state is tried: a followed stream, a handler resumed
        // from its wait, a new event and a direct publication.
        source->add(3);
        gate.open();
        holder.add(Set{{}, 8});
        holder.setDirectly(9);
        runEventLoop();

        QCOMPARE(changes.count(), 0);
        QCOMPARE(holder.state().value, 0);
        QCOMPARE(source.use_count(), 1);
    }

    void stoppingWaitsForTheHandlersAndKeepsTheHolderOpen()
    {
        ProbeHolder holder;
        QList<int> published;
        recordPublications(holder, published);
        auto source = std::make_shared<NumberSource>();
        Gate gate;
        Gate never;
        holder.add(Follow{{}, source});
        holder.add(Work{{{}, 1, &gate}});
        runEventLoop();
        // Still queued when the stop begins, so its handler must not start. Nothing opens its
        // gate, and a started handler would keep the stop from finishing.
        holder.add(Work{{{}, 2, &never}});

        QCoro::Task<> stopping = holder.stopRunning();
        runEventLoop();
        // The follower can be ended at once, but the Work handler is suspended at its gate and the
        // stop has to wait for it.
        QVERIFY(!stopping.isReady());
        QVERIFY(holder.hasRunningHandlers());
        gate.open();
        QVERIFY_TASK(std::move(stopping));

        QVERIFY(!holder.hasRunningHandlers());
        QCOMPARE(holder.started, QList<int>{1});
        QCOMPARE(source.use_count(), 1);
        QVERIFY(!holder.isClosed());
        holder.add(Set{{}, 5});
        runEventLoop();
        // The 1 of the stopped handler is missing although that handler ran to its end; events
        // sent after the stop work as before.
        QCOMPARE(published, QList<int>{5});
    }

    void deletedHolderLeavesItsHandlersHarmless()
    {
        auto holder = std::make_unique<ProbeHolder>();
        auto source = std::make_shared<NumberSource>();
        Gate gate;
        holder->add(Follow{{}, source});
        holder->add(Work{{{}, 1, &gate}});
        runEventLoop();
        holder->add(Set{{}, 2});

        // At this point one handler follows a stream, one waits at a gate and one event is queued.
        // The calls below reach for the deleted holder by each of these routes.
        holder.reset();
        source->add(1);
        gate.open();
        runEventLoop();
        QCOMPARE(source.use_count(), 1);
    }

    void escapingErrorsReachTheObserver()
    {
        {
            // The block ends the observer's scope before the second half, which checks where
            // errors go without that observer.
            ObserverScope scope;
            ProbeHolder holder;
            holder.add(Set{{}, 1});
            holder.add(Fail{{}, QStringLiteral("broken")});
            holder.add(Set{{}, 2});
            runEventLoop();

            QCOMPARE(scope.observer->errors,
                     QStringList{QStringLiteral("probe::ProbeHolder probe::Fail: Bad state: broken")});
            // The failure of one handler doesn't hold up the events queued behind it.
            QCOMPARE(holder.state().value, 2);
        }

        QStringList written;
        const auto previousSink = DebugOutput::setSink([&](const QString &line) { written << line; });
        ProbeHolder holder;
        holder.add(Fail{{}, QStringLiteral("broken again")});
        runEventLoop();
        // The sink refers to the local list, so it is removed before a failing check can leave the
        // function.
        DebugOutput::setSink(previousSink);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().contains(QLatin1String("ProbeHolder")));
        QVERIFY(written.first().contains(QLatin1String("Bad state: broken again")));
    }

    void unregisteredEventIsReportedNotThrown()
    {
        ObserverScope scope;
        ProbeHolder holder;
        holder.add(Unhandled{});
        runEventLoop();
        QCOMPARE(scope.observer->errors.size(), 1);
        QVERIFY(scope.observer->errors.first().contains(
            QLatin1String("no handler is registered for probe::Unhandled")));
    }

    void secondRegistrationIsRefused() { QVERIFY_THROWS_EXCEPTION(StateError, TwiceRegisteredHolder{}); }

    void observerSeesEventsAndChanges()
    {
        ObserverScope scope;
        ProbeHolder holder;
        auto clock = std::make_shared<ManualClock>();
        holder.setClock(clock);
        Gate gate;
        holder.add(Load{{}, 0, &gate});
        // The clock stands still, so the throttle drops this second Load. The observer must hear
        // of it nevertheless.
        holder.add(Load{{}, 1, &gate});
        holder.add(Set{{}, 5});
        holder.add(Set{{}, 5});
        runEventLoop();
        gate.open();
        runEventLoop();

        const QString load = QStringLiteral("probe::ProbeHolder probe::Load");
        const QString set = QStringLiteral("probe::ProbeHolder probe::Set");
        QCOMPARE(scope.observer->events, (QStringList{load, load, set, set}));
        // The first Set changes the state to 5 and the second repeats it. The gate then lets the
        // first Load publish 0, which makes the second change.
        QCOMPARE(scope.observer->changes, (QStringList(2, QStringLiteral("probe::ProbeHolder"))));
    }

    void subscriptionDeliversUntilCancelled()
    {
        QObject context;
        auto source = std::make_shared<NumberSource>();
        QList<int> values;
        QStringList errors;
        StreamSubscription subscription = StreamSubscription::listen(
            source, &context, [&](const int &value) { values << value; },
            [&](std::exception_ptr error) { errors << describeError(error); });
        QVERIFY(subscription.isActive());

        source->add(1);
        source->addError(std::make_exception_ptr(DatabaseError(QStringLiteral("gone"))));
        // An error doesn't end the subscription, so this value still arrives.
        source->add(2);
        subscription.cancel();
        // Cancelling takes effect at once, without a turn of the event loop.
        source->add(3);
        runEventLoop();

        QCOMPARE(values, (QList<int>{1, 2}));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!subscription.isActive());
        QCOMPARE(source.use_count(), 1);
    }

    void subscriptionMayEndItselfFromItsCallback()
    {
        QObject context;
        std::weak_ptr<NumberSource> watch;
        QList<int> values;
        StreamSubscription subscription;
        {
            auto source = std::make_shared<NumberSource>();
            watch = source;
            subscription = StreamSubscription::listen(
                source, &context,
                [&](const int &value) {
                    values << value;
                    // Replaces the subscription whose callback is running at this moment, so the
                    // callback and its source must last until the call returns.
                    subscription = StreamSubscription();
                },
                [](std::exception_ptr) {});
        }
        // After the block the subscription alone holds the source. The temporary pointer from lock
        // keeps it alive until this statement ends.
        watch.lock()->add(1);
        // The temporary pointer is gone, yet the source still exists: its release waits for the
        // event loop.
        QVERIFY(!watch.expired());
        runEventLoop();
        QVERIFY(watch.expired());
        QCOMPARE(values, QList<int>{1});
    }

    void subscriptionStopsWithItsContext()
    {
        auto context = std::make_unique<QObject>();
        auto source = std::make_shared<NumberSource>();
        QList<int> values;
        StreamSubscription subscription = StreamSubscription::listen(
            source, context.get(), [&](const int &value) { values << value; }, [](std::exception_ptr) {});
        // Deleting the context ends the delivery although the subscription object still exists, so
        // the callback can't run after its context.
        context.reset();
        source->add(1);
        QCOMPARE(values, QList<int>{});
    }

    void lastUpdateStampsFollowTheClock()
    {
        ProbeHolder holder;
        auto clock = std::make_shared<ManualClock>(1'700'000'000'123);
        holder.setClock(clock);
        clock->advance(250);
        // The start of 1'700'000'000'123 plus 250 gives 1'700'000'000'373.
        QCOMPARE(holder.nowMilliseconds(), 1'700'000'000'373);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, clock->advance(-1));
        // The refused step back must leave the time as it was.
        QCOMPARE(holder.nowMilliseconds(), 1'700'000'000'373);
    }
};

QTEST_GUILESS_MAIN(TestStateHolder)
#include "tst_state_holder.moc"
