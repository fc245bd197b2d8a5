#include "cache/expected_schema.h"
#include "peers/notification_server.h"
#include "signed_feed.h"
#include "update_helper_process.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/install_transaction_record.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sqlite3.h>

namespace {

// Runs SQL on a cache file with a connection of the test's own; answers the
// first column of each row.
QStringList sqlOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.toUtf8().constData(),
            [](void *into, int, char **row, char **) {
                static_cast<QStringList *>(into)->append(QString::fromUtf8(row[0] ? row[0] : ""));
                return 0;
            },
            &values, nullptr);
    }
    sqlite3_close(db);
    return values;
}

} // namespace

// The whole road with the real native side: version 1.0.0 installed in a
// temporary home finds 2.0.0 on the feed, downloads, verifies and stages it,
// hands it off and ends; the helper swaps the folders and starts 2.0.0,
// whose start reconciles the install.
class TestUpdateEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void installsAndRelaunchesTheNewVersion();
    void putsTheOldVersionBackWhenTheStageChanges();
    void aCopyWithoutHelperDownloadsNothing();
    void aTransactionSettledByAnotherStartIsNotInstalled();
    void theHelperWaitsForAStartThatHoldsTheRecord();
    void aVersionThatDoesNotStartIsRolledBackOnce_data();
    void aVersionThatDoesNotStartIsRolledBackOnce();
    void aHelperKilledAtAnyStepLeavesAnApplication_data();
    void aHelperKilledAtAnyStepLeavesAnApplication();
    void theDesktopEntryPutsBackAnInterruptedVersionThatCannotStart_data();
    void theDesktopEntryPutsBackAnInterruptedVersionThatCannotStart();
    void aStartPastTheLimitPutsBackAnInterruptedInstall();
    void aRollbackGivesThePreviousVersionItsCacheWithTheMessagesToSend();
    void anInstallationOfAnEarlierReleaseUpdatesToThisOne_data();
    void anInstallationOfAnEarlierReleaseUpdatesToThisOne();
    void anEarlierReleasesHelperPutsItsVersionBackOnTheCacheItReads();
    void anEarlierReleasesHelperKilledAfterTheExchangeLeavesTheNewVersionItsStart_data();
    void anEarlierReleasesHelperKilledAfterTheExchangeLeavesTheNewVersionItsStart();

    void aWindowClosedAtOnceKeepsTheNewVersion();
    void aReleaseWithoutAWindowIsPutBackWithNothingLeftRunning_data();
    void aReleaseWithoutAWindowIsPutBackWithNothingLeftRunning();
    void aDownloadThatCannotFitIsRefusedBeforeItStarts();
    void aCopyThatFillsTheDiskIsToldAsAFullDisk();
    void cleanup();

private:
    QByteArray folderFile(const QString &relative) const;
    // Version 2.0.0; one that does not start has a program that ends at once.
    // `startWay` goes to "data/assets/e2e-start" (see update_e2e_client.cpp);
    // `fillerBytes` adds a file of zeros that deflates to almost nothing.
    // `upgradesTheCache` makes a release that upgrades the cache at its
    // first start and then ends before its start is confirmed.
    QByteArray bundleArchive(bool starts = true, bool withHelper = true, const QByteArray &startWay = {},
                             qint64 fillerBytes = 0, bool upgradesTheCache = false);
    void installVersionA();
    // Version 1.0.0 with the update helper of the releases before the
    // hand-over contract (earlier_update_helper.cpp).
    void installEarlierRelease();
    // A cache of layout 1, as the releases before layout 2 wrote it, with one
    // sent message and one that waits to be sent.
    void writeLayoutOneCache();
    // Sends what waits in the cache twice, as two starts of the client do;
    // answers the "sent" lines, sorted.
    QStringList sendPendingTwice();
    // The home becomes a file system of its own, with 2.0.0 offered.
    bool mountSmallDisk();
    // Leaves `bytes` free on the home's file system; FILLER names the file.
    void leaveFree(qint64 bytes);
    qint64 freeBytes() const;
    QProcessEnvironment clientEnvironment(const QString &killHelperAt = {}) const;
    QStringList clientArguments() const;
    void startClient(const QStringList &extra = {}, const QString &killHelperAt = {});
    void startFromTheDesktopEntry();
    QString recordPath() const;
    QString cachePath() const;
    QStringList results() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SignedFeed> m_feed;
    QString m_app;
    // What the helper's environment changes for one test.
    QProcessEnvironment m_helperEnvironment;
    bool m_mounted = false;
};

void TestUpdateEndToEnd::init()
{
    m_helperEnvironment.clear();
    m_home = std::make_unique<QTemporaryDir>();
    m_feed = std::make_unique<SignedFeed>();
    const QString home = QDir(m_home->path()).canonicalPath();
    m_app = home + QStringLiteral("/.local/opt/quorvane");
    QDir().mkpath(home + QStringLiteral("/tmp"));
    installVersionA();
    m_feed->setArchive(bundleArchive());
    m_feed->publish({});
}

