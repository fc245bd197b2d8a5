/*
 * Checks the awaitable wait for a signal, which gives true for an emission and false when the time
 * runs out or the sender is deleted.
 */
#include "core/signal_wait.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class TestSignalWait : public QObject {
    Q_OBJECT

private slots:
    void twoEmissionsInOnePassWakeOneWaitOnly()
    {
        QObject sender;
        // Both emissions come from one callback, with no return to the event loop between them.
        // The names differ because setObjectName emits only when the name changes.
        QTimer::singleShot(0, &sender, [&sender] {
            sender.setObjectName(QStringLiteral("first"));
            sender.setObjectName(QStringLiteral("second"));
        });
        const auto twoWaits = [&sender]() -> QCoro::Task<QList<bool>> {
            const bool first = co_await nextEmission(&sender, &QObject::objectNameChanged, 5000ms);
            // The second emission must not reach this later wait.
            const bool second = co_await nextEmission(&sender, &QObject::objectNameChanged, 100ms);
            co_return QList<bool>{first, second};
        };
        QCOMPARE(QTASK_VALUE(twoWaits()), (QList<bool>{true, false}));
    }

    void aDeletedSenderEndsTheWait()
    {
        auto sender = std::make_unique<QObject>();
        // The wait below allows a minute, so an early false comes from the deletion and not from
        // the timeout.
        QTimer::singleShot(0, this, [&sender] { sender.reset(); });
        QCOMPARE(QTASK_VALUE(nextEmission(sender.get(), &QObject::objectNameChanged, 60000ms)), false);
    }

    void noEmissionTimesOut()
    {
        QObject sender;
        QCOMPARE(QTASK_VALUE(nextEmission(&sender, &QObject::objectNameChanged, 20ms)), false);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_signal_wait.moc"
