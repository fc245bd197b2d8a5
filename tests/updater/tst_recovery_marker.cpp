/*
 * Drives a JSON file store for pending-install markers through real files in a temporary
 * directory, checking both the marker's own argument checks and what ends up on disk. Most tests
 * build one fixed marker, write it through the store, then read it back through the store or as
 * raw bytes. Others plant damaged or leftover files by hand to imitate a crash or a foreign
 * writer. init() gives each run a new directory, so no test depends on files from another.
 */
#include "update_test_support.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/io/json_file_update_recovery_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A valid lowercase UUID whose third group starts with 4. It contains letters, so upper-casing it
// really changes it, which the rejection rows rely on.
const char *transactionId()
{
    return "0f8fad5b-d9cb-469f-a165-70867728950e";
}
// Exactly 64 lowercase hex digits. Cutting one off or upper-casing the letters is enough to make
// it invalid.
const char *digest()
{
    return "ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01";
}

// Builds the same marker on every call with the same arguments, because the time is fixed rather
// than taken from the clock. Tests can therefore compare a marker read from disk with a newly
// built one. The inputs are deliberately untidy: the time has a +01:00 offset and microseconds,
// the package id has surrounding spaces and the diagnostics contain a line break.
UpdateInstallRecoveryMarker marker(const QString &version = QStringLiteral("2.0.0"),
                                   std::optional<qint64> build = qint64(20))
{
    return UpdateInstallRecoveryMarker::pendingV3(
        QStringLiteral("1.0.0+3"), *Moment::parse(QStringLiteral("2030-05-06T07:08:09.123456+01:00")),
        QStringLiteral("Update Problem Report\nline"), QStringLiteral(" com.quorvane.app "),
        QString::fromLatin1(digest()), QStringLiteral("/tmp/desktop_updater_stage_x"),
        QString::fromLatin1(transactionId()), build, version);
}

// Puts raw bytes at the path without going through the store. It does not create parent
// directories, so the caller needs mkpath or an earlier store write first.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Returns an empty array when the file can't be opened, so a missing file shows up as a failed
// comparison in the calling test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRecoveryMarker : public QObject {
    Q_OBJECT

private slots:
    void init();
    void checksNewMarkers_data();
    void checksNewMarkers();
    void writesTheFileForm();
    void roundTrips();
    void roundTripsWithoutBuildNumber();
    void replacesAnOlderMarkerLeavingNoSiblings();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void readsOtherChannelsAsNone();
    void clearsOnlyItsChannel();
    void survivesACrashBeforeTheRename();
    void survivesACrashBetweenTheRenames();

private:
    // Owns the directory on disk; replacing or destroying it removes the directory and its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Qt Test runs this before every test function and every data row. The desktop_updater
// subdirectory is only named here, not created, so a first store write also shows that the store
// makes its own parent directory.
void TestRecoveryMarker::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("desktop_updater/pending-install-stable.json"));
}

// Each row spoils one argument. The field column is used twice: it selects the argument to replace
// and is the name the error must report.
void TestRecoveryMarker::checksNewMarkers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");
    QTest::newRow("upper-case transaction")
        << "transactionId" << QString::fromLatin1(transactionId()).toUpper() << "must be a lowercase UUID";
    // Only the first digit of the third group differs from the valid id: 469f becomes 069f here
    // and 669f in the next row.
    QTest::newRow("uuid version 0") << "transactionId"
                                    << "0f8fad5b-d9cb-069f-a165-70867728950e"
                                    << "must be a lowercase UUID";
    QTest::newRow("uuid version 6") << "transactionId"
                                    << "0f8fad5b-d9cb-669f-a165-70867728950e"
                                    << "must be a lowercase UUID";
    QTest::newRow("blank package") << "expectedPackageId"
                                   << "  "
                                   << "must not be blank";
    QTest::newRow("blank version") << "updateVersion"
                                   << ""
                                   << "must not be blank";
    QTest::newRow("blank staging path") << "stagingPath"
                                        << " "
                                        << "must not be blank";
    QTest::newRow("63-digit digest") << "stageProvenanceSha256" << QString::fromLatin1(digest()).left(63)
                                     << "must be lowercase 64-hex SHA-256";
    QTest::newRow("upper-case digest") << "stageProvenanceSha256" << QString::fromLatin1(digest()).toUpper()
                                       << "must be lowercase 64-hex SHA-256";
}