QByteArray TestUpdateEndToEnd::folderFile(const QString &relative) const
{
    QFile file(m_app + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestUpdateEndToEnd::installVersionA()
{
    QDir().mkpath(m_app + QStringLiteral("/data/assets"));
    QFile::copy(QStringLiteral(UPDATE_E2E_CLIENT), m_app + QStringLiteral("/quorvane"));
    QFile::copy(QStringLiteral(UPDATE_HELPER), m_app + QStringLiteral("/quorvane-update-helper"));
    QFile::copy(QStringLiteral(UPDATE_LAUNCHER), m_app + QStringLiteral("/quorvane-launcher"));
    QFile::copy(QStringLiteral(UPDATE_OPEN), m_app + QStringLiteral("/quorvane-open"));
    QFile version(m_app + QStringLiteral("/data/assets/version.json"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    version.write(R"({"version":"1.0.0","build_number":10})");
}

void TestUpdateEndToEnd::installEarlierRelease()
{
    const QString helper = m_app + QStringLiteral("/quorvane-update-helper");
    QVERIFY(QFile::remove(helper));
    QVERIFY(QFile::copy(QStringLiteral(EARLIER_UPDATE_HELPER), helper));
}

void TestUpdateEndToEnd::writeLayoutOneCache()
{
    QVERIFY(QDir().mkpath(QFileInfo(cachePath()).path()));
    sqlOn(cachePath(),
          versionOneCreationStatements().join(QString()) +
              QStringLiteral(
                  "INSERT INTO user VALUES ('u1', 'Ann', 'ann', '', '', 1700000000, 0);"
                  "INSERT INTO chat_message (id, status, content, conversation, creator, date, type, "
                  "pending) VALUES ('confirmed', 0, 'Sent', 'c1', 'u1', 1699999990, 0, 0), "
                  "('typed-in-1.0.0', 0, 'Typed in 1.0.0', 'c1', 'u1', 1700000000, 0, 1);"
                  "PRAGMA user_version = 1;"));
}

QStringList TestUpdateEndToEnd::sendPendingTwice()
{
    const qsizetype before = results().size();
    for (int run = 0; run < 2; ++run) {
        QProcess sender;
        sender.setProcessEnvironment(clientEnvironment());
        sender.start(QStringLiteral(UPDATE_E2E_CLIENT),
                     {QStringLiteral("--send-pending"),
                      QDir(m_home->path()).canonicalPath() + QStringLiteral("/results.txt")});
        if (!sender.waitForFinished(60000) || sender.exitCode() != 0)
            return {QStringLiteral("the sender failed")};
    }
    QStringList sent = results().mid(before);
    sent.sort();
    return sent;
}

QByteArray TestUpdateEndToEnd::bundleArchive(bool starts, bool withHelper, const QByteArray &startWay,
                                             qint64 fillerBytes, bool upgradesTheCache)
{
    ZipBuilder zip;
    const auto binary = [&zip](const QByteArray &name, const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        ZipBuilder::Entry &entry = zip.add(name, file.readAll());
        entry.method = 0;
        entry.unixMode = 0100755;
    };
    if (starts) {
        binary("quorvane", QStringLiteral(UPDATE_E2E_CLIENT));
    } else {
        ZipBuilder::Entry &entry = zip.add("quorvane", "#!/bin/sh\nexit 3\n");
        entry.method = 0;
        entry.unixMode = 0100755;
    }
    if (withHelper)
        binary("quorvane-update-helper", QStringLiteral(UPDATE_HELPER));
    binary("quorvane-launcher", QStringLiteral(UPDATE_LAUNCHER));
    // As in a real release: the desktop entry's command ships in every bundle.
    binary("quorvane-open", QStringLiteral(UPDATE_OPEN));
    zip.add("data/");
    zip.add("data/assets/");
    zip.add("data/assets/version.json", R"({"version":"2.0.0","build_number":20})");
    zip.add("data/assets/only-in-2.0.0.txt", "new");
    if (upgradesTheCache)
        zip.add("data/assets/upgrades-the-cache", "");
    if (!startWay.isEmpty())
        zip.add("data/assets/e2e-start", startWay);
    if (fillerBytes > 0)
        zip.add("data/assets/filler.bin", QByteArray(fillerBytes, '\0'));
    return zip.build();
}

bool TestUpdateEndToEnd::mountSmallDisk()
{
    const QString home = QDir(m_home->path()).canonicalPath();
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=160m,mode=0700"), QStringLiteral("tmpfs"), home});
    if (!mount.waitForFinished(60000) || mount.exitCode() != 0)
        return false;
    m_mounted = true;
    QDir().mkpath(home + QStringLiteral("/tmp"));
    installVersionA();
    return true;
}

qint64 TestUpdateEndToEnd::freeBytes() const
{
    return QStorageInfo(m_home->path()).bytesAvailable();
}

void TestUpdateEndToEnd::leaveFree(qint64 bytes)
{
    QFile filler(QDir(m_home->path()).canonicalPath() + QStringLiteral("/FILLER"));
    QVERIFY(filler.open(QIODevice::Append));
    const QByteArray block(64 * 1024, 'x');
    while (freeBytes() > bytes) {
        const qint64 step = std::min<qint64>(block.size(), freeBytes() - bytes);
        if (filler.write(block.constData(), step) != step || !filler.flush())
            break;
    }
}

void TestUpdateEndToEnd::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 120000);
    if (m_mounted) {
        QProcess::execute(QStringLiteral("umount"), {QDir(m_home->path()).canonicalPath()});
        m_mounted = false;
    }
}

QProcessEnvironment TestUpdateEndToEnd::clientEnvironment(const QString &killHelperAt) const
{
    const QString home = QDir(m_home->path()).canonicalPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!killHelperAt.isEmpty())
        environment.insert(QStringLiteral("QUORVANE_TEST_HELPER_KILL_AT"), killHelperAt);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("UPDATE_E2E_ARGUMENTS"), clientArguments().join(QLatin1Char('\n')));
    environment.insert(m_helperEnvironment);
    return environment;
}

