#include "peers/devserver_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The update road with the client itself: scripts/package-release.sh lays
// out 0.1.0 in a temporary home and publishes each later release into the
// folder the stand-in serves at /app-release; the client starts as a person
// starts it, offers the release in its dialog, the person installs it (see
// update_road_person.cpp), the client ends, and the update helper swaps the
// folders and starts the new version. Each start appends what it saw to the
// report file.
class TestUpdateRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheOfferedReleaseAndStartsIt();
    void putsBackTheVersionThatRanWhenTheNextDoesNotStart();
    void putsBackAReleaseThatCrashesWithItsWindow();
    void theNextStartOffersANewerRelease();
    void keepsAReleaseWhoseWindowIsClosedAtOnce();

private:
    void package(const QString &bin, const QString &version, const QString &build, const QStringList &where);
    // Where and how the client starts: its working folder (the test's own
    // when empty), its configuration file as QUORVANE_CONFIG names it, and
    // its arguments.
    // The version whose window the person closes at its first frame, once.
    struct Start {
        QString folder;
        QString configuration;
        QStringList arguments;
        QString closeVersion;
    };
    void startClient(const QString &install = {}, const Start &start = {});
    bool clientOrHelperRuns() const;
    QStringList report() const;
    QString installedVersionFile() const;
    QString path(const QString &relative) const { return m_home.path() + QLatin1Char('/') + relative; }

    QTemporaryDir m_home;
    QString m_app;
    QString m_feed;
    DevserverProcess m_standIn;
};

void TestUpdateRoad::initTestCase()
{
    m_app = path(QStringLiteral(".local/opt/quorvane"));
    m_feed = path(QStringLiteral("feed"));
    QVERIFY(QDir().mkpath(m_feed));
    QVERIFY(QDir().mkpath(path(QStringLiteral("tmp"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("runtime"))));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("QUORVANE_RELEASE_FEED", QFile::encodeName(m_feed));
    QVERIFY2(m_standIn.start(), qPrintable(m_standIn.errorText()));

    QFile source(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/assets/.env.prod"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile configuration(path(QStringLiteral("client.env")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(source.readAll().replace("http://127.0.0.1:3917", m_standIn.baseUrl().toUtf8()));

    package(QStringLiteral(UPDATE_ROAD_BIN), QStringLiteral("0.1.0"), QStringLiteral("1"),
            {QStringLiteral("--install"), m_app});
}

void TestUpdateRoad::package(const QString &bin, const QString &version, const QString &build,
                             const QStringList &where)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/scripts/package-release.sh"),
                 QStringList{QStringLiteral("--executables"), bin, QStringLiteral("--key"),
                             QStringLiteral(UPDATE_ROAD_KEY), QStringLiteral("--version"), version,
                             QStringLiteral("--build"), build, QStringLiteral("--base-url"),
                             m_standIn.baseUrl()} +
                     where);
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitCode(), 0);
}

// Starts the installed client and waits until it, the helper and whatever
// the helper started have ended.
void TestUpdateRoad::startClient(const QString &install, const Start &start)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    // Its own single-instance socket: a client of another test is no earlier instance of this one.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QUORVANE_CONFIG"), start.configuration.isEmpty()
                                                              ? path(QStringLiteral("client.env"))
                                                              : start.configuration);
    environment.insert(QStringLiteral("QUORVANE_ROAD_REPORT"), path(QStringLiteral("report.txt")));
    environment.insert(QStringLiteral("QUORVANE_ROAD_INSTALL"), install);
    environment.insert(QStringLiteral("QUORVANE_ROAD_CLOSE"), start.closeVersion);
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.setWorkingDirectory(start.folder);
    client.start(m_app + QStringLiteral("/quorvane"), start.arguments);
    QVERIFY(client.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!clientOrHelperRuns(), 120000);
}

