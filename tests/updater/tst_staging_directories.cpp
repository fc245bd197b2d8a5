/*
 * Checks the life of a staging directory: creation under a parent, sealing with a provenance
 * marker, verification, and deletion by its owner or by the cleanup of stale stages. The marker
 * ties together two digests, a package id, the nonce in the directory's name and an inventory of
 * the contents. Most cases therefore seal a stage, change one of these and expect a particular
 * error. Sealing has to come after the content is written, because later changes count as
 * tampering. Refused operations must leave the directory on disk.
 */
#include "update_test_support.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/io/staging_directories.h"
#include "updater/io/stale_staging_cleanup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Well-formed digests of 64 lowercase hex digits. They differ so that a mix-up of the artifact and
// descriptor arguments shows in the marker.
const QString digestA = QString(64, QLatin1Char('a'));
const QString digestB = QString(64, QLatin1Char('b'));

// Truncates, so a shorter text leaves no tail of the old one. A failed QVERIFY marks the test as
// failed but returns only from this helper.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Takes the part of the directory name after the stage prefix, which is where the nonce is kept;
// the path itself is not checked.
QString nonceOf(const QString &stage)
{
    return QFileInfo(stage).fileName().mid(StagingDirectories::prefix().size());
}

// Moves access and modification time into the past. Call it after the last item is added to a
// directory, because creating an entry there sets the modification time to now again.
void setAge(const QString &path, qint64 seconds)
{
    const time_t when = time_t(Moment::now().secondsSinceEpoch() - seconds);
    struct utimbuf times {
        when, when
    };
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

class TestStagingDirectories : public QObject {
    Q_OBJECT

private slots:
    void init();
    void createsExclusiveStages();
    void provenanceTextsEndWhereTheyEnd_data();
    void provenanceTextsEndWhereTheyEnd();
    void sealsAndVerifiesAStage();
    void ordersPathsByUtf8Bytes();
    void refusesNonCanonicalMarkers_data();
    void refusesNonCanonicalMarkers();
    void detectsChangesAfterSealing();
    void refusesARenamedStage();
    void refusesAStageThatIsALink();
    void refusesEscapingSymlinks_data();
    void refusesEscapingSymlinks();
    void deletesOnlyVerifiedStages();
    void cleansUpOnlyStaleVerifiedStages();

private:
    QString sealedStage(const QByteArray &fileContent = "content");

    std::unique_ptr<QTemporaryDir> m_dir;
    // The directory that holds the stages, in canonical form.
    QString m_parent;
};

void TestStagingDirectories::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The temporary path may lead through a link, and the comparison of a stage's parent with this
    // value needs the resolved form.
    m_parent = QDir(m_dir->path()).canonicalPath();
}

// Creates, fills and then seals a stage. The order matters: the inventory is taken while sealing,
// so a file written later would make verification fail.
QString TestStagingDirectories::sealedStage(const QByteArray &fileContent)
{
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_parent);
    QDir().mkpath(stage + QStringLiteral("/app"));
    writeFile(stage + QStringLiteral("/app/file"), fileContent);
    StagingDirectories::writeStagedUpdateProvenance(digestA, digestB, nonceOf(stage),
                                                    QStringLiteral("com.quorvane.app"), stage);
    return stage;
}

