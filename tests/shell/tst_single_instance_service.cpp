#include "core/logger.h"
#include "peers/task_wait.h"
#include "shell/single_instance_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// One run of the guard in a process of its own, with its runtime folder set
// through XDG_RUNTIME_DIR as a desktop session sets it.
class GuardProcess {
public:
    explicit GuardProcess(const QString &runtimeDirectory)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~GuardProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void start(const QStringList &arguments = {})
    {
        m_process.start(QStringLiteral(SINGLE_INSTANCE_HELPER), arguments);
    }
    QStringList lines() const { return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // "first" or "later" once the guard has decided, else empty.
    QString decision() const
    {
        const QStringList said = lines();
        return said.isEmpty() ? QString() : said.first();
    }
    const QString &errors() const { return m_errors; }
    QProcess &process() { return m_process; }
    // Ends the process the way a crash does: no clean-up of its files.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

QStringList messagesAt(const Logger &logger, LogLevel level)
{
    QStringList messages;
    for (const LogEntry &entry : logger.history())
        if (entry.level == level)
            messages.append(entry.message);
    return messages;
}

// waitForFinished() answers false for a process that has already ended.
bool ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished();
}

uint modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

class TestSingleInstanceService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_runtime;

    QString guardDirectory() const { return m_runtime->path() + QStringLiteral("/quorvane"); }

    void startFirst(GuardProcess &guard)
    {
        guard.start();
        QTRY_COMPARE(guard.decision(), QStringLiteral("first"));
    }

    void expectLater(GuardProcess &guard, const QStringList &arguments = {})
    {
        guard.start(arguments);
        QVERIFY(ended(guard.process()));
        QCOMPARE(guard.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(guard.process().exitCode(), 0);
        QCOMPARE(guard.decision(), QStringLiteral("later"));
        QVERIFY2(guard.errors().contains(
                     QStringLiteral("SingleInstanceService: Another instance is already running. Exiting.")),
                 qPrintable(guard.errors()));
    }

private slots:
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
    }

    void aSecondLaunchKnocksAndEndsWithStatusZero()
    {
        GuardProcess first(m_runtime->path());
        startFirst(first);
        GuardProcess second(m_runtime->path());
        expectLater(second);
        QTRY_COMPARE(first.lines(), QStringList({"first", "knocked"}));
        QVERIFY(
            first.errors().contains(QStringLiteral("SingleInstanceService: Primary instance registered.")));
        QVERIFY(first.errors().contains(QStringLiteral(
            "SingleInstanceService: Another instance tried to start. Maximizing the current instance.")));
    }

    void everyKnockReachesTheFirstInstance()
    {
        GuardProcess first(m_runtime->path());
        startFirst(first);
        for (int launch = 0; launch < 3; ++launch) {
            GuardProcess later(m_runtime->path());
            expectLater(later);
        }
        QTRY_COMPARE(first.lines(), QStringList({"first", "knocked", "knocked", "knocked"}));
    }

    void aKnockCarriesTheLaterInstancesRoute()
    {
        GuardProcess first(m_runtime->path());
        startFirst(first);
        const QString route = QStringLiteral("/auth/recover-password-token/secret-reset-token");
        GuardProcess later(m_runtime->path());
        expectLater(later, {route});
        QTRY_COMPARE(first.lines(), QStringList({"first", "knocked", "route " + route}));
        GuardProcess plain(m_runtime->path());
        expectLater(plain);
        QTRY_COMPARE(first.lines().size(), 4);
        QCOMPARE(first.lines().last(), QStringLiteral("knocked"));
        QVERIFY(!first.errors().contains(QStringLiteral("secret-reset-token")));
        QVERIFY(!later.errors().contains(QStringLiteral("secret-reset-token")));
    }

