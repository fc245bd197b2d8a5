/*
 * Drives a DesktopUpdaterController through start-up, check, download, hand-off and recovery
 * against a signed feed that counts requests, a scripted native channel and a marker store on
 * disk. A typical test first sets the channel's answers, the stored marker and the published
 * release, because makeController runs the start-up work at once. It then compares the
 * controller's state with the marker file, the channel's call list and the feed's request counts.
 * The fixture is rebuilt before each test or data row, while controllers made within one test
 * share the marker and held-back files and so stand for successive starts of the application.
 */
#include "fake_native_installer_channel.h"
#include "signed_feed.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_disk_space_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/verified_install_dispatch.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using Kind = UpdateState::Kind;

namespace {

// The recovery store with a read-back that can be made to differ from the write.
class TamperingStore : public JsonFileUpdateRecoveryStore {
public:
    using JsonFileUpdateRecoveryStore::JsonFileUpdateRecoveryStore;
    // One shot: the read that is altered clears it, so later reads see the file as it is. A read
    // that finds no marker leaves it set.
    bool tamperNextRead = false;

    // Alters only the copy handed to the caller; the file keeps what was written. The controller
    // reads through this override, while storedMarker() uses a plain store and is not affected.
    QCoro::Task<std::optional<UpdateInstallRecoveryMarker>> readPendingInstall(QString channel) override
    {
        std::optional<UpdateInstallRecoveryMarker> marker =
            co_await JsonFileUpdateRecoveryStore::readPendingInstall(channel);
        // Testing the marker as well keeps the flag from being spent on a read that had nothing to
        // alter.
        if (tamperNextRead && marker) {
            tamperNextRead = false;
            // One changed field is enough for the comparison with the written marker to fail,
            // while the marker as a whole stays well formed.
            marker->stagingPath += QStringLiteral("/elsewhere");
        }
        co_return marker;
    }
};

// A host whose "installUpdate" waits until the test lets it go.
class HoldingChannel : public QObject, public FakeNativeInstallerChannel {
    Q_OBJECT

public:
    // Suspends before the base class sees the call, so a held "installUpdate" has not reached its
    // handler yet. Other methods pass straight through.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override
    {
        if (method == QLatin1String("installUpdate") && holdInstall) {
            // Counted before the wait, so a test that polls for 1 knows the hand-off has arrived
            // here and can be released.
            ++heldCalls;
            // A signal is not remembered: an emission before this wait begins would be lost and
            // the call would hang. Tests therefore wait for heldCalls first.
            co_await qCoro(this, &HoldingChannel::released);
        }
        co_return co_await FakeNativeInstallerChannel::invokeMethod(method, arguments);
    }
    // Off by default, so a hand-off is answered at once unless a test sets this before calling
    // restartApp().
    bool holdInstall = false;
    int heldCalls = 0;

signals:
    void released();
};

// Version 4 shows as the leading 4 of the third group, and the variant as 8, 9, a or b at the
// start of the fourth. For example, 0b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e matches; the same id in
// capitals does not.
QString uuidPattern()
{
    return QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
}

// Compares the text made from the stored error, so a test can pin down which refusal happened when
// several share one exception type.
QString failureText(const UpdateState &state)
{
    return updateFailureText(state.error);
}

} // namespace

// Qt Test finds the private slots through the meta-object. It runs init() and cleanup() around
// each test and each data row, and a slot ending in _data fills the rows for the test of the same
// name.
class TestUpdateController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void skipsOnlyTheSkippedVersion();
    void skipWithoutAReleaseDoesNothing();
    void appliesTheSupportPolicy_data();
    void appliesTheSupportPolicy();
    void downloadsFromBlockedToReady();
    void refusesASecondDownloadOfOneCheck();
    void opensOnlyHttpFreshInstallAddresses();
    void handsOffTheVerifiedStage_data();
    void handsOffTheVerifiedStage();
    void makesDistinctVersion4TransactionIds();
    void keepsTheMarkerWhenTheNativeSideRefuses();
    void clearsTheMarkerWhenNoNativeSideExists();
    void removesTheMarkerWhenTheReadBackDiffers();
    void refusesASecondClaimAndKeepsTheEarlierMarker();
    void refusesARestartWhileOneRuns();
    void refusesAStageChangedAfterSealing();
    void recoversWithoutTransactionId();
    void reconcilesTheNativeAnswer_data();
    void reconcilesTheNativeAnswer();
    void offersNoDownloadWhereThisCopyCannotInstall_data();
    void offersNoDownloadWhereThisCopyCannotInstall();
    void offersNothingOverAnUnfinishedRollback();
    void refusesADownloadWithoutRoomBesideTheApplication();
    void endsARolledBackInstall_data();
    void endsARolledBackInstall();
    void startUpChecksWhenTheStartDidNot_data();
    void startUpChecksWhenTheStartDidNot();
    void tellsAnUnfinishedRollbackAgainInsteadOfAnOffer();
    void retriesAStuckTransactionSixTimes();
    void recoversWithoutNativeSide();

private:
    // With waitForStart the returned controller has finished recovery and its first check, so its
    // state can be compared at once. Without it the start may still be running on return.
    std::unique_ptr<DesktopUpdaterController> makeController(bool waitForStart = true);
    // Call it before makeController(), since the start already compares the running version with
    // the feed.
    void answerVersion(const QString &version, const QString &build);
    void writeMarkerFile(const QString &json);
    // By default describes an update from 1.0.0+10 to 2.0.0 build 20 whose stage folder does not
    // exist.
    UpdateInstallRecoveryMarker pendingMarker(std::optional<qint64> build = 20, QString stagingPath = {});
    void stageRelease(DesktopUpdaterController &controller);
    // Empty when no marker is on disk.
    std::optional<UpdateInstallRecoveryMarker> storedMarker();

    // Controllers fetch from its address, so it has to live as long as they make requests.
    std::unique_ptr<SignedFeed> m_feed;
    std::unique_ptr<QTemporaryDir> m_temp;
    // Controllers are given a plain pointer to it. A test that swaps the channel must do so before
    // making the controller that is meant to use the new one.
    std::shared_ptr<HoldingChannel> m_channel;
    // Shared by the controllers of one test, so a marker left by one is found by the next.
    std::shared_ptr<TamperingStore> m_store;
    QString m_tempPath;
    // The time the controllers see. It stands still, so support policy dates compare the same way
    // on every run.
    Moment m_now;
    // Mounts (a small tmpfs) are made in a mount namespace of this test's own, as root.
    bool m_privateMounts = false;
    // Paths mounted by the running test, unmounted newest first by cleanup().
    QStringList m_mounts;
};

