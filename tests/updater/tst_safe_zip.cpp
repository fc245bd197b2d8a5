/*
 * Builds small ZIP archives in memory with ZipBuilder, writes each to a fresh temporary directory
 * and checks how SafeZipExtractor and normalizeArchivePath handle them. Data functions pair
 * archive bytes with either the message of the expected refusal or the tree that must appear in
 * the stage. The extraction tests then compare the stage with that expectation through the helpers
 * for trees, modes and contents. Refusals are judged by what stays on disk as well as by the
 * error, so a refused archive must leave the stage as it was. Since init makes a new directory and
 * an empty stage before each test function and data row, no case sees another's files.
 */
#include "update_test_support.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/install/archive_path.h"
#include "updater/io/safe_zip_extractor.h"
#include "updater/io/zip_preflight.h"
#include "zip_builder.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// Gives an archive with one entry and ZipBuilder's defaults for the rest, for cases where only the
// entry's name or content matters.
QByteArray single(const QByteArray &name, const QByteArray &content = "x")
{
    ZipBuilder zip;
    zip.add(name, content);
    return zip.build();
}

// Lists paths relative to root, sorted because directory order is not defined. Hidden is needed
// for the names that start with a dot, and System for links whose target is missing; without them
// leftovers could go unnoticed. Links are listed but not entered.
QStringList treeOf(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// Uses lstat so that a link would report itself and not its target. The mask 07777 drops the file
// type and keeps the permission bits together with set-user-ID, set-group-ID and sticky, so an
// unexpected special bit fails a comparison.
mode_t modeOf(const QString &path)
{
    // Zeroed first, so a path that cannot be examined yields mode 0 instead of random stack
    // contents.
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A file that cannot be opened reads as empty, which differs from the non-empty contents the tests
// expect.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestSafeZip : public QObject {
    Q_OBJECT

private slots:
    void init();
    void normalizesArchivePaths_data();
    void normalizesArchivePaths();
    void refusesHostileArchives_data();
    void refusesHostileArchives();
    void acceptsEdgeArchives_data();
    void acceptsEdgeArchives();
    void preflightAcceptsAnEntryAtTheLimit();
    void preflightChecksDeepPathsOnce();
    void extractsATree();
    void extractsAnArchiveMadeByPython();
    void appliesModesWithoutWriteBitsForOthers();
    void mergesIntoAnExistingStage();
    void anEntryBelowTheArtifactNameLeavesTheArtifact();
    void mergeNeverReplacesAnotherKind_data();
    void mergeNeverReplacesAnotherKind();
    void refusesMacOSArchives();

private:
    QString writeArchive(const QByteArray &bytes);

    // Owns everything a test writes; replacing or destroying it removes the archive and the stage
    // from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_stage;
    QString m_macArchive;
    // Coroutine arguments are passed as named values: g++ 12 destroys some
    // temporaries bound to coroutine parameters twice.
    const QString m_linux = QStringLiteral("linux");
    const QString m_macos = QStringLiteral("macos");
    // A null platform name, for extracting without naming a platform.
    const QString m_empty;
};

// Qt Test calls this before each test function and each data row. Assigning the new directory
// destroys the previous one, and a failed QVERIFY here keeps the test function from running.
void TestSafeZip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_stage = m_dir->filePath(QStringLiteral("stage"));
    QVERIFY(QDir().mkpath(m_stage));
}

// Uses the same path on each call and truncates, so a second archive in one test replaces the
// first. The QFile closes when the function returns, which flushes the bytes before a caller reads
// them.
QString TestSafeZip::writeArchive(const QByteArray &bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// A null path marks a name that must be refused, while an empty one is a valid result. The literal
// "" gives an empty, non-null QString, so the two stay distinct.
void TestSafeZip::normalizesArchivePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // Backslashes count as separators, and the dot segment and the final slash are dropped.
    QTest::newRow("separators and dots") << "a\\b/./c/"
                                         << "a/b/c";
    QTest::newRow("leading dot segment") << "./a"
                                         << "a";
    QTest::newRow("only separators") << "./"
                                     << "";
    // This name would still resolve to b inside the root, yet it is refused: parent segments are
    // rejected, not resolved.
    QTest::newRow("dot dot") << "a/../b" << QString();
    QTest::newRow("leading slash") << "/etc/passwd" << QString();
    QTest::newRow("leading backslash") << "\\x" << QString();
    QTest::newRow("drive letter") << "C:x" << QString();
    QTest::newRow("backslash dot dot") << "a\\..\\..\\x" << QString();
}