// A stage is private to its owner, named by a valid nonce and different on each call.
void TestStagingDirectories::createsExclusiveStages()
{
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_parent);
    QVERIFY(StagedUpdateProvenance::isNonce(nonceOf(stage)));
    QCOMPARE(QFileInfo(stage).absolutePath(), m_parent);
    struct stat status {};
    QCOMPARE(::lstat(QFile::encodeName(stage).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    QVERIFY(StagingDirectories::createOwnedStagingDirectory(m_parent) != stage);
    // The file system root is refused as a parent.
    QVERIFY_THROWS_EXCEPTION(UpdateFileSystemError,
                             StagingDirectories::createOwnedStagingDirectory(QStringLiteral("/")));
}

// The rows with line breaks guard against a pattern that ends in $, which also matches just before
// a final line break. Such text would pass as valid and then end up in names and markers.
void TestStagingDirectories::provenanceTextsEndWhereTheyEnd_data()
{
    QTest::addColumn<QString>("nonce");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("valid");
    const QString nonce = QStringLiteral("1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    QTest::newRow("well formed") << nonce << digestA << true;
    QTest::newRow("trailing line break") << nonce + QLatin1Char('\n') << digestA + QLatin1Char('\n') << false;
    QTest::newRow("leading line break") << QLatin1Char('\n') + nonce << QLatin1Char('\n') + digestA << false;
}

// One column serves both checks, so a row's nonce and digest must be valid or invalid together.
void TestStagingDirectories::provenanceTextsEndWhereTheyEnd()
{
    QFETCH(QString, nonce);
    QFETCH(QString, digest);
    QTEST(StagedUpdateProvenance::isNonce(nonce), "valid");
    QTEST(StagedUpdateProvenance::isDigest(digest), "valid");
}

// Seals an empty stage, which keeps the marker short enough to compare byte for byte.
void TestStagingDirectories::sealsAndVerifiesAStage()
{
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_parent);
    const StagedUpdateProvenanceState empty = StagingDirectories::writeStagedUpdateProvenance(
        digestA, digestB, nonceOf(stage), QStringLiteral("pkg"), stage);
    QVERIFY(empty.provenance.entries.empty());
    // The lambda closes the file before the stage is verified.
    const QByteArray marker = [&] {
        QFile file(stage + QLatin1Char('/') + StagingDirectories::markerName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The canonical form has its keys in alphabetical order, no spaces and no final line break.
    // The first digest argument is the artifact's and the second the descriptor's.
    const QByteArray expected = "{\"artifactSha256\":\"" + digestA.toLatin1() + "\",\"descriptorSha256\":\"" +
                                digestB.toLatin1() + "\",\"entries\":[],\"nonce\":\"" +
                                nonceOf(stage).toLatin1() + "\",\"packageId\":\"pkg\",\"schemaVersion\":1}";
    QCOMPARE(marker, expected);
    // The marker now lies in the stage although the sealed inventory is empty, so verification has
    // to leave the marker out of its own inventory.
    QCOMPARE(StagingDirectories::verifyStagedUpdateProvenance(empty.markerSha256, stage).nonce,
             nonceOf(stage));
    // A stage is sealed once; even identical arguments may not replace the marker.
    expectFailure<UpdateFileSystemError>(
        [&] {
            StagingDirectories::writeStagedUpdateProvenance(digestA, digestB, nonceOf(stage),
                                                            QStringLiteral("pkg"), stage);
        },
        QStringLiteral("Stage provenance marker already exists., path = '%1/%2'")
            .arg(stage, StagingDirectories::markerName()));
}

// The hyphen is 0x2D and the slash 0x2F, so a-b sorts before a/b. A plain walk through the
// directories would put a/b straight after a, and the inventory would then depend on how it was
// collected.
void TestStagingDirectories::ordersPathsByUtf8Bytes()
{
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_parent);
    QDir().mkpath(stage + QStringLiteral("/a"));
    writeFile(stage + QStringLiteral("/a-b"), "1");
    writeFile(stage + QStringLiteral("/a/b"), "2");
    QVERIFY(QFile::link(QStringLiteral("a/b"), stage + QStringLiteral("/link")));
    const auto entries = StagingDirectories::inventory(stage);
    QStringList paths;
    for (const auto &entry : entries)
        paths << entry.path;
    QCOMPARE(paths, (QStringList{"a", "a-b", "a/b", "link"}));
    // The link is recorded by its own kind and target text, not by the file it leads to.
    QCOMPARE(entries[3].kind, QStringLiteral("symlink"));
    QCOMPARE(entries[3].target, QStringLiteral("a/b"));
    QCOMPARE(entries[1].length, 1);
}

// Each row replaces the first occurrence of one text in a valid marker and names the resulting
// error.
void TestStagingDirectories::refusesNonCanonicalMarkers_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("extra key") << QByteArray("\"schemaVersion\":1}")
                               << QByteArray("\"schemaVersion\":1,\"x\":1}")
                               << "Stage provenance marker is not canonical.";
    // The JSON means the same with the space, so parsing alone is not enough: the bytes have to
    // match the canonical form.
    QTest::newRow("space after a colon")
        << QByteArray("\"schemaVersion\":1") << QByteArray("\"schemaVersion\": 1")
        << "Stage provenance marker is not canonical.";
    QTest::newRow("trailing newline")
        << QByteArray("\"schemaVersion\":1}") << QByteArray("\"schemaVersion\":1}\n")
        << "Stage provenance marker is not canonical.";
    QTest::newRow("schema 2") << QByteArray("\"schemaVersion\":1") << QByteArray("\"schemaVersion\":2")
                              << "Unsupported stage provenance schema.";
    // The first aaaa lies in the artifact digest, and uppercase hex digits are not accepted.
    QTest::newRow("bad digest") << QByteArray("aaaa") << QByteArray("AAAA")
                                << "Stage provenance SHA-256 is invalid.";
}

void TestStagingDirectories::refusesNonCanonicalMarkers()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    const QString stage = sealedStage();
    const QString markerPath = stage + QLatin1Char('/') + StagingDirectories::markerName();
    QFile file(markerPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Ensures that the text is there; otherwise indexOf would give -1 and the row would not test
    // the change it describes.
    QVERIFY(bytes.contains(from));
    // Replaces by position so that one occurrence changes. Replacing by value would alter all
    // sixteen groups of aaaa in the digest.
    writeFile(markerPath, bytes.replace(bytes.indexOf(from), from.size(), to));
    expectFailure<UpdateFormatError>([&] { StagingDirectories::readStagedUpdateProvenance(stage); }, message);
}

// The digest saved right after sealing is the reference for the later verifications.
void TestStagingDirectories::detectsChangesAfterSealing()
{
    const QString stage = sealedStage();
    const QString digest = StagingDirectories::readStagedUpdateProvenance(stage).markerSha256;
    // The length stays at seven bytes, so only a comparison of the content can notice the change.
    writeFile(stage + QStringLiteral("/app/file"), "contenT");
    expectFailure<UpdateFormatError>([&] { StagingDirectories::verifyStagedUpdateProvenance(digest, stage); },
                                     QStringLiteral("Staged update inventory changed."));
    // Restoring the bytes makes the stage valid again although the file was rewritten, so
    // modification times are not part of the inventory.
    writeFile(stage + QStringLiteral("/app/file"), "content");
    StagingDirectories::verifyStagedUpdateProvenance(digest, stage);
    writeFile(stage + QStringLiteral("/app/extra"), "");
    expectFailure<UpdateFormatError>([&] { StagingDirectories::verifyStagedUpdateProvenance(digest, stage); },
                                     QStringLiteral("Staged update inventory changed."));
    // The extra file is still present, yet the digest error is expected, so the marker is compared
    // with its digest before the inventory.
    expectFailure<UpdateFormatError>(
        [&] { StagingDirectories::verifyStagedUpdateProvenance(QString(64, 'c'), stage); },
        QStringLiteral("Stage provenance marker digest changed."));
    expectFailure<UpdateFormatError>(
        [&] { StagingDirectories::verifyStagedUpdateProvenance(QStringLiteral("x"), stage); },
        QStringLiteral("Expected provenance SHA-256 is invalid."));
}

// The new name carries a well-formed nonce, so the refusal comes from its difference from the
// nonce in the marker. A marker is thus valid only in the directory it was made for.
void TestStagingDirectories::refusesARenamedStage()
{
    const QString stage = sealedStage();
    const QString renamed =
        m_parent + QStringLiteral("/desktop_updater_stage_00000000-0000-4000-8000-000000000000");
    QVERIFY(QDir().rename(stage, renamed));
    expectFailure<UpdateFormatError>([&] { StagingDirectories::readStagedUpdateProvenance(renamed); },
                                     QStringLiteral("Stage root is not bound to its marker nonce."));
}

// The link leads to a properly sealed stage, so the root itself must be examined without following
// it.
void TestStagingDirectories::refusesAStageThatIsALink()
{
    const QString stage = sealedStage();
    const QString link = m_parent + QStringLiteral("/link-to-stage");
    QVERIFY(QFile::link(stage, link));
    expectFailure<UpdateFileSystemError>(
        [&] { StagingDirectories::readStagedUpdateProvenance(link); },
        QStringLiteral("stage root must be a real directory., path = '%1'").arg(link));
}

// Seen from app, "../app/file" and "./file" both lead to a file inside the stage. They are refused
// all the same, because the target text is judged by its form and not by where it ends up.
void TestStagingDirectories::refusesEscapingSymlinks_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("climbing") << "../app/file";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("dot segment") << "./file";
}