void TestRecoveryMarker::checksNewMarkers()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, problem);
    // Swaps in the bad value for the argument named by the row and keeps valid defaults for the
    // rest, so the error can only come from that one argument.
    const auto pick = [&](const char *name, const QString &fallback) {
        return field == QLatin1String(name) ? value : fallback;
    };
    try {
        UpdateInstallRecoveryMarker::pendingV3(std::nullopt, Moment::now(), std::nullopt,
                                               pick("expectedPackageId", QStringLiteral("com.quorvane.app")),
                                               pick("stageProvenanceSha256", QString::fromLatin1(digest())),
                                               pick("stagingPath", QStringLiteral("/tmp/s")),
                                               pick("transactionId", QString::fromLatin1(transactionId())),
                                               std::nullopt, pick("updateVersion", QStringLiteral("2.0.0")));
        QFAIL("the marker was accepted");
    } catch (const UpdateArgumentError &error) {
        QCOMPARE(error.name(), field);
        QCOMPARE(error.problem(), problem);
    }
}

void TestRecoveryMarker::writesTheFileForm()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker()));
    // The comparison is byte for byte, so key order, the lack of spaces and the final newline are
    // all part of the format. 07:08:09.123456+01:00 is stored as 06:08:09.123456Z, the package id
    // loses its outer spaces, and the line break in the diagnostics is escaped.
    const QByteArray expected =
        "{\"createdAt\":\"2030-05-06T06:08:09.123456Z\",\"packageVersion\":\"3.1.6\",\"platform\":\"linux\","
        "\"channel\":\"stable\",\"appVersion\":\"1.0.0+3\",\"updateVersion\":\"2.0.0\",\"updateBuildNumber\":"
        "20,"
        "\"expectedPackageId\":\"com.quorvane.app\",\"stagingPath\":\"/tmp/desktop_updater_stage_x\","
        "\"stageProvenanceSha256\":\"ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01\","
        "\"diagnosticsText\":\"Update Problem "
        "Report\\nline\",\"transactionId\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"}\n";
    QCOMPARE(readFile(m_path), expected);
}

void TestRecoveryMarker::roundTrips()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker()));
    const auto read = await(store.readPendingInstall(QStringLiteral("stable")));
    QVERIFY(read);
    QVERIFY(*read == marker());
    // Guards the sub-second part: a store keeping only milliseconds would give 123000 here.
    QCOMPARE(read->createdAt.microsecondsSinceEpoch() % 1000000, 123456);
}

void TestRecoveryMarker::roundTripsWithoutBuildNumber()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker(QStringLiteral("2.0.0"), std::nullopt)));
    // A missing build number is written as an explicit null; the key is not left out.
    QVERIFY(readFile(m_path).contains("\"updateBuildNumber\":null"));
    QVERIFY(!await(store.readPendingInstall(QStringLiteral("stable")))->updateBuildNumber);
}

void TestRecoveryMarker::replacesAnOlderMarkerLeavingNoSiblings()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker(QStringLiteral("2.0.0"))));
    await(store.writePendingInstall(marker(QStringLiteral("3.0.0"))));
    QCOMPARE(await(store.readPendingInstall(QStringLiteral("stable")))->updateVersion,
             QStringLiteral("3.0.0"));
    // Hidden files are listed too, so a leftover working file of either kind would make the list
    // differ.
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("pending-install-stable.json")});
}