void TestSafeZip::normalizesArchivePaths()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The test must be isNull and not isEmpty, or the "./" row, whose valid result is empty, would
    // be taken for a refusal.
    if (path.isNull())
        expectFailure<UpdateFormatError>([&] { normalizeArchivePath(name); },
                                         QStringLiteral("Unsafe update path: ") + name);
    else
        QCOMPARE(normalizeArchivePath(name), path);
}

// Each row holds one defect and the message it must cause. ZipBuilder's add returns a reference to
// the new entry, so a row can override a single metadata field and leave the others consistent.
void TestSafeZip::refusesHostileArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");

    // An end-of-central-directory record takes at least 22 bytes, so 21 bytes cannot hold one.
    QTest::newRow("21 bytes") << QByteArray(21, '\0') << "ZIP end-of-central-directory is missing.";
    // The message quotes the name as stored in the archive, with its backslashes, not a normalised
    // form.
    for (const char *name : {"../x", "/x", "C:x", "a\\..\\..\\x", "\\x"})
        QTest::addRow("zip slip %s", name)
            << single(name) << QStringLiteral("Unsafe update path: ") + QString::fromLatin1(name);
    {
        ZipBuilder zip;
        // The octal value joins the link type 0120000 with the permissions 0777. Refusing links
        // keeps a later entry from being written through one.
        zip.add("link", "target").unixMode = 0120777;
        QTest::newRow("symbolic link") << zip.build() << "ZIP entry is a symbolic link: link";
    }
    {
        ZipBuilder zip;
        // 010644 is the FIFO type 0010000 with permissions 0644.
        zip.add("fifo", "").unixMode = 010644;
        QTest::newRow("fifo mode") << zip.build() << "ZIP entry is not a regular file or directory: fifo";
    }
    {
        ZipBuilder zip;
        // One byte above the limit of 4294967296. The real content is a single byte, so the
        // refusal has to come from the declared size.
        zip.add("big", "x").declaredSize = Q_INT64_C(4294967297);
        QTest::newRow("oversized entry") << zip.build() << "ZIP entry exceeds the 4294967296-byte limit.";
    }
    {
        ZipBuilder zip;
        // Each entry stays below the single-entry limit, and two together reach only 6000000000.
        // The third brings the sum to 9000000000, above 8589934592, so only a running total can
        // catch it.
        for (int i = 0; i < 3; ++i)
            zip.add("part" + QByteArray::number(i), "x").declaredSize = Q_INT64_C(3000000000);
        QTest::newRow("cumulative size")
            << zip.build() << "ZIP entries exceed the 8589934592-byte cumulative limit.";
    }
    {
        ZipBuilder zip;
        // The data expands to 8388608 bytes while the metadata promises 100, so the declared size
        // alone cannot be relied on and the decoded bytes have to be counted.
        ZipBuilder::Entry &bomb = zip.add("bomb", QByteArray(8 * 1024 * 1024, '\0'));
        bomb.declaredSize = 100;
        QTest::newRow("bomb") << zip.build() << "ZIP entry decoded size differs from metadata: bomb";
    }
    {
        ZipBuilder zip;
        zip.add("short", "abc").declaredSize = 10;
        QTest::newRow("fewer bytes than declared")
            << zip.build() << "ZIP entry decoded size differs from metadata: short";
    }
    {
        ZipBuilder zip;
        // The size still matches the content, which leaves the checksum as the only sign of the
        // difference.
        zip.add("crc", "content").declaredCrc = 1234;
        QTest::newRow("wrong crc") << zip.build() << "ZIP entry CRC-32 differs from metadata: crc";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // Both names normalise to a, so the second file would overwrite the first. The message
        // quotes the later entry as it was stored.
        zip.add("./a", "2");
        QTest::newRow("duplicate after normalising") << zip.build() << "ZIP entry path is duplicated: ./a";
    }
    {
        ZipBuilder zip;
        zip.add("dir/a", "1");
        zip.add("dir\\a", "2");
        QTest::newRow("duplicate by backslash") << zip.build() << "ZIP entry path is duplicated: dir\\a";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // Without its final slash this directory has the same path as the file before it, and one
        // path cannot be both.
        zip.add("a/", "");
        QTest::newRow("file and directory") << zip.build() << "ZIP entry path is duplicated: a/";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // Here the paths differ, but a would have to be a file and a directory at once. The
        // conflict is reported with the duplicate message.
        zip.add("a/b", "2");
        QTest::newRow("file used as a directory") << zip.build() << "ZIP entry path is duplicated: a/b";
    }
    // A reserved name is matched on the first path segment after normalising, without regard to
    // case, and with a dot or space at its end ignored. Entries below a reserved name are refused
    // too, since they would turn that name into a directory.
    for (const char *name :
         {".desktop_updater_stage_provenance.json", ".DESKTOP_UPDATER_ARTIFACT.ZIP",
          "./.desktop_updater_release_manifest.json", ".desktop_updater_artifact.zip/payload",
          ".desktop_updater_artifact.zip\\payload", "./.Desktop_Updater_Artifact.Zip/sub/payload",
          ".desktop_updater_artifact.zip./payload", ".desktop_updater_artifact.zip /payload",
          ".desktop_updater_release_manifest.json/x"})
        QTest::addRow("reserved %s", name)
            << single(name)
            << QStringLiteral("ZIP entry uses a reserved updater control-plane file: ") +
                   QString::fromLatin1(name);
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // Bytes after the end record are accepted only as the comment whose length that record
        // states; the accepted case is in acceptsEdgeArchives_data.
        zip.trailing = "junk";
        QTest::newRow("trailing bytes") << zip.build() << "ZIP end-of-central-directory is malformed.";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // Offset 0 is where the first entry's local header starts, so both directory records point
        // at the same data.
        zip.add("b", "2").localOffset = 0;
        QTest::newRow("overlapping local offsets") << zip.build() << "ZIP local-file offsets overlap.";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // The archive holds one entry, so the limit is applied to the declared count, one above
        // 100000, before that many records are looked for.
        zip.declaredEntryCount = 100001;
        QTest::newRow("too many entries") << zip.build() << "ZIP contains 100001 entries; limit is 100000.";
    }
    {
        ZipBuilder zip;
        zip.add("a", "1");
        // The directory has one record, and a reader that trusted the count would run past its
        // end.
        zip.declaredEntryCount = 2;
        QTest::newRow("entry count beyond the directory")
            << zip.build() << "ZIP central directory is truncated.";
    }
    {
        ZipBuilder zip;
        // Bit 0 of the general-purpose flags marks an encrypted entry.
        zip.add("secret", "x").flags = 0x0001;
        QTest::newRow("encrypted") << zip.build() << "ZIP entry is encrypted: secret";
    }
    {
        ZipBuilder zip;
        zip.add("b", "x").method = 12;
        QTest::newRow("bzip2") << zip.build() << "ZIP entry uses unsupported compression method 12: b";
    }
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01b" would
    // be the single character 0x1B instead of 0x01 and then b.
    QTest::newRow("control character") << single("a\x01"
                                                 "b")
                                       << QStringLiteral("ZIP entry name contains a control character: a\x01"
                                                         "b");
    {
        ZipBuilder zip;
        // The names have equal length, so the header sizes still agree and only a comparison of
        // the bytes finds the difference.
        zip.add("name", "x").localName = QByteArray("namf");
        QTest::newRow("local name differs") << zip.build() << "ZIP local and central filenames differ.";
    }
    {
        ZipBuilder zip;
        ZipBuilder::Entry &entry = zip.add("d", "data");
        // A data descriptor repeats the checksum and sizes after the entry's data. Its CRC of 7
        // contradicts the central directory here, and neither copy may silently win.
        entry.descriptor = true;
        entry.descriptorCrc = 7;
        QTest::newRow("descriptor differs")
            << zip.build() << "ZIP data descriptor and central metadata differ.";
    }
    {
        ZipBuilder zip;
        // In a deflate stream the low three bits of 0xff mean a final block of the reserved type
        // 3, so decoding fails at the first block.
        zip.add("bad", "x").rawData = QByteArray("\xff\xff\xff\xff", 4);
        QTest::newRow("corrupt deflate") << zip.build() << "ZIP entry data is corrupt: bad";
    }
    {
        QByteArray bytes = single("a/b.txt", "hello");
        // Overwrites the P of the "PK" signature that opens the first local header and leaves the
        // central directory intact.
        bytes[0] = 'Q';
        QTest::newRow("local signature") << bytes << "ZIP local-file header is malformed.";
    }
    // Flag 0x0800 declares the name to be UTF-8, but 0xC3 starts a two-byte sequence and nothing
    // follows it.
    QTest::newRow("utf-8 flag with malformed name") << [] {
        ZipBuilder zip;
        zip.add("caf\xC3").flags = 0x0800;
        return zip.build();
    }() << "ZIP entry name is not valid UTF-8.";
}