namespace {

// A process whose program lies in the installed folder, or in the folders
// the helper keeps beside it, among the processes listed now.
bool anyRunsFrom(const QByteArray &prefix)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

// The helper starts a version and then ends, and so may a version that
// hands over to another start. One look at /proc lists the processes first
// and reads them after: it can miss the new process, started after the
// list, and find the one that started it already ended. A second look lists
// the processes after that end, the new one among them.
bool TestUpdateRoad::clientOrHelperRuns() const
{
    const QByteArray prefix = QFile::encodeName(m_app);
    return anyRunsFrom(prefix) || anyRunsFrom(prefix);
}

QStringList TestUpdateRoad::report() const
{
    QFile file(path(QStringLiteral("report.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestUpdateRoad::installedVersionFile() const
{
    QFile file(m_app + QStringLiteral("/data/assets/version.json"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Started in a folder of its own, with its configuration named relative to
// that folder, and with a one-time link: the new version starts in the same
// folder, without the link, which the transaction record never holds either.
void TestUpdateRoad::installsTheOfferedReleaseAndStartsIt()
{
    package(QStringLiteral(UPDATE_ROAD_BIN), QStringLiteral("0.2.0"), QStringLiteral("2"),
            {QStringLiteral("--feed"), m_feed});
    const QString work = path(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/conf")));
    QVERIFY(QFile::copy(path(QStringLiteral("client.env")), work + QStringLiteral("/conf/client.env")));
    const QString link = QStringLiteral("quorvane://auth/recover-password-token/road-token");
    startClient(
        QStringLiteral("0.2.0"),
        {work, QStringLiteral("conf/client.env"), {QStringLiteral("--config=conf/client.env"), link}, {}});
    QCOMPARE(report(),
             (QStringList{QStringLiteral("0.1.0+1 UpdateAvailable 0.2.0"), QStringLiteral("installing 0.2.0"),
                          QStringLiteral("0.2.0+2 UpdateIdle")}));
    QCOMPARE(installedVersionFile(), QStringLiteral(R"({"version":"0.2.0","build_number":2})"));
    QFile record(
        path(QStringLiteral(".local/share/Quorvane/quorvane/desktop_updater/install-transaction.json")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray recorded = record.readAll();
    QVERIFY2(recorded.contains("--config=conf/client.env") && !recorded.contains("road-token"),
             recorded.constData());
    QVERIFY(QFileInfo(m_app + QStringLiteral("/quorvane-update-helper")).isExecutable());
    QCOMPARE(QDir(path(QStringLiteral(".local/opt"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
}

void TestUpdateRoad::putsBackTheVersionThatRanWhenTheNextDoesNotStart()
{
    // 0.3.0 was built wrong: its executable ends at once.
    const QString broken = path(QStringLiteral("broken-bin"));
    QVERIFY(QDir().mkpath(broken));
    QFile client(broken + QStringLiteral("/quorvane"));
    QVERIFY(client.open(QIODevice::WriteOnly));
    client.write("#!/bin/sh\nexit 1\n");
    client.close();
    QVERIFY(client.setPermissions(client.permissions() | QFile::ExeOwner));
    for (const QString &tool : {QStringLiteral("quorvane-update-helper"), QStringLiteral("quorvane-launcher"),
                                QStringLiteral("quorvane-open"), QStringLiteral("quorvane-release-tool")})
        QVERIFY(QFile::link(QStringLiteral(UPDATE_ROAD_BIN "/") + tool, broken + QLatin1Char('/') + tool));
    package(broken, QStringLiteral("0.3.0"), QStringLiteral("3"), {QStringLiteral("--feed"), m_feed});

    const qsizetype before = report().size();
    startClient(QStringLiteral("0.3.0"));
    const QStringList lines = report().mid(before);
    QCOMPARE(lines.value(0), QStringLiteral("0.2.0+2 UpdateAvailable 0.3.0"));
    QCOMPARE(lines.value(1), QStringLiteral("installing 0.3.0"));
    // The helper started 0.2.0 again, which tells what became of the install;
    // its check does not offer 0.3.0 again.
    QCOMPARE(lines.mid(2),
             (QStringList{QStringLiteral("told: 0.3.0 didNotStart"), QStringLiteral("0.2.0+2 UpdateIdle")}));
    QCOMPARE(installedVersionFile(), QStringLiteral(R"({"version":"0.2.0","build_number":2})"));
    QCOMPARE(QDir(path(QStringLiteral(".local/opt"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
}

// 0.3.5 starts its process and reconciles the install, then crashes while
// its window is built: the install is confirmed only once the window has
// shown and settled, so the helper still puts 0.2.0 back.
void TestUpdateRoad::putsBackAReleaseThatCrashesWithItsWindow()
{
    package(QStringLiteral(UPDATE_ROAD_CRASH_BIN), QStringLiteral("0.3.5"), QStringLiteral("35"),
            {QStringLiteral("--feed"), m_feed});
    const qsizetype before = report().size();
    startClient(QStringLiteral("0.3.5"));
    QCOMPARE(report().mid(before),
             (QStringList{QStringLiteral("0.2.0+2 UpdateAvailable 0.3.5"), QStringLiteral("installing 0.3.5"),
                          QStringLiteral("told: 0.3.5 didNotStart"), QStringLiteral("0.2.0+2 UpdateIdle")}));
    QCOMPARE(installedVersionFile(), QStringLiteral(R"({"version":"0.2.0","build_number":2})"));
    QCOMPARE(QDir(path(QStringLiteral(".local/opt"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
    // Told once; 0.3.5 stays held back.
    startClient();
    QCOMPARE(report().mid(before + 4), QStringList{QStringLiteral("0.2.0+2 UpdateIdle")});
}

void TestUpdateRoad::theNextStartOffersANewerRelease()
{
    package(QStringLiteral(UPDATE_ROAD_BIN), QStringLiteral("0.4.0"), QStringLiteral("4"),
            {QStringLiteral("--feed"), m_feed});
    const qsizetype before = report().size();
    startClient();
    QCOMPARE(report().mid(before), QStringList{QStringLiteral("0.2.0+2 UpdateAvailable 0.4.0")});
    // No stage of 0.2.0, 0.3.0 or 0.3.5 is left behind.
    QCOMPARE(QDir(path(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The person installs 0.4.0 and closes its window as soon as it shows,
// long before its start has settled: 0.4.0 started, so it stays, and its
// next start tells nothing and offers nothing.
void TestUpdateRoad::keepsAReleaseWhoseWindowIsClosedAtOnce()
{
    const qsizetype before = report().size();
    Start closing;
    closing.closeVersion = QStringLiteral("0.4.0");
    startClient(QStringLiteral("0.4.0"), closing);
    QCOMPARE(report().mid(before),
             (QStringList{QStringLiteral("0.2.0+2 UpdateAvailable 0.4.0"), QStringLiteral("installing 0.4.0"),
                          QStringLiteral("closed the window of 0.4.0")}));
    QCOMPARE(installedVersionFile(), QStringLiteral(R"({"version":"0.4.0","build_number":4})"));
    startClient();
    QCOMPARE(report().mid(before + 3), QStringList{QStringLiteral("0.4.0+4 UpdateIdle")});
    QCOMPARE(QDir(path(QStringLiteral(".local/opt"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
}

QTEST_GUILESS_MAIN(TestUpdateRoad)
#include "tst_update_road.moc"
