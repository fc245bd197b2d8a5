// The update helper as the releases before the hand-over contract shipped it
// (the helper of release a01edc8, before the cache's layout 2), rebuilt from
// what its source does for the end-to-end test, which installs it beside an
// earlier version:
//
//   quorvane-update-helper --record <install transaction record>
//
// It takes a prepared transaction, waits for the application to end, copies
// the stage beside the application folder, exchanges the two folders in one
// step, moves the old tree to ".previous-<transaction>", records
// "commitAccepted" with its own process id, and starts the new version
// detached (QProcess::startDetached: not its child), in the home folder,
// with the record's relaunch arguments, no token and output to /dev/null.
// Any change of the record's state counts as the new version's
// confirmation; the new version's process ending first puts the old folder
// back (it knows nothing of the cache), records "rolledBack" with
// "relaunchFailure", and starts the old version the same way. After two
// minutes it leaves the new version in place. It writes the record with the
// fields that release knew, and only those.
//
// With EARLIER_HELPER_START=child it starts both versions as the helpers of
// the releases after it and before the relaunch token did: as its own child
// in a session of its own (posix_spawn with POSIX_SPAWN_SETSID), in the
// record's working folder, with no token either.
//
// EARLIER_HELPER_KILL_AT=exchanged kills it once it has recorded the
// exchange, before it starts the new version; =started right after it
// started it (a logout, a power loss).
#include "updater/core/install/staged_update_provenance.h"
#include "updater/io/staging_directories.h"
#include "updater/native/install_transaction_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

namespace {

const QStringList knownFields{
    QStringLiteral("transactionId"),
    QStringLiteral("state"),
    QStringLiteral("resultCode"),
    QStringLiteral("detail"),
    QStringLiteral("stagingPath"),
    QStringLiteral("stageProvenanceSha256"),
    QStringLiteral("expectedArtifactSha256"),
    QStringLiteral("expectedPackageId"),
    QStringLiteral("updateVersion"),
    QStringLiteral("updateBuildNumber"),
    QStringLiteral("applicationDirectory"),
    QStringLiteral("executableName"),
    QStringLiteral("relaunchArguments"),
    QStringLiteral("previousDirectory"),
    QStringLiteral("clientProcessId"),
    QStringLiteral("helperProcessId"),
    QStringLiteral("inventorySha256"),
};

void dieAt(const char *point)
{
    if (qgetenv("EARLIER_HELPER_KILL_AT") == point)
        ::raise(SIGKILL);
}

bool startsAsChild()
{
    return qEnvironmentVariable("EARLIER_HELPER_START") == QLatin1String("child");
}

QJsonObject readRecord(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

void writeRecord(const QString &path, const QJsonObject &record)
{
    QJsonObject known;
    // The releases that started the new version as their child knew its working folder.
    const QStringList fields =
        knownFields + (startsAsChild() ? QStringList{QStringLiteral("workingDirectory")} : QStringList());
    for (const QString &field : fields) {
        if (record.contains(field))
            known.insert(field, record.value(field));
    }
    const QString temporary = path + QStringLiteral(".writing-%1").arg(::getpid());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QJsonDocument(known).toJson(QJsonDocument::Compact) + '\n');
    file.close();
    ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
}

// As that helper saw it on a desktop whose init reaps at once: a detached
// process that ended is gone, even where nothing has reaped it yet.
bool alive(qint64 processId)
{
    if (processId <= 0 || (::kill(pid_t(processId), 0) != 0 && errno != EPERM))
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = status.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

bool isControlFile(const QString &relative)
{
    return relative == QLatin1String(".desktop_updater_artifact.zip") ||
           relative == QLatin1String(".desktop_updater_release_manifest.json") ||
           relative == StagingDirectories::markerName();
}

bool copyTree(const QString &stage, const QString &target)
{
    if (!QDir().mkdir(target))
        return false;
    QDirIterator it(stage, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(stage).relativeFilePath(source);
        if (isControlFile(relative))
            continue;
        const QString destination = target + QLatin1Char('/') + relative;
        if (QFileInfo(source).isDir()) {
            if (!QDir().mkpath(destination))
                return false;
        } else if (!QFile::copy(source, destination) ||
                   !QFile::setPermissions(destination, QFile::permissions(source))) {
            return false;
        }
    }
    return true;
}

bool exchange(const QString &first, const QString &second)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD,
                       QFile::encodeName(second).constData(), RENAME_EXCHANGE) == 0;
}

