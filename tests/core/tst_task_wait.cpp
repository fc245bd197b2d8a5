/*
 * Checks the two ways to wait for a QCoro task from ordinary code. TaskWait::finish turns the end
 * of a task into an outcome that holds either a value or a failure text, while await returns the
 * value or rethrows the task's exception. The small coroutines here suspend first, so the waits
 * meet tasks that are still running.
 */
#include "core/failures.h"
#include "peers/task_wait.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Holds a task open until the test lets it go on.
class Gate : public QObject {
    Q_OBJECT

public:
    void open() { emit opened(); }

signals:
    void opened();
};

QCoro::Task<int> answerSoon(int value)
{
    // The sleep needs a running event loop to end, so the waiting side has to keep one going.
    co_await QCoro::sleepFor(1ms);
    co_return value;
}

QCoro::Task<> failSoon()
{
    co_await QCoro::sleepFor(1ms);
    throw StateError(QStringLiteral("the cache is closed"));
}

QCoro::Task<int> answerAtGate(Gate *gate, int *resumed)
{
    // The count goes up only after the signal, which lets the test see that the coroutine went on.
    co_await qCoro(gate, &Gate::opened);
    ++*resumed;
    co_return 1;
}

} // namespace

class TestTaskWait : public QObject {
    Q_OBJECT

private slots:
    void aTaskThatEndsGivesItsValue()
    {
        const auto outcome = TaskWait::finish(answerSoon(7));
        QVERIFY(outcome);
        QCOMPARE(*outcome, 7);
        QVERIFY(outcome.failure().isEmpty());
    }

    void aTaskThatThrowsGivesItsError()
    {
        const auto outcome = TaskWait::finish(failSoon());
        QVERIFY(!outcome);
        QVERIFY2(outcome.failure().startsWith(QLatin1String("the task failed: ")),
                 qPrintable(outcome.failure()));
        QVERIFY2(outcome.failure().contains(QLatin1String("the cache is closed")),
                 qPrintable(outcome.failure()));
    }

    void aTaskThatDoesNotEndInTimeGivesTheTimeOut()
    {
        Gate gate;
        int resumed = 0;
        // The coroutine keeps pointers to gate and resumed, which live on this stack. The test
        // therefore opens the gate and waits for the count before it returns.
        const auto outcome = TaskWait::finish(answerAtGate(&gate, &resumed), 20ms);
        QVERIFY(!outcome);
        QCOMPARE(outcome.failure(), QStringLiteral("the task did not end within 20 ms"));

        // The task may still end after the wait gave up.
        gate.open();
        QTRY_COMPARE(resumed, 1);
    }

    void awaitGivesTheValue() { QCOMPARE(await(answerSoon(7)), 7); }

    void awaitRethrowsTheTasksOwnError()
    {
        try {
            await(failSoon());
            QFAIL("no error");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("the cache is closed"));
        }
    }
};

QTEST_GUILESS_MAIN(TestTaskWait)
#include "tst_task_wait.moc"
