/*
 * Decides whether a start of the application is the one an update helper waits for, by setting the
 * install record against the folder, token and process id of that start. settle reads the record
 * and judges it with of, then does both again under the transaction lock, so its answer rests on
 * the record as it stands then. A relaunch judged without a recorded token leaves its process id
 * in the record, where of finds it at the next start.
 */
#include "updater/native/relaunch_hand_over.h"

#include "updater/core/errors/update_error.h"
#include "updater/native/install_transaction_lock.h"

#include <QFileInfo>
#include <QUuid>
#include <cstdlib>
#include <unistd.h>

using State = NativeInstallTransactionStatus::State;

QString RelaunchHandOver::newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString RelaunchHandOver::takeToken()
{
    // The value must be read before unsetenv drops it; a second call in the same process returns
    // an empty token.
    const QString token = qEnvironmentVariable(tokenVariable().constData());
    ::unsetenv(tokenVariable().constData());
    return token;
}

bool RelaunchHandOver::runsFrom(qint64 processId, const QString &applicationDirectory)
{
    if (processId <= 0)
        return false;
    // The link resolves to nothing for a process that has ended or whose program file is gone, so
    // such a process holds no claim. The folder must match exactly and be canonical already: a
    // program in a subfolder does not count.
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).canonicalFilePath();
    return !program.isEmpty() && QFileInfo(program).path() == applicationDirectory;
}

RelaunchHandOver::Start RelaunchHandOver::of(const InstallTransactionRecord &record,
                                             const QString &applicationDirectory, const QString &token,
                                             qint64 processId)
{
    const QString folder = QFileInfo(record.applicationDirectory).canonicalFilePath();
    // A prepared record with a deadline was about to be exchanged, or was.
    const bool exchanged =
        record.state == State::commitAccepted || (record.state == State::prepared && record.confirmBy != 0);
    if (!exchanged || record.firstFrameShown || folder.isEmpty() ||
        folder != QFileInfo(applicationDirectory).canonicalFilePath() || !record.helperRunning() ||
        !record.holdsTarget(folder))
        return Start::notAwaited;
    // A recorded token decides alone; the process ids are not looked at.
    if (!record.relaunchToken.isEmpty())
        return token == record.relaunchToken ? Start::relaunch : Start::secondLaunch;
    // With 4100 recorded and still running from the folder, a start as 4200 is a second launch;
    // once 4100 has ended, 4200 is the relaunch.
    const bool claimedElsewhere =
        record.relaunchProcessId != processId && runsFrom(record.relaunchProcessId, folder);
    return claimedElsewhere ? Start::secondLaunch : Start::relaunch;
}

RelaunchHandOver::Start RelaunchHandOver::settle(const QString &recordPath,
                                                 const QString &applicationDirectory, const QString &token)
{
    const qint64 self = qint64(::getpid());
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath);
    if (!record || of(*record, applicationDirectory, token, self) == Start::notAwaited)
        return Start::notAwaited;
    // Declared outside the try block so that the lock is still held during the write below.
    std::optional<InstallTransactionLock> lock;
    try {
        lock.emplace(recordPath);
        // Another start may have recorded itself since the first read, so the record is read again
        // under the lock.
        record = InstallTransactionRecord::read(recordPath);
    } catch (const UpdateError &) {
        // Without its lock (a full disk) the record is only read.
    }
    if (!record)
        return Start::notAwaited;
    const Start start = of(*record, applicationDirectory, token, self);
    if (start == Start::relaunch && lock && record->relaunchToken.isEmpty() &&
        record->relaunchProcessId != self) {
        record->relaunchProcessId = self;
        try {
            record->write(recordPath);
        } catch (const UpdateError &) {
            // Unrecorded, a second launch meanwhile counts as the relaunch too.
        }
    }
    return start;
}