// Some defects show up only while data is being decoded, after output may have begun. The two tree
// checks therefore demand that the stage is still empty and that no temporary item is left beside
// it.
void TestSafeZip::refusesHostileArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);
    const QString path = writeArchive(archive);
    expectFailure<UpdateFormatError>([&] { await(SafeZipExtractor().extract(path, m_stage, m_linux)); },
                                     message);
    QCOMPARE(treeOf(m_stage), QStringList());
    QCOMPARE(treeOf(m_dir->path()), (QStringList{QStringLiteral("archive.zip"), QStringLiteral("stage")}));
}

// Unusual archives that are still valid, each with the full tree expected in the stage.
void TestSafeZip::acceptsEdgeArchives_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("empty archive") << ZipBuilder().build() << QStringList();
    {
        ZipBuilder zip;
        zip.add("d", "descriptor with signature").descriptor = true;
        // The signature before a data descriptor is optional in the ZIP format, so d and e cover
        // both layouts. Entry s uses method 0, data stored without compression.
        ZipBuilder::Entry &bare = zip.add("e", "descriptor without signature");
        bare.descriptor = true;
        bare.descriptorSignature = false;
        zip.add("s", "stored").method = 0;
        QTest::newRow("data descriptors and stored data") << zip.build() << QStringList{"d", "e", "s"};
    }
    // 0xE9 is é in Latin-1 and no complete UTF-8 sequence, so a name without the flag must not be
    // decoded as UTF-8.
    QTest::newRow("latin-1 name without the utf-8 flag")
        << single("caf\xE9") << QStringList{QString::fromUtf8("café")};
    // The reserved names are guarded only at the top of the stage; the same name in a subdirectory
    // is ordinary content.
    QTest::newRow("reserved name below the top")
        << single("sub/.desktop_updater_stage_provenance.json")
        << QStringList{"sub", "sub/.desktop_updater_stage_provenance.json"};
    {
        ZipBuilder zip;
        zip.add("x", "1");
        // The nine-byte comment puts the start of the 22-byte end record 31 bytes before the end
        // of the file, so the reader has to search for it.
        zip.comment = "a comment";
        zip.forceZip64End = true;
        QTest::newRow("zip64 end records and a comment") << zip.build() << QStringList{"x"};
    }
}

