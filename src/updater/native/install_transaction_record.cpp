/*
 * Loads and stores the install transaction as one JSON object and carries its state through the
 * swap. finishExchange marks the exchanged folders as accepted, then complete or rollBack settles
 * the transaction. These three change the object in memory, so the caller has to write it
 * afterwards for the new state to last. The folder names are derived from the application folder
 * and the transaction id, so a later process that reads the record finds the same folders again.
 */
#include "updater/native/install_transaction_record.h"

#include "core/durable_file.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/install/staged_update_provenance.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/io/staging_directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// For the fields a record cannot do without: a missing key fails like a value of another type,
// while an empty string passes.
QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw UpdateFormatError(
            QStringLiteral("Install transaction record %1 must be a string.").arg(QLatin1String(key)));
    return value.toString();
}

} // namespace

// A missing file is the one case that gives none; a file that cannot be opened, is no JSON object
// or lacks a required string throws. Optional fields that are absent fall back to empty, 0 or
// false.
std::optional<InstallTransactionRecord> InstallTransactionRecord::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        throw UpdateFormatError(QStringLiteral("Install transaction record must be a JSON object."));
    const QJsonObject object = document.object();
    InstallTransactionRecord record;
    record.transactionId = text(object, "transactionId");
    const NativeInstallTransactionStatus status =
        NativeInstallTransactionStatus::fromJson(object.toVariantMap());
    record.state = status.state;
    record.resultCode = status.resultCode;
    record.detail = object.value(QStringLiteral("detail")).toString();
    record.failureCause =
        InstallFailureCauses::fromName(object.value(QStringLiteral("failureCause")).toString());
    record.stagingPath = text(object, "stagingPath");
    record.stageProvenanceSha256 = text(object, "stageProvenanceSha256");
    record.expectedArtifactSha256 = text(object, "expectedArtifactSha256");
    record.expectedPackageId = text(object, "expectedPackageId");
    record.updateVersion = text(object, "updateVersion");
    const QJsonValue build = object.value(QStringLiteral("updateBuildNumber"));
    // write stores null for an unset build number, which is no double, so the field stays unset
    // after a round trip.
    if (build.isDouble())
        record.updateBuildNumber = qint64(build.toDouble());
    record.applicationDirectory = text(object, "applicationDirectory");
    record.executableName = text(object, "executableName");
    record.workingDirectory = object.value(QStringLiteral("workingDirectory")).toString();
    for (const QJsonValue &argument : object.value(QStringLiteral("relaunchArguments")).toArray())
        record.relaunchArguments << argument.toString();
    record.previousDirectory = object.value(QStringLiteral("previousDirectory")).toString();
    // JSON numbers are doubles, exact for whole numbers up to 2^53, far above process ids and
    // millisecond times. An absent id becomes 0, which helperRunning takes as no helper.
    record.clientProcessId = qint64(object.value(QStringLiteral("clientProcessId")).toDouble());
    record.helperProcessId = qint64(object.value(QStringLiteral("helperProcessId")).toDouble());
    record.inventorySha256 = object.value(QStringLiteral("inventorySha256")).toString();
    record.confirmBy = qint64(object.value(QStringLiteral("confirmBy")).toDouble());
    record.firstFrameShown = object.value(QStringLiteral("firstFrameShown")).toBool();
    record.relaunchToken = object.value(QStringLiteral("relaunchToken")).toString();
    record.relaunchProcessId = qint64(object.value(QStringLiteral("relaunchProcessId")).toDouble());
    record.startNoticeId = uint(object.value(QStringLiteral("startNoticeId")).toDouble());
    return record;
}