void TestUpdateController::initTestCase()
{
    // The order matters: only after unshare() has given the process its own mount namespace is the
    // whole tree made private, which keeps later mounts from spreading to the host. If a step
    // fails the flag stays false and the test that needs a mount is skipped.
    m_privateMounts = ::getuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

void TestUpdateController::init()
{
    m_feed = std::make_unique<SignedFeed>();
    m_temp = std::make_unique<QTemporaryDir>();
    // Symbolic links are resolved once here, so paths built from this root are spelled the same as
    // resolved ones when tests compare them.
    m_tempPath = QDir(m_temp->path()).canonicalPath();
    // Downloads are staged here, apart from the marker under support/, so a test can list this
    // folder to see whether a stage was left behind.
    QDir(m_tempPath).mkpath(QStringLiteral("tmp"));
    m_channel = std::make_shared<HoldingChannel>();
    m_store = std::make_shared<TamperingStore>(
        m_tempPath + QStringLiteral("/support/desktop_updater/pending-install-stable.json"));
    // Lies between the two policy dates the tests use: 2030-01-01 has passed, 2031-01-01 is still
    // ahead.
    m_now = *Moment::parse(QStringLiteral("2030-06-01T12:00:00Z"));
    // The default running copy is 1.0.0 build 10, older than the default release 2.0.0.
    answerVersion(QStringLiteral("1.0.0"), QStringLiteral("10"));
    // An empty answer counts as an accepted hand-off. Without a handler the call would fail with
    // NativeHandlerMissingError, which is a case of its own.
    m_channel->handle(QStringLiteral("installUpdate"), [](const QVariant &) { return QVariant(); });
}

void TestUpdateController::cleanup()
{
    // Must come before the temporary folder is removed, because a mount point cannot be deleted.
    // MNT_DETACH takes the mount out of the tree even if something on it is still open.
    while (!m_mounts.isEmpty())
        ::umount2(QFile::encodeName(m_mounts.takeLast()).constData(), MNT_DETACH);
    m_channel.reset();
    m_feed.reset();
    m_temp.reset();
}

void TestUpdateController::answerVersion(const QString &version, const QString &build)
{
    // Both strings are captured by value, because the handler runs long after the caller's
    // temporaries are gone.
    m_channel->handle(QStringLiteral("getCurrentVersionInfo"), [version, build](const QVariant &) {
        return QVariantMap{{QStringLiteral("version"), version}, {QStringLiteral("buildNumber"), build}};
    });
}

std::unique_ptr<DesktopUpdaterController> TestUpdateController::makeController(bool waitForStart)
{
    DesktopUpdaterController::Options options;
    // The feed signs with this key, so its index and releases pass the signature check.
    options.releasePublicKeys = m_feed->key().entries();
    options.platform = std::make_shared<MethodChannelDesktopUpdater>(m_channel.get());
    // Reads m_now at each call rather than copying it, so a change to the member reaches
    // controllers that already exist.
    options.clock = [this] { return m_now; };
    options.temporaryDirectory = m_tempPath + QStringLiteral("/tmp");
    options.transportFactory = &SignedFeed::transport;
    // No browser opens in a test run: the program started is "true", which does nothing and
    // reports success.
    options.externalUrlLauncher = [](QUrl url) { return launchExternalUrl(QStringLiteral("true"), url); };
    // The same path for each controller of a test, so a build held back by one start is still held
    // back at the next.
    options.heldBackReleasePath =
        m_tempPath + QStringLiteral("/support/desktop_updater/held-back-stable.json");
    // Passing m_store itself, not a new store on the same path, is what lets tamperNextRead reach
    // the controller's own reads.
    auto controller = std::make_unique<DesktopUpdaterController>(
        m_feed->indexUrl(), DesktopUpdateLocalization(), m_store, options);
    // The start includes recovery of a pending install and its retries, so a marker has to be
    // written before this function is called.
    if (waitForStart)
        await(controller->waitForStart());
    return controller;
}

void TestUpdateController::stageRelease(DesktopUpdaterController &controller)
{
    // Needs a release on offer, and uses up that check's result: another downloadUpdate() without
    // a new check is refused. Afterwards stagingPath() names the sealed stage.
    await(controller.downloadUpdate());
    QCOMPARE(controller.state().kind, Kind::readyToInstall);
}

std::optional<UpdateInstallRecoveryMarker> TestUpdateController::storedMarker()
{
    // A new plain store on the same file reads what a later process would find, and neither sees
    // nor spends the tampering flag.
    JsonFileUpdateRecoveryStore store(m_store->markerPath());
    return await(store.readPendingInstall(QStringLiteral("stable")));
}

void TestUpdateController::writeMarkerFile(const QString &json)
{
    // init() creates only the tmp folder, so the marker's folder may not exist yet.
    QDir().mkpath(QFileInfo(m_store->markerPath()).path());
    QFile file(m_store->markerPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Goes around the store so a test can give a marker in exact JSON, null fields included. The
    // file is flushed and closed when it leaves scope, before a controller reads it.
    file.write(json.toUtf8() + '\n');
}

UpdateInstallRecoveryMarker TestUpdateController::pendingMarker(std::optional<qint64> build,
                                                                QString stagingPath)
{
    // The digest is 64 equal hex digits, well formed but matching no real stage. The transaction
    // id is fixed, and the creation time is m_now, so the marker is new by the controller's clock.
    // An empty stagingPath selects a folder that is not there; tests about cleaning up pass a real
    // one.
    return UpdateInstallRecoveryMarker::pendingV3(
        QStringLiteral("1.0.0+10"), m_now, std::nullopt, QStringLiteral("com.quorvane.app"),
        QString(64, QLatin1Char('a')),
        stagingPath.isEmpty() ? m_tempPath + QStringLiteral("/tmp/desktop_updater_stage_gone") : stagingPath,
        QStringLiteral("0b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e"), build, QStringLiteral("2.0.0"));
}

void TestUpdateController::skipsOnlyTheSkippedVersion()
{
    m_feed->publish({});
    auto controller = makeController();
    QCOMPARE(controller->state().kind, Kind::available);
    QVERIFY(!controller->state().mandatory);
    // Skipping records the choice but does not withdraw the offer on screen; the state changes at
    // the next check.
    await(controller->makeSkipUpdate());
    QVERIFY(controller->skipUpdate());
    QCOMPARE(controller->state().kind, Kind::available);

    // The same release is still published, so the idle state comes from the skip and not from an
    // empty feed.
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::idle);
    QVERIFY(controller->skipUpdate());

    // The same version 2.0.0 as before, now mandatory. A skip must not hide it, and the flag is
    // cleared.
    SignedFeed::Release mandatory;
    mandatory.mandatory = true;
    m_feed->publish(mandatory);
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::available);
    QVERIFY(controller->state().mandatory);
    QVERIFY(!controller->skipUpdate());

    // A skip belongs to one version: 2.1.0 is offered although 2.0.0 had been skipped earlier.
    SignedFeed::Release newer;
    newer.version = QStringLiteral("2.1.0");
    newer.buildNumber = 21;
    m_feed->publish(newer);
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::available);
    QVERIFY(!controller->skipUpdate());
    QCOMPARE(controller->activeDescriptor()->version, QStringLiteral("2.1.0"));
}

