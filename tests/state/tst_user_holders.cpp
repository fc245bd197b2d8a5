/*
 * Checks how user, profile-edit and game-data state changes when events or calls reach the
 * holders. One service session is started and signed in before the first test, and its injected
 * faults are cleared before the next test runs. Events are queued: a test adds them, lets the
 * event loop run, then compares the published state and the number of change signals. Work that
 * touches the service, the secure store or the database ends later and is awaited with a spy, a
 * task macro or a polled condition.
 */
#include "cache/repository_manager.h"
#include "core/failures.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "state/debug_capture.h"
#include "state/escaped_errors.h"
#include "state/games/game_data_bloc.h"
#include "state/service_session.h"
#include "state/user/edit_user_bloc.h"
#include "state/user/known_profile.h"
#include "state/user/user_bloc.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Just the platforms vary, so two calls with the same list give equal records; the duplicate test
// and the kept-profile comparison rely on that.
User record(QList<qint64> platforms)
{
    User user;
    user.id = QStringLiteral("u-1");
    user.name = QStringLiteral("Ana Torres");
    user.username = QStringLiteral("ana");
    user.email = QStringLiteral("ana@quorvane.test");
    user.platforms = std::move(platforms);
    user.image = QStringLiteral("https://cdn.test/ana.png");
    user.thumb = QStringLiteral("https://cdn.test/ana-thumb.png");
    user.availability = UserAvailability::partners;
    user.subscriptionStatus = SubscriptionStatus::active;
    return user;
}