// Writes a temporary file beside the record and renames it over the old one, so a reader finds
// either the whole old record or the whole new one. A failure throws and leaves the old record in
// place.
void InstallTransactionRecord::write(const QString &path) const
{
    QJsonObject object{
        {QStringLiteral("transactionId"), transactionId},
        {QStringLiteral("state"), NativeInstallTransactionStatus::stateName(state)},
        {QStringLiteral("resultCode"), NativeInstallTransactionStatus::resultCodeName(resultCode)},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("stagingPath"), stagingPath},
        {QStringLiteral("stageProvenanceSha256"), stageProvenanceSha256},
        {QStringLiteral("expectedArtifactSha256"), expectedArtifactSha256},
        {QStringLiteral("expectedPackageId"), expectedPackageId},
        {QStringLiteral("updateVersion"), updateVersion},
        {QStringLiteral("updateBuildNumber"),
         updateBuildNumber ? QJsonValue(double(*updateBuildNumber)) : QJsonValue()},
        {QStringLiteral("applicationDirectory"), applicationDirectory},
        {QStringLiteral("executableName"), executableName},
        {QStringLiteral("workingDirectory"), workingDirectory},
        {QStringLiteral("relaunchArguments"), QJsonArray::fromStringList(relaunchArguments)},
        {QStringLiteral("previousDirectory"), previousDirectory},
        {QStringLiteral("clientProcessId"), double(clientProcessId)},
        {QStringLiteral("helperProcessId"), double(helperProcessId)},
        {QStringLiteral("inventorySha256"), inventorySha256},
        {QStringLiteral("confirmBy"), double(confirmBy)},
        {QStringLiteral("firstFrameShown"), firstFrameShown},
        {QStringLiteral("relaunchToken"), relaunchToken},
        {QStringLiteral("relaunchProcessId"), double(relaunchProcessId)},
        {QStringLiteral("startNoticeId"), double(startNoticeId)},
    };
    if (failureCause)
        object.insert(QStringLiteral("failureCause"), InstallFailureCauses::name(*failureCause));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    QDir().mkpath(QFileInfo(path).path());
    // The process id keeps two processes from writing into the same temporary file; O_TRUNC below
    // clears one left over from an earlier run with the same id.
    const QString temporary = path + QStringLiteral(".writing-%1").arg(::getpid());
    // The system's reason travels with the failure: a full disk is told as such.
    errno = 0;
    const DurableFile::Outcome outcome = DurableFile::write(temporary, bytes, O_CREAT | O_TRUNC);
    if (outcome == DurableFile::Outcome::notOpened)
        throw UpdateFileSystemError::fromErrno(
            QStringLiteral("Cannot create the install transaction record."), temporary);
    if (outcome != DurableFile::Outcome::written || !DurableFile::rename(temporary, path)) {
        // Saved first, since removing the temporary file can change errno.
        const int error = errno;
        DurableFile::remove(temporary);
        const QString what = QStringLiteral("Cannot write the install transaction record.");
        // Still 0 from the reset above means that no system call gave a reason, so the error goes
        // out without one.
        if (error == 0)
            throw UpdateFileSystemError(what, path);
        throw UpdateFileSystemError::fromErrorNumber(what, path, error);
    }
}

NativeInstallTransactionStatus InstallTransactionRecord::status() const
{
    NativeInstallTransactionStatus status;
    status.transactionId = transactionId;
    status.state = state;
    status.resultCode = resultCode;
    if (!detail.isEmpty())
        status.detail = detail;
    status.failureCause = failureCause;
    // The two folders are reported just for the state in which a person has to sort them out by
    // hand.
    if (state == NativeInstallTransactionStatus::State::manualActionRequired) {
        status.applicationDirectory = applicationDirectory;
        status.previousDirectory = previousDirectory;
    }
    return status;
}

// Completes the step after the exchange, when the old tree lies at the incoming path: with
// /opt/app and id 42, /opt/app.incoming-42 becomes /opt/app.previous-42. On false the fields are
// unchanged.
bool InstallTransactionRecord::finishExchange()
{
    const QString old = incomingDirectory();
    // A call after an interruption may find the old tree already moved; the rename is then skipped
    // and the fields are still brought up to date.
    if (QFileInfo::exists(old) && !QFileInfo::exists(previousDirectoryPath()) &&
        ::rename(QFile::encodeName(old).constData(),
                 QFile::encodeName(previousDirectoryPath()).constData()) != 0)
        return false;
    // Both names lie in the application folder's parent, so this one sync covers the rename before
    // the state says that it happened.
    DurableFile::syncFolder(QFileInfo(applicationDirectory).path());
    previousDirectory = previousDirectoryPath();
    state = NativeInstallTransactionStatus::State::commitAccepted;
    resultCode = NativeInstallTransactionStatus::ResultCode::accepted;
    return true;
}