void TestUpdateController::skipWithoutAReleaseDoesNothing()
{
    // 0.9.0 build 9 is below the running 1.0.0 build 10, so the check ends with nothing on offer.
    SignedFeed::Release older;
    older.version = QStringLiteral("0.9.0");
    older.buildNumber = 9;
    m_feed->publish(older);
    auto controller = makeController();
    QCOMPARE(controller->state().kind, Kind::idle);
    // With no release to name, the skip must leave nothing behind that could hide a later one. The
    // check below shows this by offering 2.0.0.
    await(controller->makeSkipUpdate());
    QVERIFY(!controller->skipUpdate());
    m_feed->publish({});
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::available);
    QVERIFY(!controller->skipUpdate());
}

void TestUpdateController::appliesTheSupportPolicy_data()
{
    // The rows are judged with the running version at 1.5.0 and the clock at 2030-06-01. A policy
    // applies only if its minimum is above 1.5.0, and blocks only once its instant has passed.
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("enforcedAfter");
    QTest::addColumn<bool>("freshInstall");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("policyShown");
    // 2.0.0 is above 1.5.0 but 2031-01-01 is still ahead: an ordinary offer that carries the
    // policy, so the user can be told of the date.
    QTest::newRow("before its instant") << "2.0.0"
                                        << "2031-01-01T00:00:00Z" << false << int(Kind::available) << true;
    // The instant passed five months before the clock's time, so the policy is enforced and the
    // state itself says so.
    QTest::newRow("after its instant")
        << "2.0.0"
        << "2030-01-01T00:00:00Z" << false << int(Kind::blockedBySupportPolicy) << false;
    // A fresh install address takes precedence over the blocked state, since the way out is then
    // another download.
    QTest::newRow("after its instant, fresh install")
        << "2.0.0"
        << "2030-01-01T00:00:00Z" << true << int(Kind::freshInstallRequired) << false;
    // 1.0.0 is not above 1.5.0, so the policy has no effect even though its instant has passed.
    QTest::newRow("minimum not above the running version")
        << "1.0.0"
        << "2030-01-01T00:00:00Z" << false << int(Kind::available) << false;
}

void TestUpdateController::appliesTheSupportPolicy()
{
    QFETCH(QString, minimum);
    QFETCH(QString, enforcedAfter);
    QFETCH(bool, freshInstall);
    QFETCH(int, kind);
    QFETCH(bool, policyShown);
    // 1.5.0 lies between the two minimums, 1.0.0 and 2.0.0, so the rows fall on both sides of it.
    answerVersion(QStringLiteral("1.5.0"), QString());
    SignedFeed::Release release;
    // With no build number on either side, the version strings alone decide.
    release.buildNumber.reset();
    release.supportPolicy = std::make_pair(minimum, enforcedAfter);
    if (freshInstall)
        release.freshInstallUrl = QStringLiteral("https://quorvane.example/download");
    m_feed->publish(release);
    auto controller = makeController();
    QCOMPARE(int(controller->state().kind), kind);
    QCOMPARE(controller->state().supportPolicy.has_value(), policyShown);
    // The fresh install state does not tell by itself whether a policy is in force, so this flag
    // has to carry it.
    if (freshInstall)
        QVERIFY(controller->state().mandatoryOrEnforced);
}

void TestUpdateController::downloadsFromBlockedToReady()
{
    SignedFeed::Release release;
    // The policy is already enforced, so the start ends blocked. A blocked copy must still be able
    // to download, as that is its way out.
    release.supportPolicy = std::make_pair(QStringLiteral("2.0.0"), QStringLiteral("2030-01-01T00:00:00Z"));
    m_feed->publish(release);
    auto controller = makeController();
    QCOMPARE(controller->state().kind, Kind::blockedBySupportPolicy);
    QList<UpdateState> seen;
    // Connected after the start, so the list holds only the changes the download makes.
    connect(controller.get(), &DesktopUpdaterController::changed, this, [&] { seen << controller->state(); });
    await(controller->downloadUpdate());
    QCOMPARE(controller->state().kind, Kind::readyToInstall);
    // The release is not marked mandatory; the enforced policy makes the staged update count as
    // such.
    QVERIFY(controller->state().mandatory);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first().kind, Kind::downloading);
    // The full size is known from the first downloading state on, so a progress display never
    // starts without a total.
    QCOMPARE(seen.first().total, m_feed->archive().size());
    // Searches from the end because the last state is readyToInstall and not a progress report.
    // The result can be used without an end check, since the first state was just shown to be
    // downloading.
    const auto lastProgress = std::find_if(seen.rbegin(), seen.rend(),
                                           [](const UpdateState &s) { return s.kind == Kind::downloading; });
    QCOMPARE(lastProgress->received, m_feed->archive().size());
    QVERIFY(QFileInfo(*controller->stagingPath()).isDir());
}

void TestUpdateController::refusesASecondDownloadOfOneCheck()
{
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    // The first download used up the check's result, so a second is refused even though a valid
    // stage exists. A new check would be needed first.
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->downloadUpdate()));
    // The refusal is thrown and also kept in the state, and the problem report still names the
    // release concerned.
    QCOMPARE(controller->state().kind, Kind::failed);
    QCOMPARE(failureText(controller->state()), QStringLiteral("Update check result has already been used."));
    QCOMPARE(*controller->state().problemReport->updateVersion(), QStringLiteral("2.0.0"));
}

void TestUpdateController::opensOnlyHttpFreshInstallAddresses()
{
    SignedFeed::Release release;
    release.freshInstallUrl = QStringLiteral("ftp://quorvane.example/download");
    m_feed->publish(release);
    auto controller = makeController();
    QCOMPARE(controller->state().kind, Kind::freshInstallRequired);
    // A release that asks for a fresh install cannot be downloaded in place.
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->downloadUpdate()));
    // Written out rather than with the macro because the text of the exception is compared. If
    // nothing is thrown, QFAIL ends the test.
    try {
        await(controller->openFreshInstallDownload());
        QFAIL("an ftp address was opened");
    } catch (const UpdateArgumentError &error) {
        QCOMPARE(error.problem(), QStringLiteral("Only http(s) URLs can be opened."));
    }
    // A refused address leaves the state alone, so the user still sees that a fresh install is
    // needed.
    QCOMPARE(controller->state().kind, Kind::freshInstallRequired);
}

