/*
 * Runs the update client against a local feed server, from the signed index through the descriptor
 * and the artifact to a sealed stage on disk. init() gives each test a new server, new folders and
 * a valid archive; a test then usually publishes a feed, makes a client, checks and stages. Broken
 * feeds are mostly edited before signing, so that the rule under test refuses them and not the
 * signature. After a refusal the tests also look at the temporary folder or the server's request
 * counts, to see how far the client got.
 */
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
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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

// The descriptor is parsed with a blank signature first to get the bytes to sign, and the real
// value is put in afterwards. The signed bytes therefore must not depend on the signature's value.
QByteArray signedDescriptorBytes(const TestSigningKey &key, UpdateJsonValue json)
{
    json = with(json, "signature", signatureJson(key.keyId(), QString()));
    const QByteArray bytes = ReleaseDescriptor::fromJson(json).canonicalSignatureBytes();
    return CanonicalJson::encode(with(json, "signature", signatureJson(key.keyId(), key.sign(bytes))))
        .toUtf8();
}

// Signed the way the release tool signs: a dated index gets both signatures.
QByteArray signedIndexBytes(const TestSigningKey &key, UpdateJsonValue json)
{
    const bool dated = !json.member("generatedAt").isNull();
    json = with(json, "signature", signatureJson(key.keyId(), QString()));
    // Both blanks have to be in place before parsing, because both sets of signed bytes come from
    // that one parsed index.
    if (dated)
        json = with(json, "datedSignature", signatureJson(key.keyId(), QString()));
    const ReleaseIndex blank = ReleaseIndex::fromJson(json);
    json = with(json, "signature", signatureJson(key.keyId(), key.sign(blank.canonicalSignatureBytes())));
    if (dated)
        json =
            with(json, "datedSignature", signatureJson(key.keyId(), key.sign(blank.datedSignatureBytes())));
    return CanonicalJson::encode(json).toUtf8();
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Hidden entries are listed because the updater's own files in a stage start with a dot; without
// them a leftover could go unnoticed. QDir sorts by name, so the lists compare directly.
QStringList childrenOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestUpdateClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stagesASignedRelease();
    void answersNoneWithoutAnEligibleRelease();
    void refusesBadFeeds_data();
    void refusesBadFeeds();
    void answersNoneForOtherPlatformsOrNewerUpdaters_data();
    void answersNoneForOtherPlatformsOrNewerUpdaters();
    void refusesAnOversizedIndex();
    void refusesABlankPackageId();
    void claimsACheckResultOnce();
    void refusesALengthNoReleaseTakesBeforeOffering();
    void refusesBadArtifacts_data();
    void refusesBadArtifacts();
    void detectsAStageChangedAfterSealing();
    void refusesAnIndexOlderThanOneSeen_data();
    void refusesAnIndexOlderThanOneSeen();
    void theIndexDateIsSigned_data();
    void theIndexDateIsSigned();
    void refusesADownloadWithoutRoomForIt_data();
    void refusesADownloadWithoutRoomForIt();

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
    // Where the installed application folder lies.
    std::unique_ptr<QTemporaryDir> m_applicationParent;
    // The archive a test publishes; init() sets a valid one, and tests that need another replace
    // it before publish(), which takes the digest and length from here.
    QByteArray m_archive;
    // The index's "generatedAt"; none leaves the key out.
    std::optional<QString> m_indexGeneratedAt;
    // Mounts (a small tmpfs) are made in a mount namespace of this test's own, as root.
    bool m_privateMounts = false;
    // Mount points still to be undone, in the order they were made.
    QStringList m_mounts;
};

