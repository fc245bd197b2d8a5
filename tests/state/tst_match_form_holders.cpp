/*
 * Drives two state holders, one keeping a number of minutes and one a list of users, both through
 * direct calls and by name through Qt's meta-object system, the way views reach them. Each test
 * builds its own cubit, so no state passes from one test to the next. Publications are counted or
 * recorded from stateChanged, and the observer has to be attached before the step under test.
 * Rejected input is checked from two sides: the state stays unpublished and one line goes to the
 * debug output, whose sink is swapped for the duration of the call.
 */
#include "core/debug_output.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/match_users_cubit.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

namespace {

// Derives the fields from the id: "A" gives the name "Name A", the username "user_A" and a picture
// address ending in "A.png". Later tests compare against these exact strings, so changing a
// pattern here means changing them too.
ChatUser user(const QString &id)
{
    return ChatUser{id, QStringLiteral("Name ") + id,
                    QStringLiteral("https://cdn.test/") + id + QStringLiteral(".png"),
                    QStringLiteral("user_") + id};
}

// Keeps the state's order and its duplicates, so a comparison with a literal list checks position
// as well as membership.
QStringList listedIds(const MatchUsersCubit &cubit)
{
    QStringList ids;
    for (const ChatUser &listed : cubit.state().users) {
        ids << listed.id;
    }
    return ids;
}

// Every minutes value the cubit publishes, in order.
void recordMinutes(MatchMinutesCubit &cubit, QList<int> &values)
{
    // The value is read inside the slot, which relies on the new state being in place when the
    // signal fires. The list is captured by reference and must outlive the publications.
    QObject::connect(&cubit, &StateHolderBase::stateChanged, &cubit,
                     [&cubit, &values] { values << cubit.minutes(); });
}

} // namespace

class TestMatchFormHolders : public QObject {
    Q_OBJECT

private slots:
    void minutesStartAtThirty()
    {
        MatchMinutesCubit cubit;
        QCOMPARE(cubit.minutes(), 30);
        QCOMPARE(cubit.property("minutes").toInt(), 30);
    }

    // Each step is "restore" or a number given to updateMinutes.
    void minutesPublication_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("published");