void TestUpdateController::handsOffTheVerifiedStage_data()
{
    QTest::addColumn<bool>("withBuild");
    QTest::newRow("no build number") << false;
    QTest::newRow("build 42") << true;
}

void TestUpdateController::handsOffTheVerifiedStage()
{
    QFETCH(bool, withBuild);
    SignedFeed::Release release;
    // Covers both forms of the optional build number, since the native side receives it as a
    // string or as null.
    release.buildNumber = withBuild ? std::optional<qint64>(42) : std::nullopt;
    m_feed->publish(release);
    auto controller = makeController();
    stageRelease(*controller);
    // The hand-off writes the marker, reads it back and only then calls the native side, so a
    // crash in between still leaves something to recover from.
    await(controller->restartApp());
    QCOMPARE(controller->state().kind, Kind::installing);
    QCOMPARE(m_channel->calls().last(), QStringLiteral("installUpdate"));
    const QVariantMap request = m_channel->arguments().last().toMap();
    // An exact count, so a field added to or dropped from the request is noticed even if no line
    // below names it.
    QCOMPARE(request.size(), 9);
    if (withBuild) {
        // The number crosses the channel as the text "42", not as an integer; the type is checked
        // first because toString() would convert an integer too.
        QCOMPARE(request.value(QStringLiteral("updateBuildNumber")).typeId(), QMetaType::QString);
        QCOMPARE(request.value(QStringLiteral("updateBuildNumber")).toString(), QStringLiteral("42"));
    } else {
        // A missing key and a null value are different on the native side: the key must be present
        // even without a build.
        QVERIFY(request.contains(QStringLiteral("updateBuildNumber")));
        QVERIFY(request.value(QStringLiteral("updateBuildNumber")).isNull());
    }
    // The marker stays after an accepted hand-off, because only the next start can tell whether
    // the new version came up.
    const auto marker = storedMarker();
    QVERIFY(marker);
    // The same id in the request and the marker is what lets the next start ask the native side
    // about this transaction.
    QCOMPARE(request.value(QStringLiteral("transactionId")).toString(), marker->transactionId);
    QCOMPARE(request.value(QStringLiteral("stagingPath")).toString(), *controller->stagingPath());
    QCOMPARE(request.value(QStringLiteral("stageProvenanceSha256")).toString(),
             marker->stageProvenanceSha256);
    // The digest is computed here from the archive the feed serves, independently of the
    // controller.
    QCOMPARE(request.value(QStringLiteral("expectedArtifactSha256")).toString(),
             QString::fromLatin1(SignedFeed::sha256Hex(m_feed->archive())));
    QCOMPARE(request.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    QCOMPARE(request.value(QStringLiteral("channel")).toString(), QStringLiteral("stable"));
    QCOMPARE(marker->updateBuildNumber, release.buildNumber);
    // The diagnostics are written before the outcome is known, hence the wording "pending".
    QVERIFY(marker->diagnosticsText->contains(QStringLiteral("Failure: Install handoff pending.")));
}

void TestUpdateController::makesDistinctVersion4TransactionIds()
{
    const QString first = VerifiedInstallDispatch::createInstallTransactionId();
    const QString second = VerifiedInstallDispatch::createInstallTransactionId();
    QVERIFY(first != second);
    // Checking both ids against the pattern matters as much as their difference: two distinct
    // strings could still be malformed.
    const QRegularExpression form(uuidPattern());
    QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
}

void TestUpdateController::keepsTheMarkerWhenTheNativeSideRefuses()
{
    // The return type must be given, since a body that only throws would be deduced as returning
    // void.
    m_channel->handle(QStringLiteral("installUpdate"), [](const QVariant &) -> QVariant {
        throw StateError(QStringLiteral("helper refused"));
    });
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    QVERIFY_THROWS_EXCEPTION(StateError, await(controller->restartApp()));
    QCOMPARE(controller->state().kind, Kind::failed);
    // An error from a handler that exists does not prove that nothing was begun, so the marker is
    // kept for the next start to settle.
    QVERIFY(storedMarker());
    QVERIFY(controller->state().problemReport->toPlainText().contains(QStringLiteral("Install failed.")));
}

void TestUpdateController::clearsTheMarkerWhenNoNativeSideExists()
{
    // A new channel has no handlers, so "installUpdate" is missing rather than refusing. The
    // version answer set by init() went with the old channel and has to be given again.
    m_channel = std::make_shared<HoldingChannel>();
    answerVersion(QStringLiteral("1.0.0"), QStringLiteral("10"));
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    QVERIFY_THROWS_EXCEPTION(NativeHandlerMissingError, await(controller->restartApp()));
    QCOMPARE(controller->state().kind, Kind::failed);
    // With no native side nothing can have begun, so a marker left here would make the next start
    // look for an install that never existed.
    QVERIFY(!storedMarker());
}

void TestUpdateController::removesTheMarkerWhenTheReadBackDiffers()
{
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    // The next read that finds a marker is the read-back restartApp() makes right after its write.
    m_store->tamperNextRead = true;
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->restartApp()));
    QCOMPARE(failureText(controller->state()),
             QStringLiteral("Recovery marker readback did not match the write."));
    // A marker that does not read back as written cannot be relied on after a restart, so it is
    // removed and the native side is never called.
    QVERIFY(!QFile::exists(m_store->markerPath()));
    QVERIFY(!m_channel->calls().contains(QStringLiteral("installUpdate")));
}

void TestUpdateController::refusesASecondClaimAndKeepsTheEarlierMarker()
{
    m_channel->handle(QStringLiteral("installUpdate"), [](const QVariant &) -> QVariant {
        throw StateError(QStringLiteral("helper refused"));
    });
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    // The stage is claimed before the native call, so it stays claimed even though the helper
    // refused.
    QVERIFY_THROWS_EXCEPTION(StateError, await(controller->restartApp()));
    const QString firstTransaction = storedMarker()->transactionId;
    // The exception type changes from StateError to UpdateStateError: this time the controller
    // refuses, before the native side is asked.
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->restartApp()));
    QCOMPARE(failureText(controller->state()),
             QStringLiteral("Staged update has already been claimed for dispatch."));
    // The second attempt has to stop before it writes a marker. Otherwise it would replace the id
    // of the one transaction the native side knows about.
    QCOMPARE(storedMarker()->transactionId, firstTransaction);
    QCOMPARE(m_channel->calls().count(QStringLiteral("installUpdate")), 1);
}