// Prepared and commitAccepted are the two open states; any other counts as settled,
// manualActionRequired included.
bool InstallTransactionRecord::settled() const
{
    return state != NativeInstallTransactionStatus::State::prepared &&
           state != NativeInstallTransactionStatus::State::commitAccepted;
}

// Accepts the new version and gives up the way back. On false nothing has changed: the previous
// tree and the state stay, so a rollback remains possible.
bool InstallTransactionRecord::complete()
{
    // Without a recorded digest the check is skipped; otherwise the installed tree must still
    // match it before the old one is deleted.
    if (!inventorySha256.isEmpty() && inventoryDigest(applicationDirectory) != inventorySha256)
        return false;
    if (!previousDirectory.isEmpty())
        QDir(previousDirectory).removeRecursively();
    previousDirectory.clear();
    state = NativeInstallTransactionStatus::State::completed;
    resultCode = NativeInstallTransactionStatus::ResultCode::succeeded;
    detail.clear();
    return true;
}

// Records the outcome and moves no folder; the previous tree must be put back separately. The
// previous folder is forgotten here, as its tree is meant to be the application again.
void InstallTransactionRecord::rollBack(NativeInstallTransactionStatus::ResultCode code,
                                        InstallFailureCause cause, const QString &why)
{
    previousDirectory.clear();
    state = NativeInstallTransactionStatus::State::rolledBack;
    resultCode = code;
    failureCause = cause;
    detail = why;
}

QString InstallTransactionRecord::incomingDirectory() const
{
    // cleanPath drops a trailing slash. Without it "/opt/app/" and id 42 would give
    // "/opt/app/.incoming-42", inside the application folder instead of beside it.
    return QDir::cleanPath(applicationDirectory) + QStringLiteral(".incoming-") + transactionId;
}

// A sibling of the incoming folder, so finishExchange can move the tree with a plain rename
// instead of a copy.
QString InstallTransactionRecord::previousDirectoryPath() const
{
    return QDir::cleanPath(applicationDirectory) + QStringLiteral(".previous-") + transactionId;
}

// Hashes the canonical JSON of the folder's inventory, so equal inventories give equal digests and
// complete can compare the result as text.
QString InstallTransactionRecord::inventoryDigest(const QString &directory)
{
    return CanonicalJson::sha256(
        StagedUpdateProvenance::entriesJson(StagingDirectories::inventory(directory)));
}

// Reads the version a tree states about itself. A version file that is missing or cannot be opened
// gives a default DesktopVersionInfo instead of an error.
DesktopVersionInfo InstallTransactionRecord::treeVersion(const QString &directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("data/assets/version.json")));
    if (!file.open(QIODevice::ReadOnly))
        return DesktopVersionInfo();
    const UpdateJsonValue document = UpdateJsonReader::parse(file.readAll());
    const auto textOf = [&document](const char *key) -> std::optional<QString> {
        const UpdateJsonValue value = document.member(QLatin1String(key));
        // A null member is handed on as no value, not as text.
        return value.isNull() ? std::nullopt : std::optional<QString>(value.textForm());
    };
    return DesktopVersionInfo::fromParts(textOf("version"), textOf("build_number"));
}

// Name and build number must both match, so a tree of the same version from another build does not
// count as the target.
bool InstallTransactionRecord::holdsTarget(const QString &directory) const
{
    const DesktopVersionInfo version = treeVersion(directory);
    return version.name() == updateVersion && version.buildNumber() == updateBuildNumber;
}

// A process id can be reused after the helper ends, so a live process is not enough: its program
// must also bear the helper's file name.
bool InstallTransactionRecord::helperRunning() const
{
    if (helperProcessId <= 0)
        return false;
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(helperProcessId));
    // The entry under /proc is gone once the process has ended and been reaped, so a failed open
    // counts as not running.
    if (!commandLine.open(QIODevice::ReadOnly))
        return false;
    // The arguments are separated by zero bytes: "/opt/x", zero, "--run", zero yields "/opt/x",
    // whose file name "x" is compared. A zombie's command line is empty and gives an empty name.
    const QByteArray program = commandLine.readAll().split('\0').value(0);
    return QFileInfo(QFile::decodeName(program)).fileName() == helperName();
}