void TestSafeZip::acceptsEdgeArchives()
{
    QFETCH(QByteArray, archive);
    QFETCH(QStringList, tree);
    const QString path = writeArchive(archive);
    await(SafeZipExtractor().extract(path, m_stage, m_empty));
    QCOMPARE(treeOf(m_stage), tree);
}

// The limit itself is allowed, as the counterpart to the row that is one byte above it. Only
// preflight is called: it reads metadata, whereas extraction would find one decoded byte where
// 4294967296 are declared.
void TestSafeZip::preflightAcceptsAnEntryAtTheLimit()
{
    ZipBuilder zip;
    zip.add("at-limit", "x").declaredSize = SafeZipExtractor::maxEntryUncompressedBytes;
    const auto records = SafeZipExtractor().preflight(writeArchive(zip.build()), true);
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records.front().uncompressedSize, SafeZipExtractor::maxEntryUncompressedBytes);
}

// Names of the largest length, nested as deep as a name can be. Looking up
// every directory prefix of every name costs the square of a name's length
// per entry; this archive took longer than the test's time-out that way.
void TestSafeZip::preflightChecksDeepPathsOnce()
{
    // The prefix takes 64000 bytes, so even the longest name used here, 64007 bytes, fits the
    // 16-bit name length of a ZIP header.
    const QByteArray deep = QByteArray("d/").repeated(32000);
    ZipBuilder zip;
    for (int i = 0; i < 150; ++i)
        zip.add(deep + QByteArray::number(i), "x");
    QCOMPARE(SafeZipExtractor().preflight(writeArchive(zip.build()), true).size(), size_t(150));

    // Entry 7 is already a file, so the conflict must still be found at the end of a very deep
    // path. The builder keeps its earlier entries, and the new archive overwrites the one just
    // checked.
    zip.add(deep + "7/below", "y");
    const QString path = writeArchive(zip.build());
    expectFailure<UpdateFormatError>([&] { SafeZipExtractor().preflight(path, true); },
                                     QStringLiteral("ZIP entry path is duplicated: ") +
                                         QString::fromLatin1(deep + "7/below"));
}