void TestUpdateController::refusesARestartWhileOneRuns()
{
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    m_channel->holdInstall = true;
    // Not awaited: the coroutine runs until it is held in the channel, and its task is kept so
    // that it can be finished below.
    auto first = controller->restartApp();
    // Runs the event loop until the hand-off has arrived in the channel; only then does releasing
    // it have an effect.
    QTRY_COMPARE(m_channel->heldCalls, 1);
    // The marker is already on disk while the native call is still open, which confirms that it is
    // written first.
    const QString transaction = storedMarker()->transactionId;
    try {
        await(controller->restartApp());
        QFAIL("a second hand-off started");
    } catch (const UpdateStateError &error) {
        QCOMPARE(error.message(), QStringLiteral("An install hand-off is already running."));
    }
    // The refused call must not touch the marker of the hand-off still under way.
    QCOMPARE(storedMarker()->transactionId, transaction);
    emit m_channel->released();
    // The first hand-off ends normally, unharmed by the refusal in between.
    await(std::move(first));
    QCOMPARE(controller->state().kind, Kind::installing);
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->restartApp()));
    // holdInstall is still set, so another native call would have been counted here.
    QCOMPARE(m_channel->heldCalls, 1);
}

void TestUpdateController::refusesAStageChangedAfterSealing()
{
    m_feed->publish({});
    auto controller = makeController();
    stageRelease(*controller);
    // Adds one byte to a file of the stage after the download sealed it, as a change between
    // download and restart would.
    QFile file(*controller->stagingPath() + QStringLiteral("/quorvane"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("!");
    // Closed first so the byte is on disk when restartApp() takes the stage's inventory again.
    file.close();
    QVERIFY_THROWS_EXCEPTION(UpdateError, await(controller->restartApp()));
    QCOMPARE(failureText(controller->state()), QStringLiteral("Staged update inventory changed."));
    QVERIFY(!m_channel->calls().contains(QStringLiteral("installUpdate")));
}

void TestUpdateController::recoversWithoutTransactionId()
{
    // The running version already equals the marker's updateVersion, and the marker asks for no
    // build, so the install counts as done from the version alone.
    answerVersion(QStringLiteral("2.0.0"), QString());
    // The adjacent literals join into one JSON object. Both places are filled by a single arg()
    // call, so a "%2" inside the path would not be taken for the second place.
    writeMarkerFile(
        QStringLiteral(
            R"({"createdAt":"2030-06-01T12:00:00.000Z","packageVersion":"3.1.6","platform":"linux","channel":"stable",)"
            R"("appVersion":"1.0.0","updateVersion":"2.0.0","updateBuildNumber":null,"expectedPackageId":"com.quorvane.app",)"
            R"("stagingPath":"%1/tmp/desktop_updater_stage_gone","stageProvenanceSha256":"%2","diagnosticsText":null,"transactionId":null})")
            .arg(m_tempPath, QString(64, QLatin1Char('b'))));
    m_feed->publish({});
    auto controller = makeController();
    // Without a transaction id there is nothing to ask about or to recover, so neither native
    // method is called.
    QVERIFY(!m_channel->calls().contains(QStringLiteral("queryInstallTransaction")));
    QVERIFY(!m_channel->calls().contains(QStringLiteral("recoverPendingInstallTransaction")));
    QVERIFY(!QFile::exists(m_store->markerPath()));
    // Recovery is followed by the ordinary check, which finds 2.0.0 already running.
    QCOMPARE(controller->state().kind, Kind::idle);
}

void TestUpdateController::reconcilesTheNativeAnswer_data()
{
    // State and result code are variants because the native side may answer with a number or with
    // a name.
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("resultCode");
    QTest::addColumn<QString>("runningBuild");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("markerKept");
    // The number 3 and the name "completed" are accepted alike; either one ends recovery and
    // removes the marker.
    QTest::newRow("state 3") << QVariant(3) << QVariant(2) << "20" << QString() << false;
    QTest::newRow("state completed") << QVariant("completed") << QVariant("succeeded") << "20" << QString()
                                     << false;
    // An unknown state is never read as success: the status counts as unverified and the marker
    // stays. Names are case sensitive, so "Completed" is as unknown as 8.
    QTest::newRow("state 8") << QVariant(8) << QVariant(2) << "20"
                             << "Could not verify native install transaction status." << true;
    QTest::newRow("state Completed") << QVariant("Completed") << QVariant(2) << "20"
                                     << "Could not verify native install transaction status." << true;
    // A good state does not make up for an unknown result code.
    QTest::newRow("result code 9") << QVariant(3) << QVariant(9) << "20"
                                   << "Could not verify native install transaction status." << true;
    // The native side reports completion, but the marker expects build 42 and 41 is running, so
    // the running copy overrules the answer.
    QTest::newRow("build 42 against 41") << QVariant(3) << QVariant(2) << "41"
                                         << "Pending install did not complete after relaunch." << true;
    // Both rows below end in the same failure text but differ in the marker: manual action leaves
    // something to settle, while a cancelled install is over.
    QTest::newRow("manual action") << QVariant(7) << QVariant(2) << "42"
                                   << "Native helper did not confirm a completed install." << true;
    QTest::newRow("cancelled") << QVariant(4) << QVariant(2) << "10"
                               << "Native helper did not confirm a completed install." << false;
}

void TestUpdateController::reconcilesTheNativeAnswer()
{
    QFETCH(QVariant, state);
    QFETCH(QVariant, resultCode);
    QFETCH(QString, runningBuild);
    QFETCH(QString, failure);
    QFETCH(bool, markerKept);
    answerVersion(QStringLiteral("2.0.0"), runningBuild);
    // Only the row running build 41 expects 42; the others expect 20. In the cancelled row build
    // 10 is running, so the update was plainly not applied.
    await(m_store->writePendingInstall(pendingMarker(runningBuild == QLatin1String("41") ? 42 : 20)));
    m_channel->handle(QStringLiteral("queryInstallTransaction"),
                      [state, resultCode](const QVariant &arguments) {
                          // The id asked for is echoed back, so the outcome depends on the state
                          // and result code alone.
                          return QVariantMap{{QStringLiteral("transactionId"),
                                              arguments.toMap().value(QStringLiteral("transactionId"))},
                                             {QStringLiteral("state"), state},
                                             {QStringLiteral("resultCode"), resultCode}};
                      });
    m_feed->publish({});
    auto controller = makeController();
    QCOMPARE(QFile::exists(m_store->markerPath()), markerKept);
    if (failure.isEmpty()) {
        QCOMPARE(controller->state().kind, Kind::idle);
        // A confirmed install lets the start go on to its normal check, which makes one request
        // and finds nothing newer.
        QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), 1);
        return;
    }
    QCOMPARE(controller->state().kind, Kind::failed);
    QCOMPARE(failureText(controller->state()), failure);
    // After a failed recovery the feed is not asked, so the failure stays on screen instead of
    // being replaced by an offer.
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), 0);
}