void TestStagingDirectories::refusesEscapingSymlinks()
{
    QFETCH(QString, target);
    const QString stage = StagingDirectories::createOwnedStagingDirectory(m_parent);
    QDir().mkpath(stage + QStringLiteral("/app"));
    writeFile(stage + QStringLiteral("/app/file"), "x");
    QVERIFY(QFile::link(target, stage + QStringLiteral("/app/link")));
    expectFailure<UpdateFormatError>([&] { StagingDirectories::inventory(stage); },
                                     QStringLiteral("Invalid symlink target: ") + target);
}

// Deletion verifies the stage first. A malformed nonce or a changed file stops it with the
// directory intact, and it succeeds once the original content is back.
void TestStagingDirectories::deletesOnlyVerifiedStages()
{
    const QString stage = sealedStage();
    const QString nonce = nonceOf(stage);
    expectFailure<UpdateFormatError>(
        [&] { StagingDirectories::deleteOwnedStagingDirectory(QStringLiteral("nope"), m_parent, stage); },
        QStringLiteral("Owned staging cleanup nonce is invalid."));
    writeFile(stage + QStringLiteral("/app/file"), "changed");
    QVERIFY_THROWS_EXCEPTION(UpdateFormatError,
                             StagingDirectories::deleteOwnedStagingDirectory(nonce, m_parent, stage));
    QVERIFY(QFileInfo::exists(stage));
    writeFile(stage + QStringLiteral("/app/file"), "content");
    StagingDirectories::deleteOwnedStagingDirectory(nonce, m_parent, stage);
    QVERIFY(!QFileInfo::exists(stage));
}