void TestUpdateClient::initTestCase()
{
    // The order matters: only root may unshare, and making the whole tree private comes after it,
    // so that the test's mounts do not spread to the rest of the system.
    m_privateMounts = ::getuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

void TestUpdateClient::cleanup()
{
    // Undone last first. This has to happen before the next init() replaces the temporary folders,
    // since a folder that is still a mount point cannot be removed. MNT_DETACH lets go even if a
    // file there is still open.
    while (!m_mounts.isEmpty())
        ::umount2(QFile::encodeName(m_mounts.takeLast()).constData(), MNT_DETACH);
}

void TestUpdateClient::init()
{
    m_server = std::make_unique<TestFeedServer>();
    m_temp = std::make_unique<QTemporaryDir>();
    // Canonical, because stage paths and error paths are compared with it as text; a symbolic link
    // in the temporary path would make equal folders look different.
    m_tempPath = QDir(m_temp->path()).canonicalPath();
    m_applicationParent = std::make_unique<QTemporaryDir>();
    ZipBuilder zip;
    zip.add("app/");
    // Octal 0100755 is a regular file (0100000) with the permissions rwxr-xr-x.
    zip.add("app/quorvane", QByteArray(50000, 'q')).unixMode = 0100755;
    // The archive has no entry for app/data itself, yet the stage's inventory is expected to list
    // that folder.
    zip.add("app/data/version.json", R"({"version":"2.0.0","build_number":20})");
    m_archive = zip.build();
    m_indexGeneratedAt.reset();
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
    // Runs after the defaults are set and before signing, so an edit can override any of them and
    // the descriptor still carries a valid signature.
    if (change)
        descriptor = change(descriptor);
    m_server->serve(QStringLiteral("/release.json"), signDescriptor
                                                         ? signedDescriptorBytes(m_key, descriptor)
                                                         : CanonicalJson::encode(descriptor).toUtf8());
    // itemBuild goes into the index only; the descriptor keeps its own build number. A test can so
    // make the index alone decide whether a release is eligible.
    UpdateJsonValue item = UpdateJsonValue::object();
    item.insert("version", "2.0.0");
    item.insert("buildNumber", itemBuild);
    item.insert("platform", "linux");
    item.insert("release", m_server->url(QStringLiteral("/release.json")).toString());
    UpdateJsonValue index = UpdateJsonValue::object();
    index.insert("schemaVersion", 3);
    index.insert("appName", "Quorvane");
    index.insert("items", UpdateJsonValue::array({item}));
    if (m_indexGeneratedAt)
        index.insert("generatedAt", *m_indexGeneratedAt);
    m_server->serve(QStringLiteral("/app-release"),
                    signIndex ? signedIndexBytes(m_key, index) : CanonicalJson::encode(index).toUtf8());
}

std::unique_ptr<UpdateClient> TestUpdateClient::makeClient()
{
    // Takes the place of the wait between retries and finishes at once, so a retried request does
    // not slow the tests down.
    auto instant = [](std::chrono::milliseconds) -> QCoro::Task<> {
        return []() -> QCoro::Task<> { co_return; }();
    };
    auto http =
        std::make_unique<HttpUpdateTransport>(UpdateRetryPolicy(), HttpUpdateTransport::Timeouts(), instant);
    // The installed build is 10 and publish() offers 20 by default, so the release counts as
    // newer. The package id has blanks around it on purpose: the client is expected to trim it
    // before comparing it with the descriptor's.
    return std::make_unique<UpdateClient>(
        m_server->url(QStringLiteral("/app-release")),
        DesktopVersionInfo::fromParts(QStringLiteral("1.0.0"), QStringLiteral("10")),
        QStringLiteral(" com.quorvane.app "), m_key.entries(),
        std::make_unique<CompositeUpdateTransport>(std::move(http)), m_tempPath);
}

// Null means that no update is offered; a refused feed throws instead.
std::shared_ptr<UpdateCheckResult> TestUpdateClient::check(UpdateClient &client)
{
    return await(client.checkForUpdate());
}

UpdateStageResult TestUpdateClient::stage(UpdateClient &client, std::shared_ptr<UpdateCheckResult> result)
{
    // Left empty: staging has to work without anyone listening to the progress.
    DownloadProgress progress;
    return await(client.downloadVerifyAndStage(result, progress));
}

void TestUpdateClient::stagesASignedRelease()
{
    publish(m_archive);
    auto client = makeClient();
    const auto result = check(*client);
    QVERIFY(result);
    QCOMPARE(result->checkId, 1);
    QCOMPARE(result->descriptor.version, QStringLiteral("2.0.0"));
    // A check only reads the feed; nothing is written before staging.
    QCOMPARE(childrenOf(m_tempPath), QStringList());

    qint64 lastReceived = 0;
    DownloadProgress progress = [&lastReceived](qint64 received, std::optional<qint64>) {
        lastReceived = received;
    };
    const UpdateStageResult staged = await(client->downloadVerifyAndStage(result, progress));
    // The last report has to cover the whole archive, so that a progress display ends at its full
    // length.
    QCOMPARE(lastReceived, m_archive.size());
    QCOMPARE(QFileInfo(staged.stagingPath).absolutePath(), m_tempPath);
    QCOMPARE(childrenOf(staged.stagingPath),
             (QStringList{".desktop_updater_artifact.zip", ".desktop_updater_release_manifest.json",
                          ".desktop_updater_stage_provenance.json", "app"}));
    // Throws when the stage differs from its provenance, so returning is the success.
    StagingDirectories::verifyStagedUpdateProvenance(staged.stageProvenanceSha256, staged.stagingPath);
    QStringList inventory;
    for (const auto &entry : staged.provenance.entries)
        inventory << entry.path;
    // The inventory holds folders as well as files, but not the provenance file, which cannot
    // contain its own digest. That digest is handed over separately as stageProvenanceSha256.
    QCOMPARE(inventory,
             (QStringList{".desktop_updater_artifact.zip", ".desktop_updater_release_manifest.json", "app",
                          "app/data", "app/data/version.json", "app/quorvane"}));
    QFile manifest(staged.stagingPath + QStringLiteral("/.desktop_updater_release_manifest.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    // The manifest in the stage is tied to the provenance by the digest of its exact bytes, so
    // writing it out in another form would break this.
    QCOMPARE(QString::fromLatin1(sha256Hex(manifest.readAll())), staged.provenance.descriptorSha256);
    QCOMPARE(staged.provenance.artifactSha256, QString::fromLatin1(sha256Hex(m_archive)));
    // The registry is one instance for the process and is asked by staging path; it has to hold
    // the same marker digest and check id as the result.
    const auto retained = VerifiedStageRegistry::instance().find(staged.stagingPath);
    QVERIFY(retained);
    QCOMPARE(retained->provenanceState.markerSha256, staged.stageProvenanceSha256);
    QCOMPARE(retained->checkId, 1);
}

void TestUpdateClient::answersNoneWithoutAnEligibleRelease()
{
    // Build 5 in the index is below the installed build 10.
    publish(m_archive, {}, true, true, 5);
    auto client = makeClient();
    QVERIFY(!check(*client));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
    // The index alone rules the release out, so the descriptor is not even fetched.
    QCOMPARE(m_server->requestCount(QStringLiteral("/release.json")), 0);
}

void TestUpdateClient::refusesBadFeeds_data()
{
    // Picks what is broken: 0 and 1 leave out a signature, 2 to 5 edit a descriptor that is then
    // signed properly.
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
    // Semantic versioning gives 2.0.0 and 2.0.0+0 the same precedence, but the descriptor has to
    // repeat the index's version exactly.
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
    // For feeds 0 and 1 the lookup gives an empty function, which publish() skips. Feed 1 turns
    // off the descriptor's signature and feed 0 the index's.
    publish(m_archive, changes.value(feed), feed != 1, feed != 0);
    auto client = makeClient();
    try {
        check(*client);
        QFAIL("the check passed");
    } catch (const UpdateError &error) {
        // The whole message is compared, so a feed refused for some other reason fails the test.
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::answersNoneForOtherPlatformsOrNewerUpdaters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("offered");
    // A release for another platform or a newer updater is no error: the check answers null,
    // unlike the broken feeds above.
    QTest::newRow("windows descriptor") << "platform"
                                        << "windows" << false;
    QTest::newRow("updater 3.1.6 required") << "minimumUpdaterVersion"
                                            << "3.1.6" << true;
    // A pre-release sorts before its release, so an updater that satisfies 3.1.6 satisfies
    // 3.1.6-rc.1 as well.
    QTest::newRow("updater 3.1.6-rc.1 required") << "minimumUpdaterVersion"
                                                 << "3.1.6-rc.1" << true;
    QTest::newRow("updater 3.1.7 required") << "minimumUpdaterVersion"
                                            << "3.1.7" << false;
    // Still refused although it is a pre-release: 3.2.0-beta sorts after every 3.1 version.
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
    // One byte over the limit is the smallest body that must be refused. It is not JSON either, so
    // the expected error shows that the size is judged before the content.
    m_server->serve(QStringLiteral("/app-release"), QByteArray(UpdateClient::metadataByteLimit + 1, ' '));
    auto client = makeClient();
    QVERIFY_THROWS_EXCEPTION(UpdateDownloadSizeLimitError, check(*client));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::refusesABlankPackageId()
{
    try {
        // The constructor itself has to throw, so no request is made to this address. Blanks alone
        // count as no package id, because the id is trimmed.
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
    // The two checks get the ids 1 and 2; the second makes the first result stale, even though
    // both describe the same release.
    const auto first = check(*client);
    const auto second = check(*client);
    QCOMPARE(second->checkId, 2);
    expectFailure<UpdateStateError>([&] { stage(*client, first); },
                                    QStringLiteral("Update check result is stale."));
    // The other client's result also has id 1, but it is refused for its origin: a result belongs
    // to the client that made it.
    auto other = makeClient();
    const auto foreign = check(*other);
    expectFailure<UpdateStateError>(
        [&] { stage(*client, foreign); },
        QStringLiteral("Update check result was created by a different UpdateClient."));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
    // The two refusals before this must not have used up the valid result, so it can still be
    // staged.
    stage(*client, second);
    expectFailure<UpdateStateError>([&] { stage(*client, second); },
                                    QStringLiteral("Update check result has already been used."));
    // The one entry is the stage just made; refusing the second use neither adds another nor
    // removes it.
    QCOMPARE(childrenOf(m_tempPath).size(), 1);
}

// A signed descriptor whose archive no disk of a desktop holds (100 TB) is
// refused by the check, before it is offered, and nothing is downloaded.
void TestUpdateClient::refusesALengthNoReleaseTakesBeforeOffering()
{
    // The length is changed before signing, so the signature holds and only the size can be the
    // reason. The limit in the message, 17179869184 bytes, is 16 * 1024^3.
    publish(m_archive,
            [](UpdateJsonValue d) { return with(d, "artifact.length", qint64(100'000'000'000'000)); });
    auto client = makeClient();
    expectFailure<UpdateFormatError>(
        [&] { check(*client); },
        QStringLiteral("release.json gives an archive of 100000000000000 bytes, more than any release takes "
                       "(17179869184 bytes)."));
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::refusesBadArtifacts_data()
{
    // Added to the true size to give the declared length, so 1 makes the served archive one byte
    // too short and -1 one byte too long.
    QTest::addColumn<int>("lengthChange");
    QTest::addColumn<bool>("corruptDigest");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("one byte shorter than declared")
        << 1 << false << QByteArray() << "Artifact length mismatch: expected ";
    // Refused with the download's own message and not as a length mismatch, since more bytes
    // arrive than the descriptor allows.
    QTest::newRow("one byte longer than declared") << -1 << false << QByteArray() << "Update download from ";
    QTest::newRow("wrong digest") << 0 << true << QByteArray() << "Artifact SHA-256 mismatch: expected ";
    // The name would climb out of the staging folder, so unpacking has to refuse it before
    // anything is written there.
    ZipBuilder slip;
    slip.add("../escape", "x");
    QTest::newRow("zip slip") << 0 << false << slip.build() << "Unsafe update path: ../escape";
    // The updater writes a file of this name into the stage itself; an archive that brought its
    // own could pass for it.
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
    // An empty column keeps the archive from init(). A replacement has to be set before
    // publishing, so that digest and length fit it and only the entry's name is wrong.
    if (!archive.isEmpty())
        m_archive = archive;
    publish(m_archive, [&](UpdateJsonValue d) {
        d = with(d, "artifact.length", qint64(m_archive.size() + lengthChange));
        // A well-formed digest of 64 hex digits, so it is the comparison with the archive that
        // fails and not the parsing of the descriptor.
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
        // Only the start is compared, because what follows varies, such as the digest or the
        // server's address.
        QVERIFY2(error.message().startsWith(messageStart), qPrintable(error.message()));
    }
    // By now the archive had been requested, so this also shows that a failed staging clears away
    // its own folder.
    QCOMPARE(childrenOf(m_tempPath), QStringList());
}

void TestUpdateClient::detectsAStageChangedAfterSealing()
{
    publish(m_archive);
    auto client = makeClient();
    const UpdateStageResult staged = stage(*client, check(*client));
    // One byte is added to a staged file, from 50000 to 50001, while the provenance file stays
    // untouched. Its digest still fits, so the difference has to be found in the inventory.
    QFile file(staged.stagingPath + QStringLiteral("/app/quorvane"));
    QVERIFY(file.open(QIODevice::Append));
    file.write("!");
    // Closing writes the byte out to disk; before that the check could still see the old file.
    file.close();
    expectFailure<UpdateFormatError>(
        [&] {
            StagingDirectories::verifyStagedUpdateProvenance(staged.stageProvenanceSha256,
                                                             staged.stagingPath);
        },
        QStringLiteral("Staged update inventory changed."));
}

void TestUpdateClient::refusesAnIndexOlderThanOneSeen_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The refusal of the second check; empty when it offers the release.
    QTest::addColumn<QString>("failure");
    // Only a strictly earlier date is refused: a newer one and the same one pass, and one second
    // less is enough to fail.
    QTest::newRow("newer") << "2030-01-01T00:00:00Z"
                           << "2030-01-02T00:00:00Z" << QString();
    QTest::newRow("the same again") << "2030-01-02T00:00:00Z"
                                    << "2030-01-02T00:00:00Z" << QString();
    QTest::newRow("older") << "2030-01-02T00:00:00Z"
                           << "2030-01-01T23:59:59Z"
                           << "app-archive.json was generated at 2030-01-01T23:59:59.000Z, before the newest "
                              "release index already seen (2030-01-02T00:00:00.000Z): an older index is "
                              "refused.";
    // An index without a date counts as generated at the start of 1970, so it is older than any
    // dated one seen before.
    QTest::newRow("undated after a dated one")
        << "2030-01-02T00:00:00Z" << QString()
        << "app-archive.json was generated at 1970-01-01T00:00:00.000Z, before the newest release index "
           "already seen (2030-01-02T00:00:00.000Z): an older index is refused.";
    // Both count as the same 1970 date, and equal dates pass, so feeds without dates keep working.
    QTest::newRow("undated twice") << QString() << QString() << QString();
}

// An old signed index served again would hide every release published
// since: the check fails with its reason instead of answering "no update",
// also for a client of a later start (the date is kept in a file).
void TestUpdateClient::refusesAnIndexOlderThanOneSeen()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, failure);
    // The test does not create the state folder; the client has to do so when it keeps the first
    // date.
    const QString kept = m_tempPath + QStringLiteral("/state/newest-release-index-stable.json");
    const auto dated = [](const QString &text) {
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    m_indexGeneratedAt = dated(first);
    publish(m_archive);
    {
        // This client is gone before the second check, so the date can reach the next one only
        // through the file.
        auto client = makeClient();
        client->keepNewestIndexIn(kept);
        QVERIFY(check(*client));
    }
    m_indexGeneratedAt = dated(second);
    publish(m_archive);
    auto client = makeClient();
    client->keepNewestIndexIn(kept);
    if (failure.isEmpty()) {
        QVERIFY(check(*client));
        return;
    }
    expectFailure<UpdateFormatError>([&] { check(*client); }, failure);
    // The one request belongs to the first check; the refused index did not lead to another fetch
    // of the descriptor.
    QCOMPARE(m_server->requestCount(QStringLiteral("/release.json")), 1);
    // The newest date stays: the older index is refused again.
    auto later = makeClient();
    // A third client reads the file again. Had the refusal stored the older date, this check would
    // find equal dates and pass.
    later->keepNewestIndexIn(kept);
    expectFailure<UpdateFormatError>([&] { check(*later); }, failure);
}

void TestUpdateClient::theIndexDateIsSigned_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("date moved on") << "generatedAt";
    QTest::newRow("dated signature left out") << "datedSignature";
    // The value put in is the index's ordinary signature: genuine and by the same key, but made
    // over other bytes, so it must not pass for the dated one.
    QTest::newRow("dated signature of other bytes") << "datedSignature.value";
}

// The date has a signature of its own, which "signature" (the one older
// updaters check) does not replace: a replayed index cannot be dated anew,
// and a date without its signature is refused with that reason.
void TestUpdateClient::theIndexDateIsSigned()
{
    QFETCH(QString, change);
    m_indexGeneratedAt = QStringLiteral("2030-01-01T00:00:00Z");
    publish(m_archive);
    // Starts from the index as served, with both signatures valid, and changes it without signing
    // again.
    UpdateJsonValue index = jsonOf(m_server->body(QStringLiteral("/app-release")));
    // Makes sure that there was a dated signature to tamper with; otherwise the refusals below
    // would prove nothing.
    QVERIFY(!index.member("datedSignature").isNull());
    if (change == QLatin1String("generatedAt"))
        index = with(index, change, "2031-01-01T00:00:00Z");
    else if (change == QLatin1String("datedSignature"))
        index = without(index, change);
    else
        index = with(index, change, index.member("signature").member("value"));
    m_server->serve(QStringLiteral("/app-release"), CanonicalJson::encode(index).toUtf8());
    auto client = makeClient();
    expectFailure<UpdateFormatError>(
        [&] { check(*client); },
        QStringLiteral(
            "app-archive.json generatedAt is not signed: its datedSignature is missing or does not verify."));
    // The index is refused before its release address is followed.
    QCOMPARE(m_server->requestCount(QStringLiteral("/release.json")), 0);
}

void TestUpdateClient::refusesADownloadWithoutRoomForIt_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<qint64>("payloadBytes");
    // Where the small file system lies: the temporary folder, beside the
    // application folder, or both on one.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("size");
    // How many times the archive (or, compressed, the unpacked tree) must fit.
    QTest::addColumn<int>("times");
    const qint64 kilobyte = 1024;
    const qint64 megabyte = 1024 * kilobyte;
    // Refused before the download: the archive and a copy at least as large do not fit.
    QTest::newRow("archive") << false << 600 * kilobyte << "temporary" << QByteArray("size=1m") << 2;
    // Refused once the archive is here: it unpacks to more than is left.
    QTest::newRow("unpacked tree") << true << 3 * megabyte << "temporary" << QByteArray("size=1m") << 1;
    // The helper copies the unpacked tree beside the application folder.
    QTest::newRow("archive beside the application")
        << false << 600 * kilobyte << "application" << QByteArray("size=512k") << 1;
    // 3 MiB of one repeated byte pack into a small archive, which downloads without trouble; the
    // unpacked tree then does not fit the 1 MiB beside the application.
    QTest::newRow("unpacked tree beside the application")
        << true << 3 * megabyte << "application" << QByteArray("size=1m") << 1;
    // The stage and the helper's copy of it on one file system.
    QTest::newRow("unpacked tree twice on one file system")
        << true << megabyte + megabyte / 4 << "both" << QByteArray("size=2m") << 2;
}

// A small tmpfs: what cannot fit is refused with the sizes before anything
// of it is written, and nothing is left behind.
void TestUpdateClient::refusesADownloadWithoutRoomForIt()
{
    QFETCH(bool, compressed);
    QFETCH(qint64, payloadBytes);
    QFETCH(QString, where);
    QFETCH(QByteArray, size);
    QFETCH(int, times);
    // Without root there is no small file system to fill, so the test is skipped and not passed.
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    const QString applicationParent = QDir(m_applicationParent->path()).canonicalPath();
    // Both "temporary" and "both" mount over the temporary folder; they differ in where the
    // application lies, which is decided below.
    const QString small = where == QLatin1String("application") ? applicationParent : m_tempPath;
    QCOMPARE(::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, size.constData()), 0);
    // Noted straight after the mount succeeded, so cleanup() undoes it even if a later comparison
    // ends the test.
    m_mounts << small;
    // For "both" the application is placed in the temporary folder, so the stage and the helper's
    // copy draw on the same free space.
    const QString besides = where == QLatin1String("both") ? m_tempPath : applicationParent;
    ZipBuilder zip;
    zip.add("app/");
    // A run of one byte shrinks to almost nothing, so the archive fits and only the unpacked tree
    // is too large.
    if (compressed) {
        zip.add("app/quorvane", QByteArray(payloadBytes, 'q')).unixMode = 0100755;
    } else {
        // Random bytes stored without compression keep the archive at least as large as its
        // payload, so its length alone shows that there is no room. The generator fills 32-bit
        // words, hence a quarter of the size; the payloads used here divide evenly by four.
        QByteArray noise(payloadBytes, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        ZipBuilder::Entry &entry = zip.add("app/quorvane", noise);
        // Method 0 in a ZIP file means stored, that is, not compressed.
        entry.method = 0;
        entry.unixMode = 0100755;
    }
    const QByteArray version = R"({"version":"2.0.0","build_number":20})";
    zip.add("app/data/version.json", version);
    m_archive = zip.build();
    publish(m_archive);
    auto client = makeClient();
    // Only the folder around this path matters for the free space; the application itself is never
    // created.
    client->installBeside(besides + QStringLiteral("/quorvane"));
    const auto result = check(*client);
    QVERIFY(result);
    // The tree counts as the bytes of its two files. For "both" that is 1310720 + 37 = 1310757
    // bytes, twice 2621514: one tree fits the 2097152 bytes of the file system, two do not. The
    // uncompressed "archive" row needs two archives of over 614400 bytes where 1048576 are free.
    const qint64 needed = times * (compressed ? payloadBytes + version.size() : m_archive.size());
    try {
        stage(*client, result);
        QFAIL("staged without room for it");
    } catch (const UpdateFileSystemError &error) {
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("Not enough free space for the update: %1 bytes needed, ").arg(needed)),
                 qPrintable(error.message()));
        // The error has to name the folder that is short of space, which is not always the
        // temporary one.
        QCOMPARE(error.path(), small);
    }
    // The unpacked size is judged once the archive is here, so it was requested once; an archive
    // that is itself too large is refused without a request.
    QCOMPARE(m_server->requestCount(QStringLiteral("/artifact.zip")), compressed ? 1 : 0);
    // Both folders are looked at while the small file system is still mounted, so leftovers on it
    // would show.
    QCOMPARE(childrenOf(m_tempPath), QStringList());
    QCOMPARE(childrenOf(applicationParent), QStringList());
}

QTEST_GUILESS_MAIN(TestUpdateClient)
#include "tst_update_client.moc"
