// The client of the end-to-end update test: the update controller with the
// real Linux native side and recovery store, trusting the test's key. It
// appends "<version> <state> <failure>" to the result file once its start
// has settled, preceded by "rolled back <version> <cause>" when the start
// found a rolled-back install; when an update is offered and no rollback is
// to be told it downloads it and hands it off, and the native side ends it.
// A start that the native side ends because it still holds the install
// appends nothing. A line written by a process whose executable was removed
// (it ran from a tree swapped out under it) ends in " from a removed folder".
// Its first code hands an interrupted install over, as the application's does.
//
//   update_e2e_client --feed URL --key-id ID --public-key KEY --result FILE [--corrupt-stage |
//   --settle-record]
//
// Started without arguments (as the desktop entry starts the application),
// it takes them from UPDATE_E2E_ARGUMENTS, one a line.
//
// --settle-record marks the handed-off transaction cancelled once the helper
// runs and before the client ends, as another start of the application does
// when it finds the transaction still prepared.
//
// A client whose tree holds data/assets/upgrades-the-cache is a release that
// upgrades the cache at its first start, where a message is typed that waits
// to be sent, and then ends with status 3 before its start is confirmed.
//
//   update_e2e_client --send-pending FILE
//
// sends the cache's messages that wait to be sent: for each it appends
// "sent <id>" to FILE and takes the service's confirmation.
//
// A tree whose "data/assets/e2e-start" names a way to start is a release
// that starts that way while its install waits for it, as a version with a
// window does (its start confirmed by its first frame and a settle time):
//   close   its first frame shows, and the person closes the window at once
//   hang    it never shows a frame, and leaves two processes of its tree
//           running (one in its process group, one that left it), whose ids
//           it appends to $HOME/lingering.txt
//   quiet   it ends cleanly at once, without a window
//   cache   it opens the cache and types a message that waits to be sent
//           ("typed-in-2.0.0"), then starts as a client without a window
#include "cache/app_database.h"
#include "cache/chat_message_repository.h"
#include "core/app_paths.h"
#include "update_helper_process.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/install/install_failure_cause.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/method_channel_desktop_updater.h"
#include "updater/native/install_transaction_record.h"
#include "updater/native/interrupted_install.h"
#include "updater/native/linux_native_installer.h"
#include "updater/native/start_confirmation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <unistd.h>

namespace {

void settleRecord()
{
    const QString path = AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater/") +
                         InstallTransactionRecord::fileName();
    std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(path);
    if (!record)
        return;
    record->state = NativeInstallTransactionStatus::State::cancelled;
    record->resultCode = NativeInstallTransactionStatus::ResultCode::succeeded;
    record->detail = QStringLiteral("The update helper did not take the transaction over.");
    record->failureCause = InstallFailureCause::startedAgain;
    record->write(path);
}

// Settles the record once the helper runs and has had the time to read it,
// then ends.
void settleAndEnd()
{
    if (!updateHelperRunning(QCoreApplication::applicationDirPath())) {
        QTimer::singleShot(20, settleAndEnd);
        return;
    }
    QTimer::singleShot(500, [] {
        settleRecord();
        QCoreApplication::exit(0);
    });
}

// The relaunched client gets this one's arguments.
LinuxNativeInstaller::Paths relaunchingPaths()
{
    LinuxNativeInstaller::Paths paths = LinuxNativeInstaller::processPaths();
    paths.relaunchArguments = QCoreApplication::arguments().mid(1);
    return paths;
}

class NativeSide : public MethodChannelDesktopUpdater {
public:
    NativeSide(bool settleFirst, StartConfirmation *confirmation)
        : MethodChannelDesktopUpdater(&m_installer)
        , m_installer(relaunchingPaths())
    {
        if (settleFirst)
            m_installer.setApplicationEnd(settleAndEnd);
        else
            m_installer.setApplicationEnd([] { QCoreApplication::exit(0); });
        m_installer.setStartConfirmation(confirmation);
    }

private:
    LinuxNativeInstaller m_installer;
};

// How this tree starts while an install waits for it; empty for a start
// that confirms at once.
QString startWay()
{
    std::optional<InstallTransactionRecord> record;
    try {
        record = InstallTransactionRecord::read(InterruptedInstall::recordPath());
    } catch (const std::exception &) {
        return QString();
    }
    if (!record || record->state != NativeInstallTransactionStatus::State::commitAccepted)
        return QString();
    QFile way(QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/e2e-start"));
    return way.open(QIODevice::ReadOnly) ? QString::fromUtf8(way.readAll()).trimmed() : QString();
}

void noteLingering(qint64 processId)
{
    QFile file(QDir::homePath() + QStringLiteral("/lingering.txt"));
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(processId) + '\n');
}

// Two processes of this tree that would outlive it: a child in its process
// group and one started detached, in a session of its own.
void leaveProcessesBehind()
{
    noteLingering(::getpid());
    auto *child = new QProcess(QCoreApplication::instance());
    child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--linger")});
    if (child->waitForStarted())
        noteLingering(child->processId());
    qint64 detached = 0;
    if (QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--linger")}, {},
                                &detached))
        noteLingering(detached);
}

QString option(const QStringList &arguments, const QString &name)
{
    const qsizetype index = arguments.indexOf(name);
    return index >= 0 ? arguments.value(index + 1) : QString();
}

void appendResult(const QString &path, const QString &line)
{
    char executable[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    const bool removed = length > 0 && QByteArray(executable, length).endsWith(" (deleted)");
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + (removed ? " from a removed folder" : "") + '\n');
}