void TestUpdateController::offersNoDownloadWhereThisCopyCannotInstall_data()
{
    QTest::addColumn<QVariant>("canInstall");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("blocker");
    QTest::addColumn<bool>("freshDownload");
    using Blocker = UpdateState::InstallBlocker;
    // Each reason the native side gives must map to its own blocker, since the dialog chooses its
    // advice by it. Apart from the packaged copy, the rows offer a download to install elsewhere.
    QTest::newRow("system copy") << QVariant(false) << "ApplicationFolderNotWritable"
                                 << int(Blocker::systemCopy) << true;
    QTest::newRow("build tree") << QVariant(false) << "BuildTree" << int(Blocker::buildTree) << true;
    QTest::newRow("helper missing") << QVariant(false) << "HelperUnavailable" << int(Blocker::helperMissing)
                                    << true;
    QTest::newRow("exchange unsupported")
        << QVariant(false) << "ExchangeUnsupported" << int(Blocker::exchangeUnsupported) << true;
    // The one row without a fresh download: a packaged copy is not replaced by a downloaded
    // archive.
    QTest::newRow("packaged") << QVariant(false) << "Packaged" << int(Blocker::packaged) << false;
    QTest::newRow("outside the home")
        << QVariant(false) << "OutsideHome" << int(Blocker::outsideHome) << true;
    QTest::newRow("parent not writable")
        << QVariant(false) << "ParentFolderNotWritable" << int(Blocker::parentNotWritable) << true;
}

// Decided before anything is offered: the dialog names the way out, and
// nothing is downloaded that the hand-off would refuse.
void TestUpdateController::offersNoDownloadWhereThisCopyCannotInstall()
{
    QFETCH(QVariant, canInstall);
    QFETCH(QString, reason);
    QFETCH(int, blocker);
    QFETCH(bool, freshDownload);
    // Has to be set before the controller is made, because the capability is taken into account in
    // the start-up check.
    m_channel->handle(QStringLiteral("getInstallCapability"), [canInstall, reason](const QVariant &) {
        return QVariantMap{{QStringLiteral("canInstall"), canInstall},
                           {QStringLiteral("reason"), reason},
                           {QStringLiteral("detail"), QStringLiteral("The reason in full.")},
                           {QStringLiteral("applicationDirectory"), QStringLiteral("/usr/lib/quorvane")}};
    });
    m_feed->publish({});
    auto controller = makeController();
    QCOMPARE(controller->state().kind, Kind::freshInstallRequired);
    QCOMPARE(int(controller->state().installBlocker), blocker);
    QCOMPARE(controller->state().applicationFolder, QStringLiteral("/usr/lib/quorvane"));
    // The state is freshInstallRequired because of where this copy lies, not because of a policy,
    // so it must not be presented as compulsory.
    QCOMPARE(controller->state().mandatoryOrEnforced, false);
    QCOMPARE(controller->state().freshInstall.has_value(), freshDownload);
    // The release names no fresh install address of its own, so the address offered is that of the
    // release's artifact. Where there is none, opening it is refused.
    if (freshDownload)
        QCOMPARE(controller->state().freshInstall->downloadUrl, controller->activeDescriptor()->artifact.url);
    else
        QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->openFreshInstallDownload()));
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->downloadUpdate()));
    // Counted at the server, which shows that the refusal came before any byte of the archive was
    // requested.
    QCOMPARE(m_feed->server().requestCount(controller->activeDescriptor()->artifact.url.path()), 0);
    QVERIFY(!m_channel->calls().contains(QStringLiteral("installUpdate")));
}

// The native side refuses to install while an earlier rollback's folders
// wait for the person's hand: nothing is offered, and nothing can be
// downloaded for it.
void TestUpdateController::offersNothingOverAnUnfinishedRollback()
{
    m_channel->handle(QStringLiteral("getInstallCapability"), [](const QVariant &) {
        return QVariantMap{
            {QStringLiteral("canInstall"), false},
            {QStringLiteral("reason"), QStringLiteral("UnfinishedRollback")},
            {QStringLiteral("detail"), QStringLiteral("An earlier update could not be taken back out.")},
            {QStringLiteral("applicationDirectory"), QStringLiteral("/home/u/.local/opt/quorvane")}};
    });
    m_feed->publish({});
    auto controller = makeController();
    // Idle rather than failed or available: with no marker there is no transaction to report on,
    // and the release is held back without an active descriptor.
    QCOMPARE(controller->state().kind, Kind::idle);
    QVERIFY(!controller->activeDescriptor());
    // A check the person asks for gets the same result as the automatic one.
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::idle);
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->downloadUpdate()));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
}

// The application folder's file system (not the temporary folder's) is
// full: the copy the helper would make beside it cannot fit, so nothing is
// downloaded and the person is told the room it needs there.
void TestUpdateController::refusesADownloadWithoutRoomBesideTheApplication()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString parent = m_tempPath + QStringLiteral("/opt");
    QVERIFY(QDir().mkpath(parent));
    // A file system of one small page block, so it can be filled quickly without touching the real
    // disk.
    QCOMPARE(::mount("tmpfs", QFile::encodeName(parent).constData(), "tmpfs", 0, "size=4k"), 0);
    // Noted only after the mount succeeded, so cleanup() never unmounts a path that was not
    // mounted.
    m_mounts << parent;
    QFile filler(parent + QStringLiteral("/filler"));
    // Unbuffered, so that a full disk shows in the result of write() itself. With a buffer the
    // write could report success and the loop below would not notice the end.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    // Writes whole 4096-byte blocks until one fails or comes out short, which means the file
    // system is full.
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    // The application folder itself is never created: the room is measured in its parent, where
    // the copy would be made.
    m_channel->handle(QStringLiteral("getInstallCapability"), [parent](const QVariant &) {
        return QVariantMap{{QStringLiteral("canInstall"), true},
                           {QStringLiteral("applicationDirectory"), parent + QStringLiteral("/quorvane")}};
    });
    m_feed->publish({});
    auto controller = makeController();
    // Free space plays no part in the check; the release is offered and the room is tested when
    // the download is asked for.
    QCOMPARE(controller->state().kind, Kind::available);
    try {
        await(controller->downloadUpdate());
        QFAIL("downloaded without room beside the application");
    } catch (const UpdateDiskSpaceError &error) {
        // The error names the application's parent and not the temporary folder, so the person
        // knows where to make room.
        QCOMPARE(error.path(), parent);
    }
    QCOMPARE(controller->state().kind, Kind::failed);
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
    // The refusal comes early enough that not even an empty stage folder is left.
    QCOMPARE(QDir(m_tempPath + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList());
}