void TestRecoveryMarker::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // The smallest marker these rows start from, with just four keys. Rows that alter it work on a
    // copy, since replace changes the array in place.
    const QByteArray valid =
        R"({"createdAt":"2030-01-01T00:00:00.000Z","packageVersion":"3.1.6","platform":"linux","channel":"stable"})";
    QTest::newRow("list") << QByteArray("[1,2]") << "Recovery marker must be a JSON object.";
    QTest::newRow("empty platform") << QByteArray(valid).replace("\"linux\"", "\"\"")
                                    << "Recovery marker is missing platform.";
    // Platform and channel are absent as well, so this row also fixes that createdAt is reported
    // first.
    QTest::newRow("no createdAt") << QByteArray(R"({"packageVersion":"3.1.6"})")
                                  << "Recovery marker is missing createdAt.";
    QTest::newRow("number transaction") << QByteArray(valid).replace("}", R"(,"transactionId":5})")
                                        << "Recovery marker transactionId must be a string or null.";
    QTest::newRow("bad date") << QByteArray(valid).replace("2030-01-01T00:00:00.000Z", "soon")
                              << "Recovery marker createdAt is not an ISO-8601 date: soon";
}

void TestRecoveryMarker::refusesDamagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    writeFile(m_path, content);
    JsonFileUpdateRecoveryStore store(m_path);
    expectFailure<UpdateFormatError>([&] { await(store.readPendingInstall(QStringLiteral("stable"))); },
                                     message);
    // Clearing has to read the marker to learn its channel, so it fails on the same content and
    // must leave the file in place.
    QVERIFY_THROWS_EXCEPTION(UpdateFormatError, await(store.clearPendingInstall(QStringLiteral("stable"))));
    QVERIFY(QFileInfo::exists(m_path));
}

void TestRecoveryMarker::readsOtherChannelsAsNone()
{
    JsonFileUpdateRecoveryStore store(m_path);
    // No file exists yet, which reads as no marker and not as an error.
    QVERIFY(!await(store.readPendingInstall(QStringLiteral("stable"))));
    await(store.writePendingInstall(marker()));
    QVERIFY(!await(store.readPendingInstall(QStringLiteral("beta"))));
}

// The channel inside the JSON decides, not the file name: this file is called
// pending-install-stable.json but holds a beta marker, so clearing stable leaves it alone.
void TestRecoveryMarker::clearsOnlyItsChannel()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    writeFile(
        m_path,
        R"({"createdAt":"2030-01-01T00:00:00.000Z","packageVersion":"3.1.6","platform":"linux","channel":"beta"})");
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.clearPendingInstall(QStringLiteral("stable")));
    QVERIFY(QFileInfo::exists(m_path));
    await(store.clearPendingInstall(QStringLiteral("beta")));
    QVERIFY(!QFileInfo::exists(m_path));
}

void TestRecoveryMarker::survivesACrashBeforeTheRename()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker(QStringLiteral("2.0.0"))));
    // A writer that died after writing half of its pending file.
    writeFile(m_path + QStringLiteral(".pending-999-1"), "{\"createdAt\":\"2030");
    QCOMPARE(await(store.readPendingInstall(QStringLiteral("stable")))->updateVersion,
             QStringLiteral("2.0.0"));
    await(store.writePendingInstall(marker(QStringLiteral("3.0.0"))));
    QCOMPARE(await(store.readPendingInstall(QStringLiteral("stable")))->updateVersion,
             QStringLiteral("3.0.0"));
    // The next successful write also removes the dead writer's partial file, leaving just the
    // marker.
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestRecoveryMarker::survivesACrashBetweenTheRenames()
{
    JsonFileUpdateRecoveryStore store(m_path);
    await(store.writePendingInstall(marker(QStringLiteral("2.0.0"))));
    // A writer that died after moving the marker aside, before renaming its pending file.
    QVERIFY(QFile::rename(m_path, m_path + QStringLiteral(".backup-999-1")));
    writeFile(m_path + QStringLiteral(".pending-999-1"), "{\"createdAt\":");
    // With nothing at the marker path, the read falls back to the backup and ignores the truncated
    // pending file. The check below shows that reading also puts the marker back in its usual
    // place.
    QCOMPARE(await(store.readPendingInstall(QStringLiteral("stable")))->updateVersion,
             QStringLiteral("2.0.0"));
    QVERIFY(QFileInfo::exists(m_path));
}

// Runs with a QCoreApplication, so no display is needed. The moc include must follow the class,
// because Q_OBJECT is used inside a .cpp file.
QTEST_GUILESS_MAIN(TestRecoveryMarker)
#include "tst_recovery_marker.moc"
