/*
 * Checks three functions of NotificationActions with tables of rows. Qt Test runs each slot ending
 * in _data first and then the slot of the same name once per row, which fetches its columns by
 * name and compares a single result. The rows share no state, so one can be added or moved without
 * touching the others.
 */
#include "ui/notifications/notification_actions.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The notifications page's rules: what it draws for its holder, where its list
// ends and which page a notification opens.
class TestNotificationActions : public QObject {
    Q_OBJECT

private slots:
    void theNotificationsPageShowsItsState_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<NotificationActions::View>("view");
        QTest::newRow("loading, nothing yet") << BlocStatus::initial << true << NotificationActions::Spinner;
        // While the status is initial the spinner shows with or without notices; the empty flag
        // decides only after success or failure.
        QTest::newRow("loading under notices")
            << BlocStatus::initial << false << NotificationActions::Spinner;
        QTest::newRow("loaded, no notice") << BlocStatus::success << true << NotificationActions::Empty;
        QTest::newRow("loaded notices") << BlocStatus::success << false << NotificationActions::None;
        QTest::newRow("failed, no notice") << BlocStatus::failure << true << NotificationActions::Failed;
        // Notices already listed outrank a failure: Failed is expected only when there is nothing
        // to show.
        QTest::newRow("failed under notices") << BlocStatus::failure << false << NotificationActions::None;
    }

    void theNotificationsPageShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(NotificationActions::View, view);
        QCOMPARE(NotificationActions::viewFor(status, empty), view);
    }

    void theBottomIsNinetyPercentOfTheExtent_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("extent");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("top") << 0.0 << 1000.0 << false;
        QTest::newRow("just short") << 899.0 << 1000.0 << false;
        // The limit itself counts: 900 of 1000 is the bottom, 899 is not.
        QTest::newRow("ninety percent") << 900.0 << 1000.0 << true;
        QTest::newRow("overshoot") << 1040.0 << 1000.0 << true;
        // A bare comparison with ninety percent would be 0 >= 0 and so true; a list without extent
        // must still give false.
        QTest::newRow("nothing to scroll") << 0.0 << 0.0 << false;
    }

    void theBottomIsNinetyPercentOfTheExtent()
    {
        QFETCH(double, position);
        QFETCH(double, extent);
        QFETCH(bool, bottom);
        QCOMPARE(NotificationActions::isBottom(position, extent), bottom);
    }

    void notificationsOpenTheirMatchAsOneSegment_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::newRow("invitation") << 2 << u"65f0a1"_s << u"/match/65f0a1"_s;
        QTest::newRow("a path with a slash and a query stays one segment")
            << 2 << u"a/b?c=d#e"_s << u"/match/a%2Fb%3Fc%3Dd%23e"_s;
        // The type decides before the path: type 0 gives no target although a path is there.
        QTest::newRow("system notifications open nothing") << 0 << u"/home-user"_s << QString();
        QTest::newRow("no path opens nothing") << 2 << QString() << QString();
    }

    void notificationsOpenTheirMatchAsOneSegment()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QCOMPARE(NotificationActions::targetOf(type, path), target);
    }
};

QTEST_MAIN(TestNotificationActions)
#include "tst_notification_actions.moc"
