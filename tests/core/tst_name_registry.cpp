/*
 * Checks a registry that maps names to ports through static calls, so its entries outlive a single
 * test. An entry counts while its port still exists and reports itself open; otherwise the name is
 * free again. The tests share one name, and cleanup, which QtTest calls after each test function,
 * releases it for the next. The last test lets eight threads compete for that name.
 */
#include "core/name_registry.h"

#include <QTest>
#include <QThread>
#include <atomic>

namespace {

class TestPort : public NameRegistry::Port {
public:
    bool isOpen() const override { return open; }
    std::atomic_bool open = true;
};

} // namespace

class TestNameRegistry : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { NameRegistry::remove(QStringLiteral("name")); }

    void firstRegistrationWins()
    {
        auto first = std::make_shared<TestPort>();
        auto second = std::make_shared<TestPort>();
        QVERIFY(NameRegistry::registerName(QStringLiteral("name"), first));
        QVERIFY(!NameRegistry::registerName(QStringLiteral("name"), second));
        QCOMPARE(NameRegistry::lookup(QStringLiteral("name")), std::shared_ptr<NameRegistry::Port>(first));
    }

    void absentNameLooksUpAsNone()
    {
        QVERIFY(!NameRegistry::lookup(QStringLiteral("never-registered")));
        QVERIFY(!NameRegistry::remove(QStringLiteral("never-registered")));
    }

    void droppedOrClosedPortCountsAsAbsent()
    {
        auto dropped = std::make_shared<TestPort>();
        QVERIFY(NameRegistry::registerName(QStringLiteral("name"), dropped));
        // This was the last reference held by the test, so the failing lookup shows that the
        // registry keeps ports weakly.
        dropped.reset();
        QVERIFY(!NameRegistry::lookup(QStringLiteral("name")));

        auto closed = std::make_shared<TestPort>();
        QVERIFY(NameRegistry::registerName(QStringLiteral("name"), closed));
        closed->open = false;
        QVERIFY(!NameRegistry::lookup(QStringLiteral("name")));
        // The closed port is still alive here, yet it doesn't block its name: the new port takes
        // over without a remove.
        auto next = std::make_shared<TestPort>();
        QVERIFY(NameRegistry::registerName(QStringLiteral("name"), next));
    }

    void conditionalRemovalKeepsANewerRegistration()
    {
        auto stale = std::make_shared<TestPort>();
        auto fresh = std::make_shared<TestPort>();
        QVERIFY(NameRegistry::registerName(QStringLiteral("name"), fresh));
        // With a port given, removal needs that very port to be the registered one. Here stale was
        // not registered, so fresh stays.
        QVERIFY(!NameRegistry::remove(QStringLiteral("name"), stale));
        QVERIFY(NameRegistry::lookup(QStringLiteral("name")));
        QVERIFY(NameRegistry::remove(QStringLiteral("name"), fresh));
        QVERIFY(!NameRegistry::lookup(QStringLiteral("name")));
    }

    void concurrentRegistrationsHaveOneWinner()
    {
        constexpr int threads = 8;
        std::atomic_int winners = 0;
        std::vector<std::shared_ptr<TestPort>> ports;
        for (int i = 0; i < threads; ++i)
            ports.push_back(std::make_shared<TestPort>());
        QList<QThread *> running;
        for (int i = 0; i < threads; ++i) {
            // The index is captured by value because the loop moves on while the thread runs. The
            // ports are all created before the first thread starts and are only read afterwards.
            running << QThread::create([&, i] {
                if (NameRegistry::registerName(QStringLiteral("name"), ports[i]))
                    ++winners;
            });
            running.last()->start();
        }
        for (QThread *thread : running) {
            thread->wait();
            delete thread;
        }
        // The vector keeps all the ports alive and open until here, so a late thread can't win by
        // finding the earlier port gone.
        QCOMPARE(winners.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNameRegistry)
#include "tst_name_registry.moc"