// Only a directory that is old enough and still passes verification may go. The other items each
// miss at least one condition and must survive.
void TestStagingDirectories::cleansUpOnlyStaleVerifiedStages()
{
    const qint64 week = StaleStagingCleanup::ageLimitSeconds;
    const QString stale = sealedStage();
    // The margin of 60 seconds on either side of the limit keeps the test's own running time from
    // changing the result.
    setAge(stale, week + 60);
    const QString fresh = sealedStage();
    setAge(fresh, week - 60);
    const QString changed = sealedStage();
    writeFile(changed + QStringLiteral("/app/file"), "tampered");
    setAge(changed, week + 60);
    // It is old enough but has no marker, so its ownership cannot be proven.
    const QString unsealed = StagingDirectories::createOwnedStagingDirectory(m_parent);
    setAge(unsealed, week + 60);
    const QString file = m_parent + QStringLiteral("/desktop_updater_stage_file");
    writeFile(file, "not a stage");
    const QString link = m_parent + QStringLiteral("/desktop_updater_stage_link");
    // The name has the stage prefix and the target is a valid stage, but a link is not a stage
    // itself.
    QVERIFY(QFile::link(fresh, link));
    const QString other = m_parent + QStringLiteral("/unrelated");
    QVERIFY(QDir().mkpath(other));
    setAge(other, week + 60);

    StaleStagingCleanup::run(m_parent);
    QVERIFY(!QFileInfo::exists(stale));
    // exists follows links, so the second condition accepts the link for its own sake. The message
    // names the item that is gone.
    for (const QString &kept : {fresh, changed, unsealed, file, link, other})
        QVERIFY2(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink(), qPrintable(kept));
    // A missing parent directory must be tolerated; an exception escaping from here would fail the
    // test.
    StaleStagingCleanup::run(m_dir->filePath(QStringLiteral("missing")));
}

// These tests need only a QCoreApplication, and the moc output must follow the class because it is
// declared in this source file.
QTEST_GUILESS_MAIN(TestStagingDirectories)
#include "tst_staging_directories.moc"