    void aKnockWithoutARouteOpensNothing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no leading slash") << QByteArray("home-user\n");
        QTest::newRow("control character") << QByteArray("/home\tuser\n");
        QTest::newRow("no line end") << QByteArray("/home-user");
        QTest::newRow("too long") << QByteArray("/") +
                                         QByteArray(SingleInstanceService::maxRouteBytes + 10, 'a') + "\n";
    }

    void aKnockWithoutARouteOpensNothing()
    {
        QFETCH(QByteArray, message);
        Logger log;
        SingleInstanceService first(guardDirectory());
        QSignalSpy knocks(&first, &SingleInstanceService::knocked);
        QSignalSpy routes(&first, &SingleInstanceService::routeRequested);
        QVERIFY(QTASK_VALUE(first.ensureSingleInstance(log)));
        QLocalSocket socket;
        socket.connectToServer(first.serverPath());
        QVERIFY(socket.waitForConnected());
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten() || socket.bytesToWrite() == 0);
        socket.disconnectFromServer();
        QTRY_COMPARE(knocks.count(), 1);
        QTRY_COMPARE(messagesAt(log, LogLevel::warning).size(), 1);
        QCOMPARE(routes.count(), 0);
    }

    void aLongRunningFirstInstanceKeepsItsLock()
    {
        GuardProcess first(m_runtime->path());
        startFirst(first);
        QFile lock(guardDirectory() + QStringLiteral("/instance.lock"));
        QVERIFY(lock.open(QIODevice::Append));
        QVERIFY(
            lock.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        lock.close();
        GuardProcess second(m_runtime->path());
        expectLater(second);
        QTRY_COMPARE(first.lines(), QStringList({"first", "knocked"}));
    }

    void aLaunchAfterACrashBecomesTheFirst()
    {
        GuardProcess crashed(m_runtime->path());
        startFirst(crashed);
        crashed.crash();
        QVERIFY(QFileInfo::exists(guardDirectory() + QStringLiteral("/instance.lock")));
        QVERIFY(QFileInfo::exists(guardDirectory() + QStringLiteral("/instance.socket")));

        GuardProcess next(m_runtime->path());
        startFirst(next);
        GuardProcess later(m_runtime->path());
        expectLater(later);
        QTRY_COMPARE(next.lines(), QStringList({"first", "knocked"}));
    }

    void anUnreadableLockFileDoesNotStopStartUp_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a number") << QByteArray("garbage\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\n\x01", 5);
    }
    void anUnreadableLockFileDoesNotStopStartUp()
    {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkdir(guardDirectory()));
        QFile lock(guardDirectory() + QStringLiteral("/instance.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();

        GuardProcess first(m_runtime->path());
        startFirst(first);
        GuardProcess later(m_runtime->path());
        expectLater(later);
        QTRY_COMPARE(first.lines(), QStringList({"first", "knocked"}));
    }

    void launchesAtOnceGiveExactlyOneFirst()
    {
        std::vector<std::unique_ptr<GuardProcess>> guards;
        for (int launch = 0; launch < 6; ++launch)
            guards.push_back(std::make_unique<GuardProcess>(m_runtime->path()));
        for (auto &guard : guards)
            guard->start();
        int firsts = 0;
        for (auto &guard : guards) {
            QTRY_VERIFY(!guard->decision().isEmpty());
            if (guard->decision() == QStringLiteral("first")) {
                ++firsts;
                continue;
            }
            QCOMPARE(guard->decision(), QStringLiteral("later"));
            QVERIFY(ended(guard->process()));
            QCOMPARE(guard->process().exitCode(), 0);
        }
        QCOMPARE(firsts, 1);
    }

    void theFolderIsPrivate_data()
    {
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("created") << false;
        QTest::newRow("existing, open to all") << true;
    }
    void theFolderIsPrivate()
    {
        QFETCH(bool, existsOpen);
        if (existsOpen) {
            QVERIFY(QDir().mkdir(guardDirectory()));
            QVERIFY(::chmod(QFile::encodeName(guardDirectory()).constData(), 0777) == 0);
        }
        GuardProcess first(m_runtime->path());
        startFirst(first);
        QCOMPARE(modeOf(guardDirectory()), 0700u);
        QCOMPARE(modeOf(guardDirectory() + QStringLiteral("/instance.socket")) & 077, 0u);
    }

    void logsOnTheGivenLogger()
    {
        Logger firstLog;
        SingleInstanceService first(guardDirectory());
        QSignalSpy knocks(&first, &SingleInstanceService::knocked);
        QVERIFY(QTASK_VALUE(first.ensureSingleInstance(firstLog)));
        QCOMPARE(messagesAt(firstLog, LogLevel::debug),
                 QStringList({"SingleInstanceService: Primary instance registered."}));

        Logger laterLog;
        SingleInstanceService later(guardDirectory());
        QVERIFY(!QTASK_VALUE(later.ensureSingleInstance(laterLog)));
        QCOMPARE(messagesAt(laterLog, LogLevel::debug),
                 QStringList({"SingleInstanceService: Another instance is already running. Exiting."}));

        QTRY_COMPARE(knocks.count(), 1);
        QCOMPARE(
            messagesAt(firstLog, LogLevel::debug).last(),
            QStringLiteral(
                "SingleInstanceService: Another instance tried to start. Maximizing the current instance."));
        QVERIFY(messagesAt(firstLog, LogLevel::error).isEmpty());
    }

    void anUnbindableSocketLeavesTheFirstInstanceRunning()
    {
        // Something that is not a socket, and cannot be removed as one, holds the path.
        QVERIFY(QDir().mkpath(guardDirectory() + QStringLiteral("/instance.socket/inside")));
        Logger firstLog;
        SingleInstanceService first(guardDirectory());
        QVERIFY(QTASK_VALUE(first.ensureSingleInstance(firstLog)));
        const QStringList errors = messagesAt(firstLog, LogLevel::error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(
            errors.first().startsWith(QStringLiteral("SingleInstanceService: Error binding IPC socket: ")) &&
                errors.first().size() > 50,
            qPrintable(errors.first()));

        // The lock still makes a later instance give way; its knock finds no one.
        Logger laterLog;
        SingleInstanceService later(guardDirectory());
        QVERIFY(!QTASK_VALUE(later.ensureSingleInstance(laterLog)));
    }

    void aLinkInPlaceOfTheFolderIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), guardDirectory()));
        Logger log;
        SingleInstanceService guard(guardDirectory());
        QVERIFY(QTASK_VALUE(guard.ensureSingleInstance(log)));
        const QStringList errors = messagesAt(log, LogLevel::error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(
            errors.first().startsWith(QStringLiteral("SingleInstanceService: Error binding IPC socket: ")));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceService)
#include "tst_single_instance_service.moc"