qint64 spawnChild(const QString &program, const QStringList &arguments, const QString &folder)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, pointers.front(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : 0;
}

qint64 launch(const QJsonObject &record, const QString &directory)
{
    QStringList arguments;
    for (const QJsonValue &argument : record.value(QStringLiteral("relaunchArguments")).toArray())
        arguments << argument.toString();
    const QString program =
        directory + QLatin1Char('/') + record.value(QStringLiteral("executableName")).toString();
    if (startsAsChild()) {
        const QString working = record.value(QStringLiteral("workingDirectory")).toString();
        return spawnChild(program, arguments, QFileInfo(working).isDir() ? working : QDir::homePath());
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 processId = 0;
    return process.startDetached(&processId) ? processId : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype index = arguments.indexOf(QStringLiteral("--record"));
    if (index < 0 || index + 1 >= arguments.size())
        return 2;
    const QString path = arguments.at(index + 1);
    QJsonObject record = readRecord(path);
    const QString id = record.value(QStringLiteral("transactionId")).toString();
    if (record.value(QStringLiteral("state")).toString() != QLatin1String("prepared"))
        return 1;
    const qint64 client = qint64(record.value(QStringLiteral("clientProcessId")).toDouble());
    for (int i = 0; i < 6000 && alive(client); ++i)
        QThread::msleep(100);
    record.insert(QStringLiteral("helperProcessId"), double(QCoreApplication::applicationPid()));
    writeRecord(path, record);

    const QString folder = record.value(QStringLiteral("applicationDirectory")).toString();
    const QString incoming = QDir::cleanPath(folder) + QStringLiteral(".incoming-") + id;
    const QString previous = QDir::cleanPath(folder) + QStringLiteral(".previous-") + id;
    const StagedUpdateProvenance provenance = StagingDirectories::verifyStagedUpdateProvenance(
        record.value(QStringLiteral("stageProvenanceSha256")).toString(),
        record.value(QStringLiteral("stagingPath")).toString());
    if (!copyTree(record.value(QStringLiteral("stagingPath")).toString(), incoming))
        return 1;
    record.insert(QStringLiteral("inventorySha256"), InstallTransactionRecord::inventoryDigest(incoming));
    writeRecord(path, record);
    if (provenance.entries.empty() || !exchange(incoming, folder) ||
        ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(previous).constData()) != 0)
        return 1;
    record.insert(QStringLiteral("previousDirectory"), previous);
    record.insert(QStringLiteral("state"), QStringLiteral("commitAccepted"));
    record.insert(QStringLiteral("resultCode"), QStringLiteral("accepted"));
    writeRecord(path, record);
    dieAt("exchanged");

    const qint64 started = launch(record, folder);
    dieAt("started");
    for (int i = 0; i < 1200; ++i) {
        const QJsonObject current = readRecord(path);
        if (current.value(QStringLiteral("transactionId")).toString() != id ||
            current.value(QStringLiteral("state")).toString() != QLatin1String("commitAccepted"))
            return 0;
        if (!alive(started))
            break;
        QThread::msleep(100);
    }
    if (alive(started))
        return 0;
    exchange(previous, folder);
    QDir(previous).removeRecursively();
    record.insert(QStringLiteral("previousDirectory"), QString());
    record.insert(QStringLiteral("state"), QStringLiteral("rolledBack"));
    record.insert(QStringLiteral("resultCode"), QStringLiteral("relaunchFailure"));
    record.insert(QStringLiteral("detail"), QStringLiteral("The new version did not start."));
    writeRecord(path, record);
    launch(record, folder);
    return 1;
}