void TestUpdateController::endsARolledBackInstall_data()
{
    QTest::addColumn<QVariant>("resultCode");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("failure");
    // Whether the same build is offered again in this run, and at the next start.
    QTest::addColumn<bool>("offeredNow");
    QTest::addColumn<bool>("offeredNextStart");
    // Without a cause the report falls back on a general sentence, and the build is not held back.
    QTest::newRow("no cause named") << QVariant(2) << QString() << QString()
                                    << "The update could not be installed; the previous version was kept."
                                    << true << true;
    // A changed stage and an interruption may well not happen again with a new download, so both
    // leave the build on offer.
    QTest::newRow("stage changed") << QVariant(3) << "stageRejected"
                                   << "The stage does not match the transaction."
                                   << "The downloaded update changed before it was installed; the previous "
                                      "version was kept."
                                   << true << true;
    QTest::newRow("interrupted") << QVariant(3) << "interrupted"
                                 << "The update helper stopped before the new version was in place."
                                 << "The update was interrupted before the new version confirmed its start; "
                                    "the previous version was kept."
                                 << true << true;
    // Held back for the rest of this run only, as the disk may have room by the next start.
    QTest::newRow("disk full") << QVariant(3) << "diskFull"
                               << "Cannot copy quorvane (No space left on device)"
                               << "The update could not be installed: the disk is full; the previous version "
                                  "was kept."
                               << false << true;
    // The file system will refuse again in the same place, so the hold outlasts the run.
    QTest::newRow("exchange refused") << QVariant(3) << "exchangeRefused"
                                      << "Cannot exchange a and b (Invalid cross-device link)."
                                      << "The update could not be installed: the file system refused to "
                                         "exchange the application folder; the "
                                         "previous version was kept."
                                      << false << false;
    QTest::newRow("file system") << QVariant(3) << "fileSystem"
                                 << "The previous version was put back, but the update helper could not "
                                    "record why."
                                 << "The update could not be installed: the file system refused to write or "
                                    "move its files; the previous version was kept."
                                 << false << true;
    // A build that did not start is expected to fail again, so it too is held back at the next
    // start.
    QTest::newRow("did not start") << QVariant(8) << "didNotStart"
                                   << "The new version did not start."
                                   << "The update could not start; the previous version was kept." << false
                                   << false;
}

// One rollback must not stop every later update: the install is over, its
// marker and stage go, and the user is told the cause once. A build that
// failed in a way that recurs is not offered again by the automatic checks,
// not even at the next start, but a check the person asks for offers it, and
// a newer build lifts the hold; one that met a full disk waits for the next
// start.
void TestUpdateController::endsARolledBackInstall()
{
    QFETCH(QVariant, resultCode);
    QFETCH(QString, cause);
    QFETCH(QString, detail);
    QFETCH(QString, failure);
    QFETCH(bool, offeredNow);
    QFETCH(bool, offeredNextStart);
    m_feed->publish({});
    // Makes a real stage on disk, so that its removal by the next controller can be observed.
    auto stager = makeController();
    stageRelease(*stager);
    const QString stage = *stager->stagingPath();
    // The marker is written by hand with that stage's path, which gives the picture of a hand-off
    // without running one.
    await(m_store->writePendingInstall(pendingMarker(20, stage)));
    m_channel->handle(QStringLiteral("queryInstallTransaction"),
                      [resultCode, cause, detail](const QVariant &arguments) {
                          QVariantMap answer{{QStringLiteral("transactionId"),
                                              arguments.toMap().value(QStringLiteral("transactionId"))},
                                             {QStringLiteral("state"), 6},
                                             {QStringLiteral("resultCode"), resultCode},
                                             {QStringLiteral("detail"), detail}};
                          // Leaves the key out altogether when no cause is given, rather than
                          // sending an empty one.
                          if (!cause.isEmpty())
                              answer.insert(QStringLiteral("failureCause"), cause);
                          return answer;
                      });
    // The stager's own start has already asked the feed, so the count is taken as a baseline.
    const int checksBefore = m_feed->server().requestCount(QStringLiteral("/app-release"));
    auto controller = makeController();
    QVERIFY(!QFile::exists(m_store->markerPath()));
    QVERIFY(!QFileInfo::exists(stage));
    // Exactly one more request: the rollback is settled and the start still goes on to its check.
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), checksBefore + 1);
    QCOMPARE(controller->state().kind, offeredNow ? Kind::available : Kind::idle);
    QVERIFY(controller->rollbackNotice());
    // An answer without a cause is reported as "unknown".
    QCOMPARE(InstallFailureCauses::name(controller->rollbackCause()), cause.isEmpty() ? "unknown" : cause);
    QCOMPARE(controller->rollbackNotice()->updateVersion(), QStringLiteral("2.0.0"));
    QCOMPARE(controller->rollbackNotice()->appVersion(), QStringLiteral("1.0.0+10"));
    const QString report = controller->rollbackNotice()->toPlainText();
    QVERIFY2(report.contains(QStringLiteral("Failure: ") + failure), qPrintable(report));
    QVERIFY2(report.contains(detail), qPrintable(report));
    controller->dismissRollbackNotice();
    QVERIFY(!controller->rollbackNotice());
    // Asked for by the person, this check offers the build even in the rows where the automatic
    // one held it back.
    await(controller->checkVersion());
    QCOMPARE(controller->state().kind, Kind::available);
    // The marker is gone, so the notice is not repeated. What remains of the rollback is the
    // held-back file, which decides whether build 20 is offered.
    auto nextStart = makeController();
    QVERIFY(!nextStart->rollbackNotice());
    QCOMPARE(nextStart->state().kind, offeredNextStart ? Kind::available : Kind::idle);
    SignedFeed::Release newer;
    // Same version 2.0.0, build 21: a hold applies to one build, not to the version.
    newer.buildNumber = 21;
    m_feed->publish(newer);
    auto withNewerBuild = makeController();
    QCOMPARE(withNewerBuild->state().kind, Kind::available);
    m_feed->publish({});
    // Build 20 again, and now offered: the newer build removed the hold itself rather than just
    // passing by it.
    QCOMPARE(makeController()->state().kind, Kind::available);
}

