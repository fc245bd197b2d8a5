#include "release_fixtures.h"
#include "test_feed_server.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/io/composite_update_transport.h"
#include "updater/io/staging_directories.h"
#include "updater/io/update_client.h"
#include "updater/io/update_download_size_limit_error.h"
#include "updater/io/verified_stage_registry.h"
#include "zip_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ReleaseFixtures;

namespace {

UpdateJsonValue signatureJson(const QString &keyId, const QString &value)
{
    UpdateJsonValue signature = UpdateJsonValue::object();
    signature.insert("algorithm", "ed25519");
    signature.insert("publicKeyId", keyId);
    signature.insert("value", value);
    return signature;
}

QByteArray signedDescriptorBytes(const TestSigningKey &key, UpdateJsonValue json)
{
    json = with(json, "signature", signatureJson(key.keyId(), QString()));
    const QByteArray bytes = ReleaseDescriptor::fromJson(json).canonicalSignatureBytes();
    return CanonicalJson::encode(with(json, "signature", signatureJson(key.keyId(), key.sign(bytes))))
        .toUtf8();
}

QByteArray signedIndexBytes(const TestSigningKey &key, UpdateJsonValue json)
{
    json = with(json, "signature", signatureJson(key.keyId(), QString()));
    const QByteArray bytes = ReleaseIndex::fromJson(json).canonicalSignatureBytes();
    return CanonicalJson::encode(with(json, "signature", signatureJson(key.keyId(), key.sign(bytes))))
        .toUtf8();
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QStringList childrenOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestUpdateClient : public QObject {
    Q_OBJECT

private slots:
    void init();
    void stagesASignedRelease();
    void answersNoneWithoutAnEligibleRelease();
    void refusesBadFeeds_data();
    void refusesBadFeeds();
    void answersNoneForOtherPlatformsOrNewerUpdaters_data();
    void answersNoneForOtherPlatformsOrNewerUpdaters();
    void refusesAnOversizedIndex();
    void refusesABlankPackageId();
    void claimsACheckResultOnce();
    void refusesBadArtifacts_data();
    void refusesBadArtifacts();
    void detectsAStageChangedAfterSealing();

private:
    // Publishes the feed: index, descriptor and artifact; `change` edits the descriptor.
    void publish(const QByteArray &archive,
                 const std::function<UpdateJsonValue(UpdateJsonValue)> &change = {},
                 bool signDescriptor = true, bool signIndex = true, qint64 itemBuild = 20);
    std::unique_ptr<UpdateClient> makeClient();
    std::shared_ptr<UpdateCheckResult> check(UpdateClient &client);
    UpdateStageResult stage(UpdateClient &client, std::shared_ptr<UpdateCheckResult> result);

    TestSigningKey m_key;
    std::unique_ptr<TestFeedServer> m_server;
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_tempPath;
    QByteArray m_archive;
};

void TestUpdateClient::init()
{
    m_server = std::make_unique<TestFeedServer>();
    m_temp = std::make_unique<QTemporaryDir>();
    m_tempPath = QDir(m_temp->path()).canonicalPath();
    ZipBuilder zip;
    zip.add("app/");
    zip.add("app/quorvane", QByteArray(50000, 'q')).unixMode = 0100755;
    zip.add("app/data/version.json", R"({"version":"2.0.0","build_number":20})");
    m_archive = zip.build();
}

void TestUpdateClient::publish(const QByteArray &archive,
                               const std::function<UpdateJsonValue(UpdateJsonValue)> &change,
                               bool signDescriptor, bool signIndex, qint64 itemBuild)
{
    m_server->serve(QStringLiteral("/artifact.zip"), archive);
    UpdateJsonValue descriptor = descriptorJson();
    descriptor = with(descriptor, "artifact.url", m_server->url(QStringLiteral("/artifact.zip")).toString());
    descriptor = with(descriptor, "artifact.sha256", QString::fromLatin1(sha256Hex(m_archive)));
    descriptor = with(descriptor, "artifact.length", qint64(m_archive.size()));
    if (change)
        descriptor = change(descriptor);
    m_server->serve(QStringLiteral("/release.json"), signDescriptor
                                                         ? signedDescriptorBytes(m_key, descriptor)
                                                         : CanonicalJson::encode(descriptor).toUtf8());
    UpdateJsonValue item = UpdateJsonValue::object();
    item.insert("version", "2.0.0");
    item.insert("buildNumber", itemBuild);
    item.insert("platform", "linux");
    item.insert("release", m_server->url(QStringLiteral("/release.json")).toString());
    UpdateJsonValue index = UpdateJsonValue::object();
    index.insert("schemaVersion", 3);
    index.insert("appName", "Quorvane");
    index.insert("items", UpdateJsonValue::array({item}));
    m_server->serve(QStringLiteral("/app-release"),
                    signIndex ? signedIndexBytes(m_key, index) : CanonicalJson::encode(index).toUtf8());
}

std::unique_ptr<UpdateClient> TestUpdateClient::makeClient()
{
    auto instant = [](std::chrono::milliseconds) -> QCoro::Task<> {
        return []() -> QCoro::Task<> { co_return; }();
    };
    auto http =
        std::make_unique<HttpUpdateTransport>(UpdateRetryPolicy(), HttpUpdateTransport::Timeouts(), instant);
    return std::make_unique<UpdateClient>(
        m_server->url(QStringLiteral("/app-release")),
        DesktopVersionInfo::fromParts(QStringLiteral("1.0.0"), QStringLiteral("10")),
        QStringLiteral(" com.quorvane.app "), m_key.entries(),
        std::make_unique<CompositeUpdateTransport>(std::move(http)), m_tempPath);
}

std::shared_ptr<UpdateCheckResult> TestUpdateClient::check(UpdateClient &client)
{
    return runTask(client.checkForUpdate());
}

UpdateStageResult TestUpdateClient::stage(UpdateClient &client, std::shared_ptr<UpdateCheckResult> result)
{
    DownloadProgress progress;
    return runTask(client.downloadVerifyAndStage(result, progress));
}

void TestUpdateClient::stagesASignedRelease()
{
    publish(m_archive);
    auto client = makeClient();
    const auto result = check(*client);
    QVERIFY(result);
    QCOMPARE(result->checkId, 1);
    QCOMPARE(result->descriptor.version, QStringLiteral("2.0.0"));
    QCOMPARE(childrenOf(m_tempPath), QStringList());

    qint64 lastReceived = 0;
    DownloadProgress progress = [&lastReceived](qint64 received, std::optional<qint64>) {
        lastReceived = received;
    };
    const UpdateStageResult staged = runTask(client->downloadVerifyAndStage(result, progress));
    QCOMPARE(lastReceived, m_archive.size());
    QCOMPARE(QFileInfo(staged.stagingPath).absolutePath(), m_tempPath);
    QCOMPARE(childrenOf(staged.stagingPath),
             (QStringList{".desktop_updater_artifact.zip", ".desktop_updater_release_manifest.json",
                          ".desktop_updater_stage_provenance.json", "app"}));
    StagingDirectories::verifyStagedUpdateProvenance(staged.stageProvenanceSha256, staged.stagingPath);
    QStringList inventory;
    for (const auto &entry : staged.provenance.entries)
        inventory << entry.path;
    QCOMPARE(inventory,
             (QStringList{".desktop_updater_artifact.zip", ".desktop_updater_release_manifest.json", "app",
                          "app/data", "app/data/version.json", "app/quorvane"}));
    QFile manifest(staged.stagingPath + QStringLiteral("/.desktop_updater_release_manifest.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(sha256Hex(manifest.readAll())), staged.provenance.descriptorSha256);
    QCOMPARE(staged.provenance.artifactSha256, QString::fromLatin1(sha256Hex(m_archive)));
    const auto retained = VerifiedStageRegistry::instance().find(staged.stagingPath);
    QVERIFY(retained);
    QCOMPARE(retained->provenanceState.markerSha256, staged.stageProvenanceSha256);
    QCOMPARE(retained->checkId, 1);
}

void TestUpdateClient::answersNoneWithoutAnEligibleRelease()
{
    publish(m_archive, {}, true, true, 5);
    auto client = makeClient();
    QVERIFY(!check(*client));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
    QCOMPARE(m_server->requestCount(QStringLiteral("/release.json")), 0);
}

void TestUpdateClient::refusesBadFeeds_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsigned index") << 0 << "app-archive.json signature verification failed.";
    QTest::newRow("unsigned descriptor") << 1 << "release.json signature is required in production mode.";
    QTest::newRow("package id in another case")
        << 2
        << "release.json packageId does not match expected package identity: expected com.quorvane.app, got "
           "com.Quorvane.app.";
    QTest::newRow("build number missing")
        << 3 << "release.json buildNumber does not match app-archive.json: expected 20, got null.";
    QTest::newRow("version differs")
        << 4 << "release.json version does not match app-archive.json: expected 2.0.0, got 2.0.0+0.";
    QTest::newRow("updater version not a version") << 5 << "Could not parse \"abc\".";
}

void TestUpdateClient::refusesBadFeeds()
{
    QFETCH(int, feed);
    QFETCH(QString, message);
    const QHash<int, std::function<UpdateJsonValue(UpdateJsonValue)>> changes{
        {2, [](UpdateJsonValue d) { return with(d, "packageId", "com.Quorvane.app"); }},
        {3, [](UpdateJsonValue d) { return with(d, "buildNumber", UpdateJsonValue()); }},
        {4, [](UpdateJsonValue d) { return with(d, "version", "2.0.0+0"); }},
        {5, [](UpdateJsonValue d) { return with(d, "minimumUpdaterVersion", "abc"); }},
    };
    publish(m_archive, changes.value(feed), feed != 1, feed != 0);
    auto client = makeClient();
    try {
        check(*client);
        QFAIL("the check passed");
    } catch (const UpdateError &error) {
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::answersNoneForOtherPlatformsOrNewerUpdaters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("offered");
    QTest::newRow("windows descriptor") << "platform"
                                        << "windows" << false;
    QTest::newRow("updater 3.1.6 required") << "minimumUpdaterVersion"
                                            << "3.1.6" << true;
    QTest::newRow("updater 3.1.6-rc.1 required") << "minimumUpdaterVersion"
                                                 << "3.1.6-rc.1" << true;
    QTest::newRow("updater 3.1.7 required") << "minimumUpdaterVersion"
                                            << "3.1.7" << false;
    QTest::newRow("updater 3.2.0-beta required") << "minimumUpdaterVersion"
                                                 << "3.2.0-beta" << false;
}

void TestUpdateClient::answersNoneForOtherPlatformsOrNewerUpdaters()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, offered);
    publish(m_archive, [&](UpdateJsonValue d) { return with(d, key, value); });
    auto client = makeClient();
    QCOMPARE(bool(check(*client)), offered);
}

void TestUpdateClient::refusesAnOversizedIndex()
{
    m_server->serve(QStringLiteral("/app-release"), QByteArray(UpdateClient::metadataByteLimit + 1, ' '));
    auto client = makeClient();
    QVERIFY_THROWS_EXCEPTION(UpdateDownloadSizeLimitError, check(*client));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::refusesABlankPackageId()
{
    try {
        UpdateClient client(QUrl(QStringLiteral("https://feed.example/app-release")), DesktopVersionInfo(),
                            QStringLiteral("  "), m_key.entries());
        QFAIL("a blank package id was accepted");
    } catch (const UpdateArgumentError &error) {
        QCOMPARE(error.name(), QStringLiteral("expectedPackageId"));
    }
    QVERIFY_THROWS_EXCEPTION(UpdateFormatError,
                             UpdateClient(QUrl(), DesktopVersionInfo(), QStringLiteral("p"), {}));
}

void TestUpdateClient::claimsACheckResultOnce()
{
    publish(m_archive);
    auto client = makeClient();
    const auto first = check(*client);
    const auto second = check(*client);
    QCOMPARE(second->checkId, 2);
    expectFailure<UpdateStateError>([&] { stage(*client, first); },
                                    QStringLiteral("Update check result is stale."));
    auto other = makeClient();
    const auto foreign = check(*other);
    expectFailure<UpdateStateError>(
        [&] { stage(*client, foreign); },
        QStringLiteral("Update check result was created by a different UpdateClient."));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
    stage(*client, second);
    expectFailure<UpdateStateError>([&] { stage(*client, second); },
                                    QStringLiteral("Update check result has already been used."));
    QCOMPARE(childrenOf(m_tempPath).size(), 1);
}

void TestUpdateClient::refusesBadArtifacts_data()
{
    QTest::addColumn<int>("lengthChange");
    QTest::addColumn<bool>("corruptDigest");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("one byte shorter than declared")
        << 1 << false << QByteArray() << "Artifact length mismatch: expected ";
    QTest::newRow("one byte longer than declared") << -1 << false << QByteArray() << "Update download from ";
    QTest::newRow("wrong digest") << 0 << true << QByteArray() << "Artifact SHA-256 mismatch: expected ";
    ZipBuilder slip;
    slip.add("../escape", "x");
    QTest::newRow("zip slip") << 0 << false << slip.build() << "Unsafe update path: ../escape";
    ZipBuilder reserved;
    reserved.add(".desktop_updater_release_manifest.json", "{}");
    QTest::newRow("reserved name")
        << 0 << false << reserved.build()
        << "ZIP entry uses a reserved updater control-plane file: .desktop_updater_release_manifest.json";
}

void TestUpdateClient::refusesBadArtifacts()
{
    QFETCH(int, lengthChange);
    QFETCH(bool, corruptDigest);
    QFETCH(QByteArray, archive);
    QFETCH(QString, messageStart);
    if (!archive.isEmpty())
        m_archive = archive;
    publish(m_archive, [&](UpdateJsonValue d) {
        d = with(d, "artifact.length", qint64(m_archive.size() + lengthChange));
        if (corruptDigest)
            d = with(d, "artifact.sha256", QString(64, QLatin1Char('0')));
        return d;
    });
    auto client = makeClient();
    const auto result = check(*client);
    try {
        stage(*client, result);
        QFAIL("the artifact was staged");
    } catch (const UpdateError &error) {
        QVERIFY2(error.message().startsWith(messageStart), qPrintable(error.message()));
    }
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::detectsAStageChangedAfterSealing()
{
    publish(m_archive);
    auto client = makeClient();
    const UpdateStageResult staged = stage(*client, check(*client));
    QFile file(staged.stagingPath + QStringLiteral("/app/quorvane"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("!");
    file.close();
    expectFailure<UpdateFormatError>(
        [&] {
            StagingDirectories::verifyStagedUpdateProvenance(staged.stageProvenanceSha256,
                                                             staged.stagingPath);
        },
        QStringLiteral("Staged update inventory changed."));
}

QTEST_GUILESS_MAIN(TestUpdateClient)
#include "tst_update_client.moc"
