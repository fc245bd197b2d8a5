#include "updater/native/interrupted_install.h"

#include "cache/unconfirmed_cache.h"
#include "core/app_paths.h"
#include "core/link_arguments.h"
#include "updater/core/errors/update_error.h"
#include "updater/native/helper_stop_points.h"
#include "updater/native/install_transaction_lock.h"
#include "updater/native/relaunch_hand_over.h"
#include "updater/native/start_notice.h"

#include <QCoreApplication>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using State = NativeInstallTransactionStatus::State;

QString InterruptedInstall::recordPath()
{
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater/") +
           InstallTransactionRecord::fileName();
}

bool InterruptedInstall::awaitsTakeOver(const InstallTransactionRecord &record,
                                        const QString &applicationDirectory)
{
    const QString folder = QFileInfo(record.applicationDirectory).canonicalFilePath();
    // A prepared record with a deadline was about to be exchanged, or was.
    const bool exchanged =
        record.state == State::commitAccepted || (record.state == State::prepared && record.confirmBy != 0);
    return exchanged && !folder.isEmpty() && folder == QFileInfo(applicationDirectory).canonicalFilePath() &&
           !record.helperRunning() && record.holdsTarget(folder);
}

std::optional<InstallTransactionRecord> InterruptedInstall::takeOver(const QString &recordPath)
{
    const InstallTransactionLock lock(recordPath);
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath);
    if (!record || !awaitsTakeOver(*record, record->applicationDirectory))
        return std::nullopt;
    HelperStopPoints::reach(10);
    if (record->state == State::prepared && !record->finishExchange())
        return std::nullopt;
    record->helperProcessId = ::getpid();
    try {
        record->write(recordPath);
    } catch (const UpdateError &) {
        // A full disk: the install is still taken over, and its previous
        // version put back if need be, unrecorded.
    }
    return record;
}

// A start made while the helper waits for the new version's window would
// only knock at a version that may never answer: the person is told what
// happens, and the helper opens one version or the other by itself.
[[noreturn]] void InterruptedInstall::tellAndEnd(int argc, char *argv[], const QString &path)
{
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(path);
    const QString version = record ? record->updateVersion : QString();
    std::fprintf(stderr,
                 "quorvane: the update to version %s is being checked; the application opens by "
                 "itself in a moment\n",
                 qPrintable(version));
    int count = argc;
    const QCoreApplication application(count, argv);
    const uint notice = StartNotice::startedDuringCheck(version, record ? record->startNoticeId : 0);
    try {
        // Whatever settles the start withdraws the notice the record names;
        // a start settled while the notice went up leaves it to this process.
        const InstallTransactionLock lock(path);
        const std::optional<InstallTransactionRecord> before = std::move(record);
        record = InstallTransactionRecord::read(path);
        if (!record || (before && record->transactionId != before->transactionId) || record->settled()) {
            StartNotice::withdrawShown(notice);
        } else if (notice != 0 && record->startNoticeId != notice) {
            record->startNoticeId = notice;
            record->write(path);
        }
    } catch (const std::exception &) {
        // Unrecorded, the notice expires as the desktop decides.
    }
    std::exit(0);
}

void InterruptedInstall::handOver(int argc, char *argv[])
{
    const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const QString path = recordPath();
    const QString token = RelaunchHandOver::takeToken();
    std::optional<InstallTransactionRecord> record;
    try {
        const RelaunchHandOver::Start start = RelaunchHandOver::settle(path, folder, token);
        if (start == RelaunchHandOver::Start::secondLaunch)
            tellAndEnd(argc, argv, path);
        record = InstallTransactionRecord::read(path);
        if (start == RelaunchHandOver::Start::relaunch && record)
            UnconfirmedCache::startAwaitedBy(record->transactionId);
    } catch (const std::exception &) {
        // A damaged record is the application's to report; the start goes on.
        return;
    }
    if (!record || !awaitsTakeOver(*record, folder))
        return;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const QStringList relaunched = LinkArguments::without(arguments);
    // This release's helper, else the one of the previous tree: set aside,
    // or still at the incoming name when the helper died right after the exchange.
    const QStringList helpers{
        folder + QLatin1Char('/') + InstallTransactionRecord::helperName(),
        record->previousDirectoryPath() + QLatin1Char('/') + InstallTransactionRecord::helperName(),
        record->incomingDirectory() + QLatin1Char('/') + InstallTransactionRecord::helperName()};
    for (const QString &helper : helpers) {
        std::vector<QByteArray> words{QFile::encodeName(helper), QByteArrayLiteral("--resume"),
                                      QByteArrayLiteral("--record"), QFile::encodeName(path),
                                      QByteArrayLiteral("--")};
        for (const QString &argument : relaunched)
            words.push_back(QFile::encodeName(argument));
        std::vector<char *> pointers;
        for (QByteArray &word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        if (QFileInfo(helper).isExecutable())
            ::execv(pointers.front(), pointers.data());
    }
    std::fprintf(stderr, "quorvane: an interrupted update could not be handed to its helper\n");
}