// Lets the holder handle what was sent to it; the user handlers never wait.
void handleEvents()
{
    // Two rounds, so that an event posted while the first one runs is also handled before the
    // caller compares.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestUserHolders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When a check fails here, Qt Test skips the test functions, which could not work without
        // the service and ana's profile.
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        m_ana = m_session.signIn(QStringLiteral("ana"));
        QVERIFY(!m_ana.isEmpty());
    }

    // Runs before each test function: a fault set by one test, such as the 503 for a user's row,
    // would otherwise still answer requests in the next.
    void init() { m_session.server().clearFaults(); }

    void startsSignedOut()
    {
        UserBloc bloc;
        QCOMPARE(bloc.state(), UserState{});
        QVERIFY(!bloc.loadedUser());
        QCOMPARE(bloc.availability(), UserAvailability::everyone);
        QCOMPARE(bloc.subscriptionStatus(), SubscriptionStatus::free);
        QCOMPARE(bloc.status(), BlocStatus::initial);
    }

    void updateDataCopiesTheWholeRecord()
    {
        UserBloc bloc;
        // Connected before the event is added, so it counts from the first publication: one record
        // gives one signal although many fields change.
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.add(UpdateData{{}, record({4, 187})});
        handleEvents();

        QCOMPARE(changes.count(), 1);
        const UserState &state = bloc.state();
        QCOMPARE(state.platforms, (QList<qint64>{4, 187}));
        QVERIFY(state.loadedUser);
        QCOMPARE(state.status, BlocStatus::initial);
        QCOMPARE(state.id, QStringLiteral("u-1"));
        QCOMPARE(state.availability, UserAvailability::partners);
        QCOMPARE(state.subscriptionStatus, SubscriptionStatus::active);
        QCOMPARE(bloc.property("platforms").toList(), (QVariantList{4, 187}));
        QCOMPARE(bloc.property("userId").toString(), QStringLiteral("u-1"));
    }

    void theSameRecordTwicePublishesOnce()
    {
        UserBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        // Both events are handled, but the second yields a state equal to the first one's, and an
        // equal state is not published: two events, one signal.
        bloc.add(UpdateData{{}, record({4})});
        bloc.add(UpdateData{{}, record({4})});
        handleEvents();
        QCOMPARE(changes.count(), 1);
    }

    void viewsSendARecordAsJson()
    {
        UserBloc bloc;
        DebugCapture debug;
        // Invoked by name, as a view does it. The return value tells whether the method could be
        // called, so the second call succeeds too although its payload is refused.
        QVERIFY(QMetaObject::invokeMethod(&bloc, "updateData", Q_ARG(QJsonObject, m_ana)));
        // A number in place of the name cannot be read as a user: the holder keeps ana's record
        // from the call before and writes one debug line.
        const QJsonObject notAUser{{"name", 3}};
        QVERIFY(QMetaObject::invokeMethod(&bloc, "updateData", Q_ARG(QJsonObject, notAUser)));
        handleEvents();
        QCOMPARE(bloc.username(), QStringLiteral("ana"));
        QCOMPARE(debug.lines().size(), 1);
        QVERIFY(debug.lines().first().startsWith(QStringLiteral("UserBloc.updateData")));
    }

    void getInfoLoadsTheProfileFromTheService()
    {
        UserBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.getInfo();
        QVERIFY(changes.wait(10000));
        QCOMPARE(bloc.userId(), m_ana.value("_id").toString());
        QCOMPARE(bloc.name(), QStringLiteral("Ana Torres"));
        QCOMPARE(bloc.email(), QStringLiteral("ana@quorvane.test"));
        QCOMPARE(bloc.state().platforms, (QList<qint64>{4, 187, 7}));
        QVERIFY(bloc.image().endsWith(QStringLiteral("/media/avatars/ana.png")));
        QVERIFY(bloc.thumb().endsWith(QStringLiteral("/media/avatars/ana-thumb.png")));
    }

    void aFailedProfileRequestEscapesAndPublishesNothing()
    {
        EscapedErrors escaped;
        UserBloc bloc;
        // The open room makes this state differ from a default one, so the comparison below also
        // notices a failure that resets the holder.
        bloc.add(UpdateChatRoom{{}, QStringLiteral("m-1")});
        handleEvents();
        const UserState before = bloc.state();
        m_session.failRequests(QStringLiteral("GET"), QStringLiteral("/user/info"));
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);

        bloc.getInfo();
        // The error does not reach the caller of getInfo but the capture of escaped errors. Once
        // it is there the request has ended, and a count of zero changes means something.
        QVERIFY(waitUntil([&] { return !escaped.lines().isEmpty(); }));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(bloc.state(), before);
        QVERIFY(escaped.lines().first().startsWith(QStringLiteral("UserBloc GetInfo")));
    }

    void theKnownProfileStandsInUntilTheServiceGivesOne()
    {
        const SecureStore store(QStringLiteral("tst_user_holders_known"));
        // Entries left by an interrupted run are removed first, or the read below could find an
        // old profile.
        QVERIFY_TASK(store.deleteAll());
        UserBloc bloc(KnownProfile{store}, nullptr);
        User known = record({4});
        known.name = QStringLiteral("Ana before");
        bloc.add(ShowKnownProfile{{}, known});
        handleEvents();
        QVERIFY(bloc.loadedUser());
        QVERIFY(!bloc.confirmed());
        QCOMPARE(bloc.name(), QStringLiteral("Ana before"));
        QCOMPARE(bloc.availability(), UserAvailability::partners);

        // A profile from the service confirms and is kept as the known one.
        bloc.add(UpdateData{{}, record({4, 187})});
        QVERIFY(waitUntil([&] { return bloc.confirmed(); }));
        QCOMPARE(bloc.name(), QStringLiteral("Ana Torres"));
        std::optional<User> kept;
        // The profile may reach the store after the state is confirmed, so the store is read
        // repeatedly until a value appears.
        QVERIFY(waitUntil([&] {
            kept = QTASK_VALUE(KnownProfile(store).read());
            return kept.has_value();
        }));
        QVERIFY(*kept == record({4, 187}));

        // A known profile never replaces one that is already shown.
        bloc.add(ShowKnownProfile{{}, known});
        handleEvents();
        QCOMPARE(bloc.name(), QStringLiteral("Ana Torres"));
        QVERIFY(bloc.confirmed());
        QVERIFY_TASK(store.deleteAll());
    }

    // Without the service, a message the user writes is stored under the user's
    // row: the kept profile is that row, whatever the service says meanwhile.
    void aKeptProfileIsTheUsersRowOfTheCache()
    {
        const SecureStore store(QStringLiteral("tst_user_holders_row"));
        QVERIFY_TASK(store.deleteAll());
        User kept = record({4});
        kept.id = QStringLiteral("u-row");
        QVERIFY_TASK(KnownProfile(store).keep(kept));
        // A request to the service for this id gets a 503, so a row that comes back with the kept
        // values was taken from the cache.
        m_session.server().addFault({{"path", QStringLiteral("/user/info/u-row")}, {"status", 503}});
        const UserData row = QTASK_VALUE(RepositoryManager::instance().user.getUserById(kept.id));
        QCOMPARE(row.name, kept.name);
        QCOMPARE(row.username, kept.username);
        QCOMPARE(row.thumb, kept.thumb);
        QCOMPARE(row.subscriptionStatus, SubscriptionStatus::active);
        QVERIFY_TASK(store.deleteAll());
    }

    // A client that ended before the user's row was written, or a cache that
    // lost it: showing the kept profile at a start stores the row again, so
    // that what the user writes without the service has its author.
    void aShownKnownProfileRestoresTheUsersRow()
    {
        const SecureStore store(QStringLiteral("tst_user_holders_restored"));
        UserBloc bloc(KnownProfile{store}, nullptr);
        User known = record({4});
        known.id = QStringLiteral("u-restored");
        // A select without a result gives an invalid variant. Checked first, it proves that the
        // row found below was written by the event.
        QCOMPARE(storedName(known.id), QVariant());
        bloc.add(ShowKnownProfile{{}, known});
        QVERIFY(waitUntil([&] { return storedName(known.id) == QVariant(known.name); }));
    }

    void aKeptTextThatIsNoProfileIsRemoved()
    {
        const SecureStore store(QStringLiteral("tst_user_holders_broken"));
        QVERIFY_TASK(store.write(QStringLiteral("profile"), QStringLiteral("{\"name\": 3}")));
        DebugCapture debug;
        // Valid JSON of the wrong shape counts as no profile, and the read also removes it, so the
        // next read does not meet the same text. The line below asks the store itself.
        QVERIFY(!QTASK_VALUE(KnownProfile(store).read()).has_value());
        QVERIFY(!QTASK_VALUE(store.read(QStringLiteral("profile"))).has_value());
        QCOMPARE(debug.lines().size(), 1);
        QVERIFY(
            debug.lines().first().startsWith(QStringLiteral("KnownProfile: the kept profile is no profile")));
    }

    void imagesAndRoomAreReplaced()
    {
        UserBloc bloc;
        bloc.add(UpdateData{{}, record({4})});
        bloc.updateImages(QStringLiteral("t.png"), QStringLiteral("i.png"));
        bloc.updateChatRoom(QStringLiteral("m-1"));
        // The three events are handled in the order they were added; the image and room updates
        // leave the name from the record alone.
        handleEvents();
        QCOMPARE(bloc.thumb(), QStringLiteral("t.png"));
        QCOMPARE(bloc.image(), QStringLiteral("i.png"));
        QCOMPARE(bloc.chatRoom(), QStringLiteral("m-1"));
        QCOMPARE(bloc.name(), QStringLiteral("Ana Torres"));
    }

    void logOutKeepsTheOpenRoom()
    {
        UserBloc bloc;
        bloc.add(UpdateData{{}, record({4})});
        bloc.updateChatRoom(QStringLiteral("m-1"));
        bloc.logOut();
        handleEvents();
        // Signing out drops the user's fields but carries the room over; clearing the room
        // afterwards leads back to the default state.
        QCOMPARE(bloc.state(), UserState::signedOut(QStringLiteral("m-1")));
        QVERIFY(!bloc.loadedUser());

        bloc.updateChatRoom(QString());
        handleEvents();
        QCOMPARE(bloc.state(), UserState{});
    }

    void copiesAlwaysSetTheStatusToInitial()
    {
        UserState failed;
        failed.status = BlocStatus::failure;
        // The copy begins at initial although its source had failed, so a change of name alone
        // also drops the failure.
        QCOMPARE(failed.copyWith({.name = QStringLiteral("x")}).status, BlocStatus::initial);
        QCOMPARE(failed.copyWith({}).name, QString());
    }

    void cleanGameDataKeepsTheConstant()
    {
        GameDataBloc bloc;
        QSignalSpy changes(&bloc, &StateHolderBase::stateChanged);
        bloc.clean();
        bloc.clean();
        handleEvents();
        // The first publication always goes out; the second equals it.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(bloc.state(), GameDataState::empty());
        QCOMPARE(bloc.state().gameId, 0);
        QVERIFY(bloc.state().screenshots.isEmpty());
    }

    void editStreamsAreEmptyUntilSomethingIsAdded()
    {
        EditUserBloc bloc;
        QVERIFY(!bloc.imgStream()->lastValue());
        QVERIFY(!bloc.loadingStream()->lastValue());
        QVERIFY(!bloc.loadingPercentage()->lastValue());
        QVERIFY(!bloc.hasImage());

        QSignalSpy image(&bloc, &EditUserBloc::imageChanged);
        bloc.changeImg(QStringLiteral("/tmp/a.png"));
        // changeImg emits at once: no event loop has run between the call and this check.
        QCOMPARE(image.count(), 1);
        // A follower that starts now reads the last value at once.
        QCOMPARE(bloc.imgStream()->lastValue(), std::optional<QString>(QStringLiteral("/tmp/a.png")));
        QCOMPARE(bloc.property("image").toString(), QStringLiteral("/tmp/a.png"));
    }

    void uploadReportsItsProgressAndEndsAtRest()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("avatar.png"));
        writePicture(path);
        EditUserBloc bloc;
        QList<bool> loading;
        QList<int> percentages;
        follow(bloc, loading, percentages);

        const UpdateProfilePictureResponse answer = await(bloc.uploadImage(path));

        QVERIFY(answer.image.contains(QStringLiteral("/media/uploads/")));
        QVERIFY(answer.thumb.contains(QStringLiteral("/media/uploads/")));
        // Loading goes on once and off once. The percentage starts at 0, reaches 100 and returns
        // to 0; the steps between depend on how the body is sent, so they are not compared.
        QCOMPARE(loading, (QList<bool>{true, false}));
        QCOMPARE(percentages.first(), 0);
        QCOMPARE(percentages.last(), 0);
        QVERIFY(percentages.contains(100));
    }

    void failedUploadResetsBeforeTheCallerHearsOfIt()
    {
        EditUserBloc bloc;
        QList<bool> loading;
        QList<int> percentages;
        follow(bloc, loading, percentages);
        QList<bool> loadingWhenFailed;

        bool failed = false;
        try {
            await(bloc.uploadImage(QStringLiteral("/nonexistent/avatar.png")));
        } catch (const std::exception &) {
            failed = true;
            // Copied inside the handler, so it holds what had been published when the exception
            // arrived; a reset that came later would be missing from it.
            loadingWhenFailed = loading;
        }
        QVERIFY(failed);
        QCOMPARE(loadingWhenFailed, (QList<bool>{true, false}));
        // One 0 from the start and one from the reset: a file that cannot be read makes no
        // progress between them.
        QCOMPARE(percentages, (QList<int>{0, 0}));
    }

    void viewUploadReportsARefusal()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("avatar.png"));
        writePicture(path);
        m_session.failRequests(QStringLiteral("POST"), QStringLiteral("/user/update-img"), 400);
        EditUserBloc bloc;
        QSignalSpy failed(&bloc, &EditUserBloc::uploadFailed);
        QSignalSpy uploaded(&bloc, &EditUserBloc::uploaded);
        bloc.upload(path);
        QVERIFY(failed.wait(10000));
        QCOMPARE(uploaded.count(), 0);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("INTERNAL_ERROR"));
        QVERIFY(!bloc.loading());
        QCOMPARE(bloc.percentage(), 0);
    }