// The exit status, or none after a hand-off: then the native side ends the
// process, as it ends the application.
QCoro::Task<std::optional<int>> run(DesktopUpdaterController *controller, QString resultPath,
                                    bool corruptStage)
{
    co_await controller->waitForStart();
    const std::optional<UpdateProblemReport> &rollback = controller->rollbackNotice();
    if (rollback)
        appendResult(resultPath, QStringLiteral("rolled back %1 %2")
                                     .arg(rollback->updateVersion().value_or(QString()),
                                          InstallFailureCauses::name(controller->rollbackCause())));
    const UpdateState &state = controller->state();
    if (state.kind == UpdateState::Kind::installing)
        co_return 0;
    std::optional<QString> version = controller->currentVersionText();
    if (state.problemReport && state.problemReport->appVersion())
        version = state.problemReport->appVersion();
    appendResult(resultPath, QStringLiteral("%1 %2 %3")
                                 .arg(version.value_or(QStringLiteral("?")),
                                      UpdateState::kindName(state.kind), updateFailureText(state.error))
                                 .trimmed());
    if (state.kind != UpdateState::Kind::available || rollback)
        co_return 0;
    try {
        co_await controller->downloadUpdate();
        const QString stage = *controller->stagingPath();
        co_await controller->restartApp();
        if (corruptStage) {
            QFile file(stage + QStringLiteral("/data/assets/version.json"));
            if (file.open(QIODevice::Append))
                file.write(" ");
        }
    } catch (...) {
        appendResult(resultPath,
                     QStringLiteral("hand-off failed: ") + updateFailureText(std::current_exception()));
        co_return 1;
    }
    co_return std::nullopt;
}

QCoro::Task<> typeInTheCache()
{
    AppDatabase &database = AppDatabase::instance();
    co_await database.connection()->ready();
    co_await database.upsert(database.chatMessage(),
                             ChatMessageCompanion::insert(
                                 QStringLiteral("typed-in-2.0.0"), ChatMessageStatus::sent,
                                 QStringLiteral("Typed in 2.0.0"), QStringLiteral("c1"), QStringLiteral("u1"),
                                 Moment::now().wholeSeconds(), ChatMessageType::user, {}, {}, true));
}

QCoro::Task<int> upgradeTheCacheAndEnd()
{
    co_await typeInTheCache();
    co_return 3;
}

QCoro::Task<int> sendPending(QString resultPath)
{
    ChatMessageRepository messages(AppDatabase::instance());
    for (const ChatMessageData &message : co_await messages.getAllSentMessages()) {
        appendResult(resultPath, QStringLiteral("sent ") + message.id);
        co_await messages.messageSended(message.id, QStringLiteral("server-") + message.id,
                                        Moment::now().wholeSeconds());
    }
    co_return 0;
}

void exitWith(QCoro::Task<int> task)
{
    QCoro::connect(std::move(task), QCoreApplication::instance(),
                   [](int status) { QCoreApplication::exit(status); });
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && QByteArray(argv[1]) == "--linger") {
        for (;;)
            QThread::sleep(60);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
    InterruptedInstall::handOver(argc, argv);
    QCoreApplication app(argc, argv);
    const QString way = startWay();
    if (way == QLatin1String("quiet"))
        return 0;
    StartConfirmation window;
    if (way == QLatin1String("hang"))
        leaveProcessesBehind();
    if (way == QLatin1String("close")) {
        QTimer::singleShot(200, &window, &StartConfirmation::firstFrameShown);
        QObject::connect(&window, &StartConfirmation::shownChanged, &app,
                         [] { QTimer::singleShot(300, [] { QCoreApplication::exit(0); }); });
    }
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 1)
        arguments +=
            qEnvironmentVariable("UPDATE_E2E_ARGUMENTS").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (QFile::exists(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/data/assets/upgrades-the-cache"))) {
        exitWith(upgradeTheCacheAndEnd());
        return QCoreApplication::exec();
    }
    if (arguments.contains(QStringLiteral("--send-pending"))) {
        exitWith(sendPending(option(arguments, QStringLiteral("--send-pending"))));
        return QCoreApplication::exec();
    }
    DesktopUpdaterController::Options options;
    options.releasePublicKeys = {
        {option(arguments, QStringLiteral("--key-id")), option(arguments, QStringLiteral("--public-key"))}};
    options.platform =
        std::make_shared<NativeSide>(arguments.contains(QStringLiteral("--settle-record")),
                                     way.isEmpty() || way == QLatin1String("cache") ? nullptr : &window);
    const QString support = AppPaths::applicationSupportDirectory() + QStringLiteral("/desktop_updater");
    options.heldBackReleasePath = support + QStringLiteral("/held-back-stable.json");
    auto store = std::make_shared<JsonFileUpdateRecoveryStore>(
        support + QStringLiteral("/pending-install-stable.json"));
    DesktopUpdaterController controller(QUrl(option(arguments, QStringLiteral("--feed"))),
                                        DesktopUpdateLocalization(), store, options);
    const auto start = [&] {
        QCoro::connect(run(&controller, option(arguments, QStringLiteral("--result")),
                           arguments.contains(QStringLiteral("--corrupt-stage"))),
                       &app, [](std::optional<int> status) {
                           if (status)
                               QCoreApplication::exit(*status);
                       });
    };
    if (way == QLatin1String("cache"))
        QCoro::connect(typeInTheCache(), &app, start);
    else
        start();
    return QCoreApplication::exec();
}
