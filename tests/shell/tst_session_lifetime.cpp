#include "shell/session_lifetime.h"

#include <QTest>

// Which work still belongs to the signed-in session, around logouts that
// succeed, fail or overlap.
class TestSessionLifetime : public QObject {
    Q_OBJECT

    static SessionLifetime &sessions() { return SessionLifetime::instance(); }

private slots:
    void workOfTheSessionBeforeALogoutNeverBelongsAgain()
    {
        const quint64 before = sessions().current();
        QVERIFY(sessions().isCurrent(before));

        sessions().beginLogout();
        QCOMPARE(sessions().current(), quint64(0));
        QVERIFY(!sessions().isCurrent(before));
        const quint64 during = sessions().current();
        sessions().finishLogout();

        QVERIFY(!sessions().isCurrent(before));
        QVERIFY(!sessions().isCurrent(during));
        const quint64 after = sessions().current();
        QVERIFY(after != before);
        QVERIFY(sessions().isCurrent(after));
    }

    // A logout started while another runs (a refused profile during the user's
    // own logout): no session is current until both are over.
    void overlappingLogoutsEndTheSessionUntilTheLastIsOver()
    {
        sessions().beginLogout();
        sessions().beginLogout();
        sessions().finishLogout();
        QCOMPARE(sessions().current(), quint64(0));
        sessions().finishLogout();
        QVERIFY(sessions().isCurrent(sessions().current()));
    }

    // The client's stop: what began so far gives up, and a new session goes on.
    void endingTheCurrentSessionLeavesANewOneCurrent()
    {
        const quint64 before = sessions().current();
        sessions().endCurrent();
        QVERIFY(!sessions().isCurrent(before));
        QVERIFY(sessions().isCurrent(sessions().current()));
    }

    void noSessionIsNeverCurrent() { QVERIFY(!sessions().isCurrent(0)); }
};

QTEST_GUILESS_MAIN(TestSessionLifetime)
#include "tst_session_lifetime.moc"