QStringList TestUpdateEndToEnd::clientArguments() const
{
    return {QStringLiteral("--feed"),
            m_feed->indexUrl().toString(),
            QStringLiteral("--key-id"),
            m_feed->key().keyId(),
            QStringLiteral("--public-key"),
            m_feed->key().publicKeyBase64(),
            QStringLiteral("--result"),
            QDir(m_home->path()).canonicalPath() + QStringLiteral("/results.txt")};
}

void TestUpdateEndToEnd::startClient(const QStringList &extra, const QString &killHelperAt)
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment(killHelperAt));
    client.start(m_app + QStringLiteral("/quorvane"), clientArguments() + extra);
    QVERIFY(client.waitForStarted());
    // The feed server answers on this event loop while the client runs.
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 60000);
}

// Installs the desktop entry for the installed copy as a person does, and
// runs its command as the desktop does, without a link.
void TestUpdateEndToEnd::startFromTheDesktopEntry()
{
    QProcess install;
    install.setProcessEnvironment(clientEnvironment());
    install.start(qEnvironmentVariable("QUORVANE_SOURCE_DIR") +
                      QStringLiteral("/packaging/install-desktop-entry.sh"),
                  {m_app + QStringLiteral("/quorvane")});
    QVERIFY(install.waitForFinished(60000));
    QCOMPARE(install.exitCode(), 0);
    QFile entry(QDir(m_home->path()).canonicalPath() +
                QStringLiteral("/.local/share/applications/app.quorvane.Quorvane.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QString command;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            command = line.mid(5);
    }
    QVERIFY2(command.startsWith(QLatin1Char('"')) && command.endsWith(QLatin1String("\" %u")),
             qPrintable(command));
    // The bus starts the launcher, which puts back an interrupted update as the entry's command does.
    QFile service(QDir(m_home->path()).canonicalPath() +
                  QStringLiteral("/.local/share/dbus-1/services/app.quorvane.Quorvane.service"));
    QVERIFY(service.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(service.readAll())
                .split(QLatin1Char('\n'))
                .contains(QStringLiteral("Exec=") +
                          QFileInfo(m_app + QStringLiteral("/quorvane")).canonicalPath() +
                          QStringLiteral("/quorvane-launcher")));
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    client.start(command.mid(1, command.size() - 5), {});
    QVERIFY(client.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 60000);
}

QString TestUpdateEndToEnd::recordPath() const
{
    return QDir(m_home->path()).canonicalPath() +
           QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/") +
           InstallTransactionRecord::fileName();
}

QString TestUpdateEndToEnd::cachePath() const
{
    return QDir(m_home->path()).canonicalPath() +
           QStringLiteral("/.local/share/Quorvane/quorvane/quorvane.sqlite");
}

QStringList TestUpdateEndToEnd::results() const
{
    QFile file(QDir(m_home->path()).canonicalPath() + QStringLiteral("/results.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestUpdateEndToEnd::installsAndRelaunchesTheNewVersion()
{
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    // The relaunched 2.0.0 reports once its start has settled.
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 2, 60000);
    QCOMPARE(results().value(1), QStringLiteral("2.0.0+20 UpdateIdle"));
    QCOMPARE(folderFile(QStringLiteral("data/assets/only-in-2.0.0.txt")), QByteArray("new"));
    QVERIFY(QFileInfo(m_app + QStringLiteral("/quorvane")).isExecutable());
    const QString home = QDir(m_home->path()).canonicalPath();
    const QString support = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    QTRY_VERIFY(!QFile::exists(support + QStringLiteral("/pending-install-stable.json")));
    const auto record =
        InstallTransactionRecord::read(support + QLatin1Char('/') + InstallTransactionRecord::fileName());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    QCOMPARE(QDir(home + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestUpdateEndToEnd::putsTheOldVersionBackWhenTheStageChanges()
{
    startClient({QStringLiteral("--corrupt-stage")});
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    // The old version, started again by the helper, tells the rollback and
    // is offered the release again.
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 3, 60000);
    QCOMPARE(results().value(1), QStringLiteral("rolled back 2.0.0 stageRejected"));
    QCOMPARE(results().value(2), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    QVERIFY(!QFile::exists(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt")));
    const QString home = QDir(m_home->path()).canonicalPath();
    QVERIFY(!QFile::exists(
        home +
        QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/pending-install-stable.json")));
}

// The copy cannot replace itself: every start tells so and offers the fresh
// download, and none downloads the artifact.
void TestUpdateEndToEnd::aCopyWithoutHelperDownloadsNothing()
{
    QVERIFY(QFile::remove(m_app + QStringLiteral("/quorvane-update-helper")));
    startClient();
    startClient();
    QCOMPARE(results(), (QStringList{QStringLiteral("1.0.0+10 UpdateFreshInstallRequired"),
                                     QStringLiteral("1.0.0+10 UpdateFreshInstallRequired")}));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/tmp"))
                 .entryList({QStringLiteral("desktop_updater_stage_*")}, QDir::Dirs),
             QStringList());
    QVERIFY(!QFile::exists(
        home +
        QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/pending-install-stable.json")));
}

void TestUpdateEndToEnd::aTransactionSettledByAnotherStartIsNotInstalled()
{
    startClient({QStringLiteral("--settle-record")});
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateHelperRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    const QString support = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    const auto record =
        InstallTransactionRecord::read(support + QLatin1Char('/') + InstallTransactionRecord::fileName());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::cancelled);
    QCOMPARE(results().size(), 1);
    // The next start tells once that the update was not installed, and offers it again.
    startClient();
    QCOMPARE(results().mid(1), (QStringList{QStringLiteral("rolled back 2.0.0 startedAgain"),
                                            QStringLiteral("1.0.0+10 UpdateAvailable")}));
    startClient();
    QCOMPARE(results().value(3), QStringLiteral("1.0.0+10 UpdateAvailable"));
}

// A start of the application that settles the record while the helper is
// about to act on it: the helper waits for it and then leaves the settled
// transaction alone.
void TestUpdateEndToEnd::theHelperWaitsForAStartThatHoldsTheRecord()
{
    const QString home = QDir(m_home->path()).canonicalPath();
    const QString recordPath = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/") +
                               InstallTransactionRecord::fileName();
    InstallTransactionRecord prepared;
    prepared.transactionId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    prepared.stagingPath =
        home + QStringLiteral("/tmp/desktop_updater_stage_0f8fad5b-d9cb-469f-a165-70867728950e");
    prepared.stageProvenanceSha256 = QString(64, QLatin1Char('a'));
    prepared.expectedArtifactSha256 = QString(64, QLatin1Char('b'));
    prepared.expectedPackageId = QStringLiteral("com.quorvane.app");
    prepared.updateVersion = QStringLiteral("2.0.0");
    prepared.updateBuildNumber = 20;
    prepared.applicationDirectory = m_app;
    prepared.executableName = QStringLiteral("not-started");
    prepared.write(recordPath);

    auto settling = std::make_unique<InstallTransactionLock>(recordPath);
    QProcess helper;
    helper.start(m_app + QStringLiteral("/quorvane-update-helper"), {QStringLiteral("--record"), recordPath});
    QVERIFY(helper.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(waitsForLock(helper.processId()) || helper.state() == QProcess::NotRunning,
                             60000);
    std::optional<InstallTransactionRecord> current = InstallTransactionRecord::read(recordPath);
    QVERIFY(current);
    QCOMPARE(current->state, NativeInstallTransactionStatus::State::prepared);
    QCOMPARE(current->helperProcessId, qint64(0));
    current->state = NativeInstallTransactionStatus::State::cancelled;
    current->resultCode = NativeInstallTransactionStatus::ResultCode::succeeded;
    current->write(recordPath);
    settling.reset();

    QVERIFY(helper.waitForFinished(60000));
    const auto after = InstallTransactionRecord::read(recordPath);
    QVERIFY(after);
    QCOMPARE(after->state, NativeInstallTransactionStatus::State::cancelled);
    QCOMPARE(after->helperProcessId, qint64(0));
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
}

void TestUpdateEndToEnd::aHelperKilledAtAnyStepLeavesAnApplication_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("relaunched");
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<QString>("cause");
    QTest::newRow("1 transaction taken") << "1" << false << false << false << "interrupted";
    QTest::newRow("2 tree copied") << "2" << false << false << false << "interrupted";
    QTest::newRow("3 copy flushed") << "3" << false << false << false << "interrupted";
    QTest::newRow("4 inventory recorded") << "4" << false << false << false << "interrupted";
    QTest::newRow("5 folders exchanged") << "5" << true << false << false << QString();
    QTest::newRow("6 old tree set aside") << "6" << true << false << false << QString();
    QTest::newRow("7 commit recorded") << "7" << true << false << false << QString();
    QTest::newRow("7 commit recorded, then a file changed")
        << "7" << false << false << true << "filesChanged";
    QTest::newRow("8 new version launched") << "8" << true << true << false << QString();
}

// A power loss or a kill at any step of the swap: the application folder is
// always whole, and the next start finishes or undoes the install.
void TestUpdateEndToEnd::aHelperKilledAtAnyStepLeavesAnApplication()
{
    QFETCH(QString, step);
    QFETCH(bool, finished);
    QFETCH(bool, relaunched);
    QFETCH(bool, tampered);
    QFETCH(QString, cause);
    startClient({}, step);
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    // A helper that failed before its stop point starts the old version
    // again: nothing may still run beside the next start. A relaunched
    // version passes through several programs (a helper it hands over to,
    // the version that helper starts), and for the instant of each exec
    // none of them shows: its report comes first.
    if (relaunched)
        QTRY_COMPARE_WITH_TIMEOUT(results().size(), 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    if (!relaunched)
        QCOMPARE(results().join(QLatin1Char('\n')), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QVERIFY(QFileInfo(m_app + QStringLiteral("/quorvane")).isExecutable());
    QVERIFY(QFileInfo(m_app + QStringLiteral("/quorvane-update-helper")).isExecutable());
    const QByteArray version = folderFile(QStringLiteral("data/assets/version.json"));
    QVERIFY2(version.contains("1.0.0") || version.contains("2.0.0"), version.constData());
    // The folders are exchanged at the fifth step.
    QCOMPARE(version.contains("2.0.0"), step.toInt() >= 5);
    QCOMPARE(QFile::exists(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt")),
             version.contains("2.0.0"));

    if (tampered) {
        QFile file(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt"));
        QVERIFY(file.open(QIODevice::Append));
        file.write("changed");
    }
    if (!relaunched)
        startClient();
    const QStringList expected = finished ? QStringList{QStringLiteral("2.0.0+20 UpdateIdle")}
                                          : QStringList{QStringLiteral("rolled back 2.0.0 ") + cause,
                                                        QStringLiteral("1.0.0+10 UpdateAvailable")};
    QTRY_COMPARE_WITH_TIMEOUT(results().mid(1).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')),
                              60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             finished ? QByteArray(R"({"version":"2.0.0","build_number":20})")
                      : QByteArray(R"({"version":"1.0.0","build_number":10})"));
    QCOMPARE(QFile::exists(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt")), finished);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("quorvane")});
    const QString support = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    QVERIFY(!QFile::exists(support + QStringLiteral("/pending-install-stable.json")));
    const auto record =
        InstallTransactionRecord::read(support + QLatin1Char('/') + InstallTransactionRecord::fileName());
    QVERIFY(record);
    QCOMPARE(record->state, finished ? NativeInstallTransactionStatus::State::completed
                                     : NativeInstallTransactionStatus::State::rolledBack);
}

void TestUpdateEndToEnd::aVersionThatDoesNotStartIsRolledBackOnce_data()
{
    QTest::addColumn<QString>("killHelperAt");
    QTest::newRow("helper puts the old version back") << QString();
    QTest::newRow("helper killed once the old version is back") << "9";
}

// The new version ends before it confirms: the old one is back, tells the
// rollback, and is not offered the same release again.
void TestUpdateEndToEnd::aVersionThatDoesNotStartIsRolledBackOnce()
{
    QFETCH(QString, killHelperAt);
    m_feed->setArchive(bundleArchive(false));
    m_feed->publish({});
    startClient({}, killHelperAt);
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateHelperRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    if (!killHelperAt.isEmpty())
        startClient();
    const QStringList told{QStringLiteral("1.0.0+10 UpdateAvailable"),
                           QStringLiteral("rolled back 2.0.0 didNotStart"),
                           QStringLiteral("1.0.0+10 UpdateIdle")};
    QTRY_COMPARE_WITH_TIMEOUT(results(), told, 60000);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("quorvane")});
    QVERIFY(!QFile::exists(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt")));
    const QString support = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    QVERIFY(!QFile::exists(support + QStringLiteral("/pending-install-stable.json")));
    QCOMPARE(QDir(home + QStringLiteral("/tmp"))
                 .entryList({QStringLiteral("desktop_updater_stage_*")}, QDir::Dirs),
             QStringList());
}

void TestUpdateEndToEnd::theDesktopEntryPutsBackAnInterruptedVersionThatCannotStart_data()
{
    QTest::addColumn<QString>("step");
    // A release built without its helper leaves the previous tree's helper.
    QTest::addColumn<bool>("withHelper");
    QTest::newRow("5 folders exchanged") << "5" << true;
    QTest::newRow("5 folders exchanged, release without its helper") << "5" << false;
    QTest::newRow("6 old tree set aside") << "6" << true;
    QTest::newRow("7 commit recorded") << "7" << true;
    QTest::newRow("7 commit recorded, release without its helper") << "7" << false;
}

// The helper dies right after the exchange (a logout, a power loss) and the
// new executable ends at once, before any of its code runs: the next start
// through the desktop entry's command still puts the previous version back,
// which tells so and does not offer the release again.
void TestUpdateEndToEnd::theDesktopEntryPutsBackAnInterruptedVersionThatCannotStart()
{
    QFETCH(QString, step);
    QFETCH(bool, withHelper);
    m_feed->setArchive(bundleArchive(false, withHelper));
    m_feed->publish({});
    startClient({}, step);
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QVERIFY(folderFile(QStringLiteral("data/assets/version.json")).contains("2.0.0"));
    startFromTheDesktopEntry();
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(
        results(),
        (QStringList{QStringLiteral("1.0.0+10 UpdateAvailable"),
                     QStringLiteral("rolled back 2.0.0 didNotStart"), QStringLiteral("1.0.0+10 UpdateIdle")}),
        60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("quorvane")});
}

// The helper died after the exchange and the new version is first started
// long after: its limit has passed, so its first code hands the install over
// and the previous version is put back without trying the new one.
void TestUpdateEndToEnd::aStartPastTheLimitPutsBackAnInterruptedInstall()
{
    startClient({}, QStringLiteral("7"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record && record->confirmBy > 0);
    record->confirmBy = 1;
    record->write(recordPath());
    startClient();
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(results(),
                              (QStringList{QStringLiteral("1.0.0+10 UpdateAvailable"),
                                           QStringLiteral("rolled back 2.0.0 interrupted"),
                                           QStringLiteral("1.0.0+10 UpdateAvailable")}),
                              60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
}

// The new version upgrades the cache at its first start, where a message is
// typed that waits to be sent, and ends before its start is confirmed: the
// previous version gets back the cache in the layout it reads, holding the
// message it left waiting and the one typed in the new version, and sends
// each of them once.
void TestUpdateEndToEnd::aRollbackGivesThePreviousVersionItsCacheWithTheMessagesToSend()
{
    QVERIFY(QDir().mkpath(QFileInfo(cachePath()).path()));
    sqlOn(cachePath(),
          versionOneCreationStatements().join(QString()) +
              QStringLiteral(
                  "INSERT INTO user VALUES ('u1', 'Ann', 'ann', '', '', 1700000000, 0);"
                  "INSERT INTO chat_message (id, status, content, conversation, creator, date, type, "
                  "pending) VALUES ('confirmed', 0, 'Sent', 'c1', 'u1', 1699999990, 0, 0), "
                  "('typed-in-1.0.0', 0, 'Typed in 1.0.0', 'c1', 'u1', 1700000000, 0, 1);"
                  "PRAGMA user_version = 1;"));
    m_feed->setArchive(bundleArchive(true, true, {}, 0, true));
    m_feed->publish({});
    startClient();
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(
        results(),
        (QStringList{QStringLiteral("1.0.0+10 UpdateAvailable"),
                     QStringLiteral("rolled back 2.0.0 didNotStart"), QStringLiteral("1.0.0+10 UpdateIdle")}),
        60000);
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("SELECT id FROM chat_message ORDER BY id")),
             (QStringList{QStringLiteral("confirmed"), QStringLiteral("typed-in-1.0.0"),
                          QStringLiteral("typed-in-2.0.0")}));
    QCOMPARE(QDir(QFileInfo(cachePath()).path()).entryList({QStringLiteral("quorvane*")}, QDir::Files),
             QStringList{QStringLiteral("quorvane.sqlite")});

    for (int run = 0; run < 2; ++run) {
        QProcess sender;
        sender.setProcessEnvironment(clientEnvironment());
        sender.start(QStringLiteral(UPDATE_E2E_CLIENT),
                     {QStringLiteral("--send-pending"),
                      QDir(m_home->path()).canonicalPath() + QStringLiteral("/results.txt")});
        QVERIFY(sender.waitForFinished(60000));
        QCOMPARE(sender.exitCode(), 0);
    }
    QCOMPARE(results().mid(3),
             (QStringList{QStringLiteral("sent typed-in-1.0.0"), QStringLiteral("sent typed-in-2.0.0")}));
}

void TestUpdateEndToEnd::anInstallationOfAnEarlierReleaseUpdatesToThisOne_data()
{
    QTest::addColumn<QString>("start");
    // The releases before the helper started the new version as its child.
    QTest::newRow("started detached") << QStringLiteral("detached");
    // The releases after them, before the relaunch token.
    QTest::newRow("started as the helper's child") << QStringLiteral("child");
}

// An installation of an earlier release, whose helper hands no token, updates
// to this one: the new version, started as that helper starts it, knows
// itself as the relaunch and confirms. It types a message in its first start;
// the earlier version's cache stays in its layout until the start is
// confirmed, and the next start takes the new version's copy, so each
// waiting message goes out once.
void TestUpdateEndToEnd::anInstallationOfAnEarlierReleaseUpdatesToThisOne()
{
    QFETCH(QString, start);
    installEarlierRelease();
    writeLayoutOneCache();
    m_helperEnvironment.insert(QStringLiteral("EARLIER_HELPER_START"), start);
    m_feed->setArchive(bundleArchive(true, true, "cache"));
    m_feed->publish({});
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 2, 60000);
    QCOMPARE(results().value(1), QStringLiteral("2.0.0+20 UpdateIdle"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"2.0.0","build_number":20})"));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});

    QCOMPARE(sendPendingTwice(),
             (QStringList{QStringLiteral("sent typed-in-1.0.0"), QStringLiteral("sent typed-in-2.0.0")}));
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("2")});
    QCOMPARE(QDir(QFileInfo(cachePath()).path()).entryList({QStringLiteral("quorvane*")}, QDir::Files),
             QStringList{QStringLiteral("quorvane.sqlite")});
}

// The new version fails its first start after typing a message, and the
// earlier release's helper, which knows nothing of the cache, puts its
// version back: that version finds its own file in the layout it reads, as
// it left it. The message typed in the new version is not lost: the next
// start of a release that knows the copy takes it over, and each waiting
// message goes out once.
void TestUpdateEndToEnd::anEarlierReleasesHelperPutsItsVersionBackOnTheCacheItReads()
{
    installEarlierRelease();
    writeLayoutOneCache();
    m_feed->setArchive(bundleArchive(true, true, {}, 0, true));
    m_feed->publish({});
    startClient();
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 3, 60000);
    QVERIFY2(results().value(1).startsWith(QStringLiteral("rolled back 2.0.0")),
             qPrintable(results().value(1)));
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("1")});
    QCOMPARE(sqlOn(cachePath(), QStringLiteral("SELECT id FROM chat_message ORDER BY id")),
             (QStringList{QStringLiteral("confirmed"), QStringLiteral("typed-in-1.0.0")}));
    QVERIFY(!sqlOn(cachePath(), QStringLiteral("SELECT name FROM pragma_table_info('chat_message')"))
                 .contains(QStringLiteral("full_date")));

    QCOMPARE(sendPendingTwice(),
             (QStringList{QStringLiteral("sent typed-in-1.0.0"), QStringLiteral("sent typed-in-2.0.0")}));
    QCOMPARE(QDir(QFileInfo(cachePath()).path())
                 .entryList({QStringLiteral("quorvane.sqlite.v2.set-aside-*")}, QDir::Files)
                 .size(),
             1);
}

void TestUpdateEndToEnd::anEarlierReleasesHelperKilledAfterTheExchangeLeavesTheNewVersionItsStart_data()
{
    QTest::addColumn<QString>("killedAt");
    // The next start through the desktop entry finds the install unwatched.
    QTest::newRow("killed before it started the new version") << QStringLiteral("exchanged");
    // The new version's own first code finds it so.
    QTest::newRow("killed once it started the new version") << QStringLiteral("started");
}

// The helper of an earlier release records the exchange without a deadline
// and is killed: this release's helper, which takes the install over, gives
// the new version its whole time from then on instead of putting it back
// unseen. The new version starts, confirms and stays.
void TestUpdateEndToEnd::anEarlierReleasesHelperKilledAfterTheExchangeLeavesTheNewVersionItsStart()
{
    QFETCH(QString, killedAt);
    installEarlierRelease();
    m_helperEnvironment.insert(QStringLiteral("EARLIER_HELPER_KILL_AT"), killedAt);
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    if (killedAt == QLatin1String("exchanged")) {
        QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
        const std::optional<InstallTransactionRecord> left = InstallTransactionRecord::read(recordPath());
        QVERIFY(left);
        QCOMPARE(left->state, NativeInstallTransactionStatus::State::commitAccepted);
        QCOMPARE(left->confirmBy, qint64(0));
        QVERIFY(folderFile(QStringLiteral("data/assets/version.json")).contains("2.0.0"));
        startFromTheDesktopEntry();
    }
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 2, 60000);
    QCOMPARE(results().value(1), QStringLiteral("2.0.0+20 UpdateIdle"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QCOMPARE(results().size(), 2);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"2.0.0","build_number":20})"));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    QVERIFY(record->confirmBy > 0);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("quorvane")});
}

// The person closes the new version's window as soon as it shows, well
// within the time its start takes to settle: a start that happened. The new
// version stays, and its next start finds nothing to tell.
void TestUpdateEndToEnd::aWindowClosedAtOnceKeepsTheNewVersion()
{
    m_feed->setArchive(bundleArchive(true, true, "close"));
    m_feed->publish({});
    startClient();
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 120000);
    QCOMPARE(results(), QStringList{QStringLiteral("1.0.0+10 UpdateAvailable")});
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"2.0.0","build_number":20})"));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    // The download went with its stage before any other start.
    QCOMPARE(QDir(home + QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    startClient();
    QCOMPARE(results().mid(1), QStringList{QStringLiteral("2.0.0+20 UpdateIdle")});
}

void TestUpdateEndToEnd::aReleaseWithoutAWindowIsPutBackWithNothingLeftRunning_data()
{
    QTest::addColumn<QByteArray>("way");
    QTest::addColumn<QString>("limitMs");
    QTest::addColumn<QString>("detail");
    // Known only once its time is up, told to the person meanwhile.
    QTest::newRow("hangs before its first frame") << QByteArray("hang") << "45000"
                                                  << "The new version did not show its window in time.";
    // Known at once: with a limit of ten minutes, the rollback comes long before it.
    QTest::newRow("ends cleanly without a window") << QByteArray("quiet") << "600000"
                                                   << "The new version ended before it showed its window.";
}

// A release that never shows its window, or ends cleanly without one: the
// previous version is back, nothing of the failed tree is left running,
// and the person was told while the helper waited, also at a second launch.
void TestUpdateEndToEnd::aReleaseWithoutAWindowIsPutBackWithNothingLeftRunning()
{
    QFETCH(QByteArray, way);
    QFETCH(QString, limitMs);
    QFETCH(QString, detail);
    NotificationServer desktop;
    QVERIFY(desktop.start());
    m_helperEnvironment.insert(QStringLiteral("QUORVANE_TEST_HELPER_CONFIRM_MS"), limitMs);
    m_helperEnvironment.insert(QStringLiteral("QUORVANE_TEST_HELPER_NOTICE_MS"), QStringLiteral("500"));
    m_feed->setArchive(bundleArchive(true, true, way));
    m_feed->publish({});
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    const auto bodies = [&desktop] {
        QStringList texts;
        for (const NotificationServer::Call &call : desktop.callsOf(QStringLiteral("Notify")))
            texts << call.arguments.value(4).toString();
        return texts.join(QLatin1Char('\n'));
    };
    if (way == "hang") {
        QTRY_VERIFY_WITH_TIMEOUT(
            bodies().contains(QStringLiteral("Version 2.0.0 is taking longer than usual")), 60000);
        // A click on the launcher meanwhile is told what happens.
        QProcess again;
        again.setProcessEnvironment(clientEnvironment());
        again.start(m_app + QStringLiteral("/quorvane-launcher"), {});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 0);
        QVERIFY2(bodies().contains(QStringLiteral("being updated to version 2.0.0")), qPrintable(bodies()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        results(),
        (QStringList{QStringLiteral("1.0.0+10 UpdateAvailable"),
                     QStringLiteral("rolled back 2.0.0 didNotStart"), QStringLiteral("1.0.0+10 UpdateIdle")}),
        120000);
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
    QCOMPARE(record->detail, detail);
    const QString home = QDir(m_home->path()).canonicalPath();
    QFile lingering(home + QStringLiteral("/lingering.txt"));
    if (way == "hang") {
        QVERIFY(lingering.open(QIODevice::ReadOnly));
        const QList<QByteArray> ids = lingering.readAll().split('\n');
        QCOMPARE(ids.size(), 4);
        for (const QByteArray &id : ids.mid(0, 3))
            QVERIFY2(!processRunning(id.toLongLong()), id.constData());
    }
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    // No notice outlives the rollback it announced: the helper's, and the
    // second launch's that the application opens by itself.
    if (way == "hang")
        QTRY_COMPARE_WITH_TIMEOUT(desktop.callsOf(QStringLiteral("CloseNotification")).size(),
                                  desktop.callsOf(QStringLiteral("Notify")).size(), 10000);
}

// The home is one small disk that holds the temporary folder and the
// application: the archive (small: its content deflates well), its unpacked
// stage and the helper's copy of it do not fit together. Nothing is
// downloaded, and the failure names the folder and the room needed.
void TestUpdateEndToEnd::aDownloadThatCannotFitIsRefusedBeforeItStarts()
{
    if (!mountSmallDisk())
        QSKIP("a tmpfs cannot be mounted here");
    const QByteArray archive = bundleArchive(true, true, {}, 48 * 1024 * 1024);
    m_feed->setArchive(archive);
    m_feed->setUnpackedLength(QFileInfo(QStringLiteral(UPDATE_E2E_CLIENT)).size() +
                              QFileInfo(QStringLiteral(UPDATE_HELPER)).size() +
                              QFileInfo(QStringLiteral(UPDATE_LAUNCHER)).size() + 48 * 1024 * 1024);
    m_feed->publish({});
    // Room for three archives, and more than the stage alone takes.
    leaveFree(3 * archive.size() + 56 * 1024 * 1024);
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    const QString failure = results().value(1);
    QVERIFY2(failure.startsWith(QStringLiteral("hand-off failed: Not enough free space for the update")),
             qPrintable(failure));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/tmp"))
                 .entryList({QStringLiteral("desktop_updater_stage_*")}, QDir::Dirs),
             QStringList());
}

// The disk fills up while the helper copies the new version: the previous
// version stays and is told a full disk, with that cause in the record,
// and once there is room again the release is offered again, not told as
// an interrupted installation.
void TestUpdateEndToEnd::aCopyThatFillsTheDiskIsToldAsAFullDisk()
{
    if (!mountSmallDisk())
        QSKIP("a tmpfs cannot be mounted here");
    m_helperEnvironment.insert(QStringLiteral("QUORVANE_TEST_HELPER_PAUSE_AT"), QStringLiteral("1"));
    startClient();
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    std::optional<InstallTransactionRecord> record;
    QTRY_VERIFY_WITH_TIMEOUT((record = InstallTransactionRecord::read(recordPath())) &&
                                 record->helperProcessId > 0 && processStopped(record->helperProcessId),
                             60000);
    leaveFree(0);
    ::kill(pid_t(record->helperProcessId), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(
        results(),
        (QStringList{QStringLiteral("1.0.0+10 UpdateAvailable"), QStringLiteral("rolled back 2.0.0 diskFull"),
                     QStringLiteral("1.0.0+10 UpdateIdle")}),
        120000);
    QTRY_VERIFY_WITH_TIMEOUT(!updateRoadRunning(m_app), 60000);
    record = InstallTransactionRecord::read(recordPath());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::rolledBack);
    QVERIFY(record->failureCause == InstallFailureCause::diskFull);
    QVERIFY(QFile::remove(QDir(m_home->path()).canonicalPath() + QStringLiteral("/FILLER")));
    m_helperEnvironment.clear();
    startClient();
    QTRY_VERIFY_WITH_TIMEOUT(results().size() >= 4, 60000);
    QCOMPARE(results().value(3), QStringLiteral("1.0.0+10 UpdateAvailable"));
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