private:
    static QVariant storedName(const QString &id)
    {
        // Reads the row straight from the database, past the repository, so that no request to the
        // service can supply it. The table name is quoted because user is a reserved word in SQL.
        const SqlStatement statement{QStringLiteral("SELECT name FROM \"user\" WHERE id = ?"), {id}};
        return QTASK_VALUE(RepositoryManager::instance().database().connection()->select(statement)).scalar();
    }

    static void writePicture(const QString &path)
    {
        // The file is flushed and closed at the end of this scope, so the upload reads the
        // complete 65,536 bytes. A failed check returns from this helper, not from the calling
        // test.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, '\x7f'));
    }

    // Records the published values in the caller's lists. The connections outlast this call and
    // hold references, so both lists must be alive whenever bloc emits. The streams are read
    // without a check because a change signal comes after a value was added.
    static void follow(EditUserBloc &bloc, QList<bool> &loading, QList<int> &percentages)
    {
        connect(&bloc, &EditUserBloc::loadingChanged, &bloc,
                [&] { loading << *bloc.loadingStream()->lastValue(); });
        connect(&bloc, &EditUserBloc::percentageChanged, &bloc,
                [&] { percentages << *bloc.loadingPercentage()->lastValue(); });
    }

    ServiceSession m_session;
    QJsonObject m_ana;
};

// A core application is enough, as no test here draws anything. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestUserHolders)
#include "tst_user_holders.moc"
