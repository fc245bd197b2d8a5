/*
 * Checks that changes to a folder's entries are flushed to disk in the right order. The test
 * program defines its own rename, unlink and fsync, which the dynamic linker finds ahead of the C
 * library's; each passes the call on and adds an event to a shared list. The test makes one change
 * through the record or the marker store, then walks the list and demands a flush of the folder
 * after each rename or removal. The list is emptied between preparation and the change, so
 * preparation does not count.
 */
#include "update_test_support.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/native/install_transaction_record.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Every rename and removal of this process is seen here, together with each
// flush of a folder, in the order the calls are made.
namespace {

// sync is true for a flush of the folder itself and false for a rename or removal in it.
struct EntryEvent {
    bool sync;
    std::string folder;
};

std::vector<EntryEvent> &events()
{
    // Made on first use, so a wrapper called before this file's own statics are set up still finds
    // a list.
    static std::vector<EntryEvent> list;
    return list;
}

template <typename Function> Function real(const char *name)
{
    // RTLD_NEXT searches after this program, so it finds the library's function; an ordinary
    // lookup would find the wrapper again and call itself without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void changed(const char *path)
{
    events().push_back({false, QFileInfo(QFile::decodeName(path)).absolutePath().toStdString()});
}

} // namespace

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto call = real<int (*)(const char *, const char *)>("rename");
    const int result = call(from, to);
    // A rename that failed changed no entry and needs no flush. For one that succeeded, the folder
    // of the target counts.
    if (result == 0)
        changed(to);
    return result;
}

extern "C" int unlink(const char *path) noexcept
{
    static const auto call = real<int (*)(const char *)>("unlink");
    const int result = call(path);
    if (result == 0)
        changed(path);
    return result;
}

extern "C" int fsync(int fd)
{
    static const auto call = real<int (*)(int)>("fsync");
    struct stat status {};
    // Only flushes of folders are noted. Flushing the file itself does not save its name in the
    // folder, so it must not pass for one.
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // Turns the descriptor back into the folder's path. readlink adds no ending zero, so the
        // text is built from the returned length.
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0)
            events().push_back({true, std::string(target, size_t(length))});
    }
    return call(fd);
}

namespace {

UpdateInstallRecoveryMarker marker(const QString &version)
{
    return UpdateInstallRecoveryMarker::pendingV3(
        QStringLiteral("1.0.0+3"), *Moment::parse(QStringLiteral("2030-05-06T07:08:09.123456+01:00")),
        QStringLiteral("report"), QStringLiteral("com.quorvane.app"),
        QStringLiteral("ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01ab01"),
        QStringLiteral("/tmp/desktop_updater_stage_x"),
        QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), qint64(20), version);
}

// Only the id and the state are set, which is enough to write a file; the rest keeps its defaults.
InstallTransactionRecord record(NativeInstallTransactionStatus::State state)
{
    InstallTransactionRecord record;
    record.transactionId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    record.state = state;
    return record;
}

} // namespace

// The record and the marker are replaced by renames and removed by unlinks;
// each such change is flushed to the folder before the next one, and before
// the call returns, so a power loss never brings an older file back.
class TestFolderEntryFlush : public QObject {
    Q_OBJECT

private slots:
    void flushesEachChange_data();
    void flushesEachChange();
};

void TestFolderEntryFlush::flushesEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("record written") << "record written";
    QTest::newRow("record replaced") << "record replaced";
    QTest::newRow("marker written") << "marker written";
    QTest::newRow("marker replaced") << "marker replaced";
    QTest::newRow("marker cleared") << "marker cleared";
}

void TestFolderEntryFlush::flushesEachChange()
{
    QFETCH(QString, change);
    QTemporaryDir temp;
    // The kernel reports resolved paths for descriptors, while changed() takes the path as the
    // caller wrote it. Starting from the resolved folder makes both texts equal, even if the
    // temporary folder is reached through a link.
    const QString folder = QDir(temp.path()).canonicalPath();
    const QString recordPath = folder + QLatin1Char('/') + InstallTransactionRecord::fileName();
    JsonFileUpdateRecoveryStore store(folder + QStringLiteral("/pending-install-stable.json"));
    using State = NativeInstallTransactionStatus::State;
    // The cases that replace or clear need a file to begin with; the two "written" cases start in
    // an empty folder.
    if (change == QLatin1String("record replaced"))
        record(State::prepared).write(recordPath);
    if (change == QLatin1String("marker replaced") || change == QLatin1String("marker cleared"))
        await(store.writePendingInstall(marker(QStringLiteral("2.0.0"))));

    events().clear();
    if (change.startsWith(QLatin1String("record")))
        record(State::commitAccepted).write(recordPath);
    else if (change == QLatin1String("marker cleared"))
        await(store.clearPendingInstall(QStringLiteral("stable")));
    else
        await(store.writePendingInstall(marker(QStringLiteral("3.0.0"))));
    // A copy, so that calls made from here on cannot change the list while it is walked.
    const std::vector<EntryEvent> seen = events();

    const std::string name = folder.toStdString();
    int changes = 0;
    bool unflushed = false;
    // Change, flush, change, flush passes. Change, change, flush fails at the second change,
    // because a power loss between the two could keep the later one without the earlier.
    for (const EntryEvent &event : seen) {
        if (event.folder != name)
            continue;
        if (event.sync) {
            unflushed = false;
            continue;
        }
        QVERIFY2(!unflushed, "a change followed another before the folder was flushed");
        unflushed = true;
        ++changes;
    }
    // Without this the test would also pass if no rename or removal had been seen at all.
    QVERIFY(changes > 0);
    QVERIFY2(!unflushed, "the last change was not flushed");
}

QTEST_GUILESS_MAIN(TestFolderEntryFlush)
#include "tst_folder_entry_flush.moc"
