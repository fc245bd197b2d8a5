#include "signed_feed.h"
#include "update_helper_process.h"
#include "updater/native/install_transaction_record.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

private:
    QByteArray folderFile(const QString &relative) const;
    QByteArray bundleArchive();
    void installVersionA();
    void startClient(const QStringList &extra = {});
    QStringList results() const;

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<SignedFeed> m_feed;
    QString m_app;
};

void TestUpdateEndToEnd::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_feed = std::make_unique<SignedFeed>();
    const QString home = QDir(m_home->path()).canonicalPath();
    m_app = home + QStringLiteral("/.local/opt/quorvane");
    QDir().mkpath(home + QStringLiteral("/tmp"));
    installVersionA();
    m_feed->setArchive(bundleArchive());
    m_feed->publish({});
}

QByteArray TestUpdateEndToEnd::folderFile(const QString &relative) const {
    QFile file(m_app + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestUpdateEndToEnd::installVersionA() {
    QDir().mkpath(m_app + QStringLiteral("/data/assets"));
    QFile::copy(QStringLiteral(UPDATE_E2E_CLIENT), m_app + QStringLiteral("/quorvane"));
    QFile::copy(QStringLiteral(UPDATE_HELPER), m_app + QStringLiteral("/quorvane-update-helper"));
    QFile version(m_app + QStringLiteral("/data/assets/version.json"));
    QVERIFY(version.open(QIODevice::WriteOnly));
    version.write(R"({"version":"1.0.0","build_number":10})");
}

QByteArray TestUpdateEndToEnd::bundleArchive() {
    ZipBuilder zip;
    const auto binary = [&zip](const QByteArray &name, const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        ZipBuilder::Entry &entry = zip.add(name, file.readAll());
        entry.method = 0;
        entry.unixMode = 0100755;
    };
    binary("quorvane", QStringLiteral(UPDATE_E2E_CLIENT));
    binary("quorvane-update-helper", QStringLiteral(UPDATE_HELPER));
    zip.add("data/");
    zip.add("data/assets/");
    zip.add("data/assets/version.json", R"({"version":"2.0.0","build_number":20})");
    zip.add("data/assets/only-in-2.0.0.txt", "new");
    return zip.build();
}

void TestUpdateEndToEnd::startClient(const QStringList &extra) {
    const QString home = QDir(m_home->path()).canonicalPath();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(m_app + QStringLiteral("/quorvane"),
                 QStringList{QStringLiteral("--feed"), m_feed->indexUrl().toString(), QStringLiteral("--key-id"),
                             m_feed->key().keyId(), QStringLiteral("--public-key"), m_feed->key().publicKeyBase64(),
                             QStringLiteral("--result"), home + QStringLiteral("/results.txt")} +
                     extra);
    QVERIFY(client.waitForStarted());
    // The feed server answers on this event loop while the client runs.
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 60000);
}

QStringList TestUpdateEndToEnd::results() const {
    QFile file(QDir(m_home->path()).canonicalPath() + QStringLiteral("/results.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestUpdateEndToEnd::installsAndRelaunchesTheNewVersion() {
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
    const auto record = InstallTransactionRecord::read(support + QLatin1Char('/') + InstallTransactionRecord::fileName());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::completed);
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    QCOMPARE(QDir(home + QStringLiteral("/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void TestUpdateEndToEnd::putsTheOldVersionBackWhenTheStageChanges() {
    startClient({QStringLiteral("--corrupt-stage")});
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    // The old version, started again by the helper, tells the rollback and
    // is offered the release again.
    QTRY_COMPARE_WITH_TIMEOUT(results().size(), 3, 60000);
    QCOMPARE(results().value(1), QStringLiteral("rolled back 2.0.0"));
    QCOMPARE(results().value(2), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    QVERIFY(!QFile::exists(m_app + QStringLiteral("/data/assets/only-in-2.0.0.txt")));
    const QString home = QDir(m_home->path()).canonicalPath();
    QVERIFY(!QFile::exists(home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/pending-install-stable.json")));
}

// The copy cannot replace itself: every start tells so and offers the fresh
// download, and none downloads the artifact.
void TestUpdateEndToEnd::aCopyWithoutHelperDownloadsNothing() {
    QVERIFY(QFile::remove(m_app + QStringLiteral("/quorvane-update-helper")));
    startClient();
    startClient();
    QCOMPARE(results(), (QStringList{QStringLiteral("1.0.0+10 UpdateFreshInstallRequired"),
                                     QStringLiteral("1.0.0+10 UpdateFreshInstallRequired")}));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/tmp")).entryList({QStringLiteral("desktop_updater_stage_*")}, QDir::Dirs),
             QStringList());
    QVERIFY(!QFile::exists(home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater/pending-install-stable.json")));
}

void TestUpdateEndToEnd::aTransactionSettledByAnotherStartIsNotInstalled() {
    startClient({QStringLiteral("--settle-record")});
    QCOMPARE(results().value(0), QStringLiteral("1.0.0+10 UpdateAvailable"));
    QTRY_VERIFY_WITH_TIMEOUT(!updateHelperRunning(m_app), 60000);
    QCOMPARE(folderFile(QStringLiteral("data/assets/version.json")),
             QByteArray(R"({"version":"1.0.0","build_number":10})"));
    const QString home = QDir(m_home->path()).canonicalPath();
    QCOMPARE(QDir(home + QStringLiteral("/.local/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    const QString support = home + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    const auto record = InstallTransactionRecord::read(support + QLatin1Char('/') + InstallTransactionRecord::fileName());
    QVERIFY(record);
    QCOMPARE(record->state, NativeInstallTransactionStatus::State::cancelled);
    QCOMPARE(results().size(), 1);
    startClient();
    QCOMPARE(results().value(1),
             QStringLiteral("1.0.0+10 UpdateFailed Native helper did not confirm a completed install."));
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