        // A fresh cubit already holds 30, yet setting 30 is published once. Equality with the
        // current value suppresses only later publications.
        QTest::newRow("the first publication goes out even when equal")
            << QStringList{"30"} << QList<int>{30};
        QTest::newRow("the current value publishes nothing new") << QStringList{"45", "45"} << QList<int>{45};
        QTest::newRow("restore brings back 30") << QStringList{"45", "restore"} << QList<int>{45, 30};
        // The first step uses up the publication that goes out regardless; restore then finds 30
        // equal to 30 and stays silent.
        QTest::newRow("restore at 30 publishes nothing new")
            << QStringList{"30", "restore"} << QList<int>{30};
        QTest::newRow("any integer is accepted") << QStringList{"7", "1000"} << QList<int>{7, 1000};
    }

    void minutesPublication()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, published);

        MatchMinutesCubit cubit;
        QList<int> values;
        recordMinutes(cubit, values);
        for (const QString &step : steps) {
            if (step == QLatin1String("restore")) {
                cubit.restoreMinutes();
            } else {
                cubit.updateMinutes(step.toInt());
            }
        }
        QCOMPARE(values, published);
        // last() needs a non-empty list, so a new data row must expect at least one publication.
        QCOMPARE(cubit.minutes(), published.last());
    }

    void minutesPropertyFollowsTheState()
    {
        MatchMinutesCubit cubit;
        const QMetaProperty minutes =
            cubit.metaObject()->property(cubit.metaObject()->indexOfProperty("minutes"));
        // Checked before the spy is built, because a spy on a missing signal would record nothing
        // and blur the cause of a failure.
        QVERIFY(minutes.hasNotifySignal());
        QSignalSpy notified(&cubit, minutes.notifySignal());
        // The call by name succeeds only while updateMinutes is invokable with an int. Caller and
        // cubit share a thread, so it runs directly and the count can be read on the next line.
        QVERIFY(QMetaObject::invokeMethod(&cubit, "updateMinutes", Q_ARG(int, 15)));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(minutes.read(&cubit).toInt(), 15);
    }

    void usersAreListedNewestFirst()
    {
        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        cubit.addUser(user(QStringLiteral("B")));
        cubit.addUser(user(QStringLiteral("C")));

        QCOMPARE(listedIds(cubit), (QStringList{"C", "B", "A"}));
        QCOMPARE(cubit.getUsersId(), (QStringList{"C", "B", "A"}));

        // The position refers to the listed order, not the order of adding: in C, B, A position 1
        // is B, which leaves C and A.
        cubit.deleteUser(1);
        QCOMPARE(listedIds(cubit), (QStringList{"C", "A"}));
    }

    void listViewsReadTheUsersAsRows()
    {
        MatchUsersCubit cubit;
        // Attached while the model is empty so that it watches every later insertion and removal,
        // and reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(cubit.userList(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        cubit.addUser(user(QStringLiteral("A")));
        cubit.addUser(user(QStringLiteral("B")));
        QCOMPARE(cubit.userList()->rowCount(), 2);
        QCOMPARE(cubit.userList()->index(0).data(ChatUserListModel::IdRole).toString(), QStringLiteral("B"));
        QCOMPARE(cubit.userList()->index(1).data(ChatUserListModel::UsernameRole).toString(),
                 QStringLiteral("user_A"));
        cubit.deleteUser(0);
        QCOMPARE(cubit.userList()->rowCount(), 1);
        cubit.restore();
        QCOMPARE(cubit.userList()->rowCount(), 0);
    }

    void gettingTheIdsPublishesNothing()
    {
        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        QSignalSpy changes(&cubit, &StateHolderBase::stateChanged);
        QCOMPARE(cubit.getUsersId(), QStringList{"A"});
        QCOMPARE(changes.count(), 0);
    }

    void theSameUserMayBeAddedTwice()
    {
        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        cubit.addUser(user(QStringLiteral("A")));
        QCOMPARE(cubit.getUsersId(), (QStringList{"A", "A"}));
    }

    void restoreEmptiesTheListOnce()
    {
        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        // Created after the user is added, so the count covers the two restores alone: the first
        // empties the list and publishes, the second finds it empty and does not.
        QSignalSpy changes(&cubit, &StateHolderBase::stateChanged);
        cubit.restore();
        cubit.restore();
        QCOMPARE(changes.count(), 1);
        QVERIFY(cubit.state().users.isEmpty());
    }

    void positionOutsideTheListChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("negative") << -1;
        // Two users are listed, so the valid positions are 0 and 1, and 2 is the first one
        // outside.
        QTest::newRow("one past the end") << 2;
        QTest::newRow("far past the end") << 1000;
    }

    void positionOutsideTheListChangesNothing()
    {
        QFETCH(int, index);

        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        cubit.addUser(user(QStringLiteral("B")));
        QSignalSpy changes(&cubit, &StateHolderBase::stateChanged);
        QStringList written;
        const auto previous = DebugOutput::setSink([&](const QString &line) { written << line; });
        cubit.deleteUser(index);
        // The former sink goes back before the checks, since a failing QCOMPARE returns at once
        // and would leave a sink that refers to the destroyed local list.
        DebugOutput::setSink(previous);

        QCOMPARE(changes.count(), 0);
        QCOMPARE(listedIds(cubit), (QStringList{"B", "A"}));
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().contains(QString::number(index)));
    }

    void viewsReadTheUsersAsObjects()
    {
        MatchUsersCubit cubit;
        QSignalSpy changes(&cubit, &StateHolderBase::stateChanged);
        cubit.addUser(user(QStringLiteral("A")));

        const QVariantList users = cubit.property("users").toList();
        // Counted after the property has been read: the single change is the added user, so
        // reading publishes nothing.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(users.size(), 1);
        const QVariantMap first = users.first().toMap();
        QCOMPARE(first.value(QStringLiteral("_id")).toString(), QStringLiteral("A"));
        QCOMPARE(first.value(QStringLiteral("username")).toString(), QStringLiteral("user_A"));
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Name A"));
        QCOMPARE(first.value(QStringLiteral("thumb")).toString(), QStringLiteral("https://cdn.test/A.png"));
    }

    // Views hand over the rows they show; the row of a search hit is a user's object.
    void viewsAddUsersAsRows()
    {
        MatchUsersCubit cubit;
        cubit.addUser(user(QStringLiteral("A")));
        const QVariantMap row = user(QStringLiteral("B")).toJson().toVariantMap();
        // Q_ARG names the map type, which selects the overload taking a row instead of the one
        // taking a ChatUser.
        QVERIFY(QMetaObject::invokeMethod(&cubit, "addUser", Q_ARG(QVariantMap, row)));
        QCOMPARE(listedIds(cubit), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(cubit.state().users.first(), user(QStringLiteral("B")));
    }

    void aRowThatIsNoUserChangesNothing_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QVariantMap withoutThumb = user(QStringLiteral("B")).toJson().toVariantMap();
        withoutThumb.remove(QStringLiteral("thumb"));
        QVariantMap numericId = user(QStringLiteral("B")).toJson().toVariantMap();
        // The key is present but holds the number 7, so a check for missing keys alone would let
        // this row through.
        numericId.insert(QStringLiteral("_id"), 7);
        QTest::newRow("a key missing") << withoutThumb;
        QTest::newRow("an id that is no text") << numericId;
        QTest::newRow("empty") << QVariantMap();
    }

    void aRowThatIsNoUserChangesNothing()
    {
        QFETCH(QVariantMap, row);
        QStringList written;
        const auto previous = DebugOutput::setSink([&written](const QString &line) { written << line; });
        MatchUsersCubit cubit;
        QSignalSpy changes(&cubit, &StateHolderBase::stateChanged);
        cubit.addUser(row);
        DebugOutput::setSink(previous);
        QCOMPARE(changes.count(), 0);
        QVERIFY(cubit.state().users.isEmpty());
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().startsWith(QStringLiteral("MatchUsersCubit.addUser")));
    }
};

QTEST_GUILESS_MAIN(TestMatchFormHolders)
#include "tst_match_form_holders.moc"