// The archive has no entry for app/bin or app/data, so extraction has to create those parents
// itself. The leading "./" of the first entry must not produce a second app.
void TestSafeZip::extractsATree()
{
    ZipBuilder zip;
    zip.add("./app/");
    zip.add("app/bin/quorvane", QByteArray(300000, 'q')).unixMode = 0100755;
    zip.add("app/data/version.json", R"({"version":"2.0.0"})");
    zip.add("app/empty", "");
    const QString path = writeArchive(zip.build());
    await(SafeZipExtractor().extract(path, m_stage, m_linux));
    QCOMPARE(treeOf(m_stage), (QStringList{"app", "app/bin", "app/bin/quorvane", "app/data",
                                           "app/data/version.json", "app/empty"}));
    QCOMPARE(readFile(m_stage + QStringLiteral("/app/bin/quorvane")), QByteArray(300000, 'q'));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/app/bin/quorvane")), mode_t(0755));
}

// Reads an archive from an independent writer, so that an error shared by ZipBuilder and the
// extractor cannot hide. It covers deflated data, stored data and an explicit directory, and needs
// python3 on the search path.
void TestSafeZip::extractsAnArchiveMadeByPython()
{
    const QString path = m_dir->filePath(QStringLiteral("archive.zip"));
    const char *script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('pkg/readme.txt', 'hello ' * 1000)\n"
        "    z.writestr(zipfile.ZipInfo('pkg/sub/'), '')\n"
        "    z.writestr('pkg/stored.bin', bytes(range(256)), compress_type=zipfile.ZIP_STORED)\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // Returns false on a time-out and also when the process could not start, which ends the test
    // before it looks for an archive that was never written.
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    await(SafeZipExtractor().extract(path, m_stage, m_linux));
    QCOMPARE(treeOf(m_stage), (QStringList{"pkg", "pkg/readme.txt", "pkg/stored.bin", "pkg/sub"}));
    QCOMPARE(readFile(m_stage + QStringLiteral("/pkg/readme.txt")), QByteArray("hello ").repeated(1000));
}

// Write permission for group and others is removed and the remaining bits are kept: 0666 becomes
// 0644 and 0777 becomes 0755, while 0700 passes unchanged.
void TestSafeZip::appliesModesWithoutWriteBitsForOthers()
{
    ZipBuilder zip;
    zip.add("private/").unixMode = 040700;
    // A directory with mode 0644 has no search bit, and applying it literally would keep even the
    // owner from entering.
    zip.add("plain/").unixMode = 040644;
    zip.add("world-writable", "w").unixMode = 0100666;
    zip.add("private/tool", "t").unixMode = 0100777;
    // Only the file type is set here. Taken literally, the zero permissions would leave a file its
    // owner could not read.
    zip.add("no-mode", "n").unixMode = 0100000;
    const QString path = writeArchive(zip.build());
    await(SafeZipExtractor().extract(path, m_stage, m_linux));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/private")), mode_t(0700));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/plain")), mode_t(0755) & ~::umask(::umask(0)));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/world-writable")), mode_t(0644));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/private/tool")), mode_t(0755));
    QCOMPARE(modeOf(m_stage + QStringLiteral("/no-mode")), mode_t(0644) & ~::umask(::umask(0)));
}

