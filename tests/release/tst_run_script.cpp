/*
 * Runs a copied scripts/run.sh under bash and checks that the process it leaves running lasts
 * until the script is terminated. init() lays out a new temporary tree, which write() fills and
 * the test then reads back. The processes report through files in that tree: devserver/pid holds a
 * process id and app/ended marks that the client ran.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// scripts/run.sh in a scratch copy of the tree whose installer and build do
// nothing, whose stand-in only records its process id, and whose client ends
// at once, as a client does when it hands over to its update.
class TestRunScript : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keepsTheStandInAfterTheClientEndsUntilItIsEnded();

private:
    void write(const QString &relative, const QByteArray &text, bool executable = false);
    qint64 standInProcessId() const;

    // Held by pointer so init() can replace it; the replaced directory is deleted along with its
    // files.
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestRunScript::write(const QString &relative, const QByteArray &text, bool executable)
{
    const QString path = m_root->filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

void TestRunScript::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QFile script(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/scripts/run.sh"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    write(QStringLiteral("scripts/run.sh"), script.readAll(), true);
    write(QStringLiteral("scripts/install-deps.sh"), "#!/bin/sh\n", true);
    write(QStringLiteral("scripts/build.sh"), "#!/bin/sh\n", true);
    // The interval keeps Node alive after the id is written; without it the process would exit by
    // itself.
    write(QStringLiteral("devserver/server.js"),
          "require('fs').writeFileSync(require('path').join(__dirname, 'pid'), String(process.pid));\n"
          "setInterval(() => {}, 1000);\n");
    write(QStringLiteral("app/quorvane"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/ended\"\n", true);
}

qint64 TestRunScript::standInProcessId() const
{
    QFile file(m_root->filePath(QStringLiteral("devserver/pid")));
    // A missing, empty or non-numeric file gives 0, which callers treat as not started yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
}

void TestRunScript::keepsTheStandInAfterTheClientEndsUntilItIsEnded()
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVANE_APP_DIR"), m_root->filePath(QStringLiteral("app")));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("bash"), {m_root->filePath(QStringLiteral("scripts/run.sh"))});
    QVERIFY(run.waitForStarted());
    // Each read drains the pipe, so the text is gathered here and a match split across two reads
    // is still found.
    QString said;
    // run.sh says so once the client has ended.
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += QString::fromUtf8(run.readAllStandardError())).contains(QStringLiteral("Ctrl+C")), 30000);
    QVERIFY(QFile::exists(m_root->filePath(QStringLiteral("app/ended"))));
    QTRY_VERIFY(standInProcessId() > 0);
    // Signal 0 delivers nothing and only tests that the process exists. An id of 0 would address
    // the test's own process group and succeed, so the wait for a positive id must come first.
    const auto standInRuns = [this] { return ::kill(pid_t(standInProcessId()), 0) == 0; };
    QVERIFY(standInRuns());
    QCOMPARE(run.state(), QProcess::Running);

    run.terminate();
    QVERIFY(run.waitForFinished(30000));
    // Polled, since the process may disappear slightly later than the script.
    QTRY_VERIFY(!standInRuns());
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_run_script.moc"