void TestUpdateController::startUpChecksWhenTheStartDidNot_data()
{
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("resultCode");
    QTest::addColumn<int>("checksOfTheStart");
    QTest::addColumn<int>("checksInAll");
    QTest::addColumn<int>("finalKind");
    // Invalid variants mean that no marker is written. The start makes its check, and the
    // follow-up calls must not add another.
    QTest::newRow("no marker") << QVariant() << QVariant() << 1 << 1 << int(Kind::available);
    // In this row and the next recovery ended without a check, and the follow-up calls must not
    // cover its result with an offer.
    QTest::newRow("manual action") << QVariant(7) << QVariant(2) << 0 << 0 << int(Kind::failed);
    QTest::newRow("native side still stuck") << QVariant(1) << QVariant(7) << 0 << 0 << int(Kind::installing);
}

void TestUpdateController::startUpChecksWhenTheStartDidNot()
{
    QFETCH(QVariant, state);
    QFETCH(QVariant, resultCode);
    QFETCH(int, checksOfTheStart);
    QFETCH(int, checksInAll);
    QFETCH(int, finalKind);
    if (state.isValid()) {
        await(m_store->writePendingInstall(pendingMarker()));
        // One answer serves both the query and the recovery call, so recovery gets no further
        // however often it is tried.
        const auto answer = [state, resultCode](const QVariant &arguments) {
            return QVariantMap{
                {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
                {QStringLiteral("state"), state},
                {QStringLiteral("resultCode"), resultCode}};
        };
        m_channel->handle(QStringLiteral("queryInstallTransaction"), answer);
        m_channel->handle(QStringLiteral("recoverPendingInstallTransaction"), answer);
    }
    m_feed->publish({});
    auto controller = makeController();
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), checksOfTheStart);
    // Called twice to show that repeated calls add no requests either.
    await(controller->checkVersionAfterStart());
    await(controller->checkVersionAfterStart());
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), checksInAll);
    QCOMPARE(int(controller->state().kind), finalKind);
}

// A rollback left both versions for the person's hand: after its notice,
// a check the person asks for offers nothing over those folders and tells
// where both versions lie again.
void TestUpdateController::tellsAnUnfinishedRollbackAgainInsteadOfAnOffer()
{
    await(m_store->writePendingInstall(pendingMarker()));
    m_channel->handle(QStringLiteral("queryInstallTransaction"), [](const QVariant &arguments) {
        // Both folders are given with the answer; the controller keeps them so the person can be
        // told where each version lies.
        return QVariantMap{
            {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
            {QStringLiteral("state"), 7},
            {QStringLiteral("resultCode"), 8},
            {QStringLiteral("detail"), QStringLiteral("The previous version could not be put back.")},
            {QStringLiteral("applicationDirectory"), QStringLiteral("/home/u/.local/opt/quorvane")},
            {QStringLiteral("previousDirectory"), QStringLiteral("/home/u/.local/opt/quorvane.previous-x")}};
    });
    // A release that would normally be offered is published, so the missing offer below is due to
    // the rollback.
    m_feed->publish({});
    auto controller = makeController();
    QVERIFY(controller->unfinishedRollback());
    // Dismissing hides the notice but does not settle the rollback, so the next check can raise it
    // again.
    controller->dismissRollbackNotice();
    QVERIFY(!controller->rollbackNotice());
    await(controller->checkVersion());
    // Neither the start nor the requested check asked the feed: the unfinished rollback is looked
    // at first.
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), 0);
    QCOMPARE(controller->state().kind, Kind::failed);
    QVERIFY(controller->rollbackNotice());
    QCOMPARE(controller->rollbackNotice()->updateVersion(), QStringLiteral("2.0.0"));
    QVERIFY(controller->unfinishedRollback());
    QCOMPARE(controller->unfinishedRollback()->previousFolder,
             QStringLiteral("/home/u/.local/opt/quorvane.previous-x"));
    QCOMPARE(controller->unfinishedRollback()->installedFolder,
             QStringLiteral("/home/u/.local/opt/quorvane"));
    QVERIFY_THROWS_EXCEPTION(UpdateStateError, await(controller->downloadUpdate()));
}

void TestUpdateController::retriesAStuckTransactionSixTimes()
{
    await(m_store->writePendingInstall(pendingMarker()));
    // The transaction makes no progress: the query and each recovery attempt get the same answer.
    const auto stuck = [](const QVariant &arguments) {
        return QVariantMap{
            {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
            {QStringLiteral("state"), 1},
            {QStringLiteral("resultCode"), 7}};
    };
    m_channel->handle(QStringLiteral("queryInstallTransaction"), stuck);
    m_channel->handle(QStringLiteral("recoverPendingInstallTransaction"), stuck);
    m_feed->publish({});
    auto controller = makeController();
    // The number of attempts is limited, so a stuck native side cannot keep the start from ending.
    // makeController() returns only after the sixth.
    QCOMPARE(m_channel->calls().count(QStringLiteral("recoverPendingInstallTransaction")), 6);
    QCOMPARE(controller->state().kind, Kind::installing);
    // Giving up for this run is not a result. The marker stays so that the next start can take the
    // matter up again, and no update is offered meanwhile.
    QVERIFY(QFile::exists(m_store->markerPath()));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/app-release")), 0);
}

void TestUpdateController::recoversWithoutNativeSide()
{
    m_feed->publish({});
    auto stager = makeController();
    stageRelease(*stager);
    const QString stage = *stager->stagingPath();
    // A real stage folder in the marker, so its removal can be checked.
    await(m_store->writePendingInstall(pendingMarker(20, stage)));
    // From here on the native side knows no transactions at all; only the running version is
    // answered, still 1.0.0 build 10.
    m_channel = std::make_shared<HoldingChannel>();
    answerVersion(QStringLiteral("1.0.0"), QStringLiteral("10"));
    auto controller = makeController();
    // With nobody to ask, the install cannot be continued, so the marker and stage are cleared
    // away and the start goes on to offer the release afresh.
    QVERIFY(!QFile::exists(m_store->markerPath()));
    QVERIFY(!QFileInfo::exists(stage));
    QCOMPARE(controller->state().kind, Kind::available);
    // The recovery is not silent: it leaves entries in the diagnostics.
    QVERIFY(controller->diagnostics().entries().size() > 0);
}

// Runs with a core application and needs no display. The moc output is included after it because
// the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