// An existing directory is merged and a file of the same kind is replaced, while staged items the
// archive does not mention stay in place.
void TestSafeZip::mergesIntoAnExistingStage()
{
    QVERIFY(QDir().mkpath(m_stage + QStringLiteral("/app")));
    QFile old(m_stage + QStringLiteral("/app/file"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The name is reserved against archive entries, but the file itself may already lie in the
    // stage and has to survive the merge.
    QFile keep(m_stage + QStringLiteral("/.desktop_updater_artifact.zip"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    ZipBuilder zip;
    zip.add("app/file", "new");
    const QString path = writeArchive(zip.build());
    await(SafeZipExtractor().extract(path, m_stage, m_linux));
    QCOMPARE(readFile(m_stage + QStringLiteral("/app/file")), QByteArray("new"));
    QCOMPARE(treeOf(m_stage), (QStringList{".desktop_updater_artifact.zip", "app", "app/file"}));
}

void TestSafeZip::anEntryBelowTheArtifactNameLeavesTheArtifact()
{
    const QString artifact = m_stage + QStringLiteral("/.desktop_updater_artifact.zip");
    QFile file(artifact);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("the verified artifact");
    file.close();
    ZipBuilder zip;
    // This harmless entry comes first. Its absence from the stage afterwards shows that the whole
    // archive is refused and not just the entry at fault.
    zip.add("app/run", "r");
    zip.add(".desktop_updater_artifact.zip/payload", "not the artifact");
    const QString path = writeArchive(zip.build());
    expectFailure<UpdateFormatError>(
        [&] { await(SafeZipExtractor().extract(path, m_stage, m_linux)); },
        QStringLiteral(
            "ZIP entry uses a reserved updater control-plane file: .desktop_updater_artifact.zip/payload"));
    QCOMPARE(treeOf(m_stage), QStringList{".desktop_updater_artifact.zip"});
    QCOMPARE(readFile(artifact), QByteArray("the verified artifact"));
}

// The columns give the kind of item already staged as app, the entry to merge over it and the tree
// that must remain.
void TestSafeZip::mergeNeverReplacesAnotherKind_data()
{
    QTest::addColumn<QString>("staged");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("tree");
    // Extracting app/run needs app to be a directory, but a file is there.
    QTest::newRow("directory over a file") << "file" << QByteArray("app/run") << QStringList{"app"};
    QTest::newRow("file over a directory")
        << "directory" << QByteArray("app") << QStringList{"app", "app/kept"};
    QTest::newRow("file over a link") << "link" << QByteArray("app") << QStringList{"app"};
}

void TestSafeZip::mergeNeverReplacesAnotherKind()
{
    QFETCH(QString, staged);
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, tree);
    const QString item = m_stage + QStringLiteral("/app");
    if (staged == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(item));
        QFile kept(item + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
    } else if (staged == QLatin1String("file")) {
        QFile file(item);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    } else {
        // The target does not exist. A check that follows links would report nothing at this path,
        // so the link itself has to be recognised.
        QVERIFY(QFile::link(QStringLiteral("elsewhere"), item));
    }
    const QString path = writeArchive(single(entry));
    // The message names the absolute path of the staged item in the way, which for app/run is its
    // parent app.
    expectFailure<UpdateFormatError>(
        [&] { await(SafeZipExtractor().extract(path, m_stage, m_linux)); },
        QStringLiteral("ZIP entry would replace a staged item of another kind: ") + item);
    QCOMPARE(treeOf(m_stage), tree);
    // The tree shows names only, so the content and the link target are compared separately to
    // prove that the item was not swapped for another of the same name.
    if (staged == QLatin1String("file"))
        QCOMPARE(readFile(item), QByteArray("kept"));
    // symLinkTarget returns an absolute path, so the relative target "elsewhere" appears resolved
    // against the stage.
    if (staged == QLatin1String("link"))
        QCOMPARE(QFile::symLinkTarget(item), m_stage + QStringLiteral("/elsewhere"));
}

// The archive is valid, so the platform name alone causes the refusal. Its error type differs from
// that of a malformed archive, which lets callers tell the two apart.
void TestSafeZip::refusesMacOSArchives()
{
    m_macArchive = writeArchive(single("a"));
    QVERIFY_THROWS_EXCEPTION(UpdateUnsupportedError,
                             await(SafeZipExtractor().extract(m_macArchive, m_stage, m_macos)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSafeZip)
#include "tst_safe_zip.moc"
