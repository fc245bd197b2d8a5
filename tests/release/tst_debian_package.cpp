#include "lan/trusted_file_check.h"
#include "updater/native/linux_native_installer.h"
#include "updater/update_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// scripts/package-release.sh --deb over the test build's own executables:
// what the package installs, with which owners and modes, what it declares,
// and that the LAN's helper programs in it pass the trust check.
class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsEachPathOwnedByRoot_data();
    void installsEachPathOwnedByRoot();
    void leavesTheUpdateHelperOut();
    void nothingIsWritableByOthers();
    void declaresTheLinkedAndLoadedPackages();
    void registersTheSchemeHandler();
    void carriesTheReleaseVersionAndExecutable();
    void leavesUpdatesToThePackageManager();
    void theLanTrustsItsHelperProgramsWhenRootOwnsThem_data();
    void theLanTrustsItsHelperProgramsWhenRootOwnsThem();

private:
    struct Entry {
        QString mode;
        QString owner;
        QString linkTarget;
    };

    static std::optional<QString>
    run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    QString unpacked(const QString &path) const { return m_root.path() + path; }

    QTemporaryDir m_work;
    QTemporaryDir m_root;
    QString m_package;
    QHash<QString, Entry> m_entries;
};

std::optional<QString> TestDebianPackage::run(const QString &program, const QStringList &arguments,
                                              const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TestDebianPackage::initTestCase()
{
    const QString bin = m_work.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_CLIENT), bin + QStringLiteral("/quorvane")));
    QVERIFY(
        QFile::link(QStringLiteral(QUORVANE_UPDATE_HELPER), bin + QStringLiteral("/quorvane-update-helper")));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_LAUNCHER), bin + QStringLiteral("/quorvane-launcher")));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_MODULES), bin + QStringLiteral("/lib")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVANE_DEB_COMPRESSION"), QStringLiteral("none"));
    const QString script =
        qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/scripts/package-release.sh");
    QVERIFY(run(script,
                {QStringLiteral("--version"), QStringLiteral("1.2.0-rc.1"), QStringLiteral("--build"),
                 QStringLiteral("7"), QStringLiteral("--deb"), m_work.filePath(QStringLiteral("out")),
                 QStringLiteral("--executables"), bin},
                environment));
    m_package = m_work.filePath(
        QStringLiteral("out/quorvane_1.2.0~rc.1-7_") +
        run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).value_or(QString()).trimmed() +
        QStringLiteral(".deb"));
    QVERIFY2(QFile::exists(m_package), qPrintable(m_package));

    // "-rwxr-xr-x root/root 1234 2026-01-01 10:00 ./opt/quorvane/quorvane"
    static const QRegularExpression line(
        QStringLiteral("^(\\S+) (\\S+)\\s+\\d+ \\S+ \\S+ \\.(\\S.*?)(?: -> (.*))?$"));
    const QString listing =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_package}).value_or(QString());
    for (const QString &text : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QString path = match.captured(3);
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        m_entries.insert(path, {match.captured(1), match.captured(2), match.captured(4)});
    }
    QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_package, m_root.path()}));
}

void TestDebianPackage::installsEachPathOwnedByRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("linkTarget");
    QTest::newRow("application folder") << "/opt/quorvane"
                                        << "drwxr-xr-x"
                                        << "";
    QTest::newRow("executable") << "/opt/quorvane/quorvane"
                                << "-rwxr-xr-x"
                                << "";
    QTest::newRow("version file") << "/opt/quorvane/data/assets/version.json"
                                  << "-rw-r--r--"
                                  << "";
    QTest::newRow("packaged marker") << "/opt/quorvane/data/assets/packaged"
                                     << "-rw-r--r--"
                                     << "";
    QTest::newRow("configuration") << "/opt/quorvane/assets/.env.prod"
                                   << "-rw-r--r--"
                                   << "";
    QTest::newRow("VPN client program") << "/opt/quorvane/assets/bin/linux/netbird"
                                        << "-rwxr-xr-x"
                                        << "";
    QTest::newRow("helper daemon") << "/opt/quorvane/assets/bin/linux/quorvane-daemon"
                                   << "-rwxr-xr-x"
                                   << "";
    QTest::newRow("room devices module") << "/opt/quorvane/lib/libquorvane_media_devices.so"
                                         << "-rw-r--r--"
                                         << "";
    QTest::newRow("LAN driver module") << "/opt/quorvane/lib/libquorvane_daemon_driver.so"
                                       << "-rw-r--r--"
                                       << "";
    QTest::newRow("LAN protocol library") << "/opt/quorvane/lib/libquorvane_lan_protocol.so"
                                          << "-rw-r--r--"
                                          << "";
    QTest::newRow("command") << "/usr/bin/quorvane"
                             << "lrwxrwxrwx"
                             << "/opt/quorvane/quorvane";
    QTest::newRow("desktop entry") << "/usr/share/applications/quorvane.desktop"
                                   << "-rw-r--r--"
                                   << "";
    QTest::newRow("icon") << "/usr/share/icons/hicolor/scalable/apps/quorvane.svg"
                          << "-rw-r--r--"
                          << "";
    QTest::newRow("changelog") << "/usr/share/doc/quorvane/changelog.Debian.gz"
                               << "-rw-r--r--"
                               << "";
}

void TestDebianPackage::installsEachPathOwnedByRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(QString, linkTarget);
    QVERIFY2(m_entries.contains(path), qPrintable(m_entries.keys().join(QLatin1Char(' '))));
    const Entry entry = m_entries.value(path);
    QCOMPARE(entry.mode, mode);
    QCOMPARE(entry.owner, QStringLiteral("root/root"));
    QCOMPARE(entry.linkTarget, linkTarget);
}

void TestDebianPackage::leavesTheUpdateHelperOut()
{
    QVERIFY(!m_entries.isEmpty());
    QVERIFY(!m_entries.contains(QStringLiteral("/opt/quorvane/quorvane-update-helper")));
    QVERIFY(!m_entries.contains(QStringLiteral("/opt/quorvane/quorvane-launcher")));
}

void TestDebianPackage::nothingIsWritableByOthers()
{
    QVERIFY(!m_entries.isEmpty());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QCOMPARE(it->owner, QStringLiteral("root/root"));
        if (!it->mode.startsWith(QLatin1Char('l'))) {
            QVERIFY2(it->mode.at(5) == QLatin1Char('-') && it->mode.at(8) == QLatin1Char('-'),
                     qPrintable(it->mode + QLatin1Char(' ') + it.key()));
        }
    }
}

void TestDebianPackage::declaresTheLinkedAndLoadedPackages()
{
    const QString fields =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, QStringLiteral("Package"),
                                         QStringLiteral("Version"), QStringLiteral("Depends")})
            .value_or(QString());
    QVERIFY(fields.contains(QStringLiteral("Package: quorvane\n")));
    QVERIFY(fields.contains(QStringLiteral("Version: 1.2.0~rc.1-7\n")));
    static const QRegularExpression depends(QStringLiteral("^Depends: (.*)$"),
                                            QRegularExpression::MultilineOption);
    const QStringList packages = depends.match(fields).captured(1).split(QStringLiteral(", "));
    const auto declares = [&packages](const QString &name) {
        return std::any_of(packages.cbegin(), packages.cend(), [&name](const QString &entry) {
            return entry == name || entry.startsWith(name + QStringLiteral(" ("));
        });
    };
    // Linked: found by dpkg-shlibdeps, with their versions.
    for (const char *linked : {"libc6", "libqt6core6", "libqt6quick6", "libsqlite3-0", "libsodium23"})
        QVERIFY2(declares(QLatin1String(linked)), linked);
    // Loaded at run time only.
    for (const char *loaded : {"qml6-module-qtquick-controls", "qt6-qpa-plugins", "fonts-bebas-neue"})
        QVERIFY2(declares(QLatin1String(loaded)), loaded);
}

void TestDebianPackage::registersTheSchemeHandler()
{
    QFile entry(unpacked(QStringLiteral("/usr/share/applications/quorvane.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("MimeType=x-scheme-handler/quorvane;")));
    QVERIFY(lines.contains(QStringLiteral("Exec=quorvane %u")));
    QVERIFY(lines.contains(QStringLiteral("Icon=quorvane")));
}

void TestDebianPackage::carriesTheReleaseVersionAndExecutable()
{
    QFile version(unpacked(QStringLiteral("/opt/quorvane/data/assets/version.json")));
    QVERIFY(version.open(QIODevice::ReadOnly));
    QCOMPARE(version.readAll().trimmed(), QByteArray(R"({"version":"1.2.0-rc.1","build_number":7})"));
    // The client, stripped.
    QFile executable(unpacked(QStringLiteral("/opt/quorvane/quorvane")));
    QVERIFY(executable.open(QIODevice::ReadOnly));
    QCOMPARE(executable.read(4), QByteArray("\x7f"
                                            "ELF"));
    QVERIFY(executable.size() < QFileInfo(QStringLiteral(QUORVANE_CLIENT)).size());
}

// The updater of the installed copy offers no download: its dialog sends the
// person to the package manager.
void TestDebianPackage::leavesUpdatesToThePackageManager()
{
    LinuxNativeInstaller::Paths paths;
    paths.applicationDirectory = unpacked(QStringLiteral("/opt/quorvane"));
    paths.executable = paths.applicationDirectory + QStringLiteral("/quorvane");
    paths.homeDirectory = m_work.filePath(QStringLiteral("home"));
    paths.supportDirectory =
        paths.homeDirectory + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    LinuxNativeInstaller installer(paths);
    const QVariantMap answer =
        runTask(installer.invokeMethod(QStringLiteral("getInstallCapability"), QVariant())).toMap();
    QCOMPARE(answer.value(QStringLiteral("canInstall")).toBool(), false);
    QCOMPARE(answer.value(QStringLiteral("reason")).toString(), QStringLiteral("Packaged"));
}

void TestDebianPackage::theLanTrustsItsHelperProgramsWhenRootOwnsThem_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("VPN client program") << "netbird";
    QTest::newRow("helper daemon") << "quorvane-daemon";
}

void TestDebianPackage::theLanTrustsItsHelperProgramsWhenRootOwnsThem()
{
    if (::getuid() != 0)
        QSKIP("needs root: only root's dpkg-deb --extract keeps the package's root owners");
    QFETCH(QString, program);
    // The LAN looks for them in the assets beside the running executable,
    // /opt/quorvane once /usr/bin/quorvane is resolved; a user who owns
    // nothing on the way must not be able to swap them.
    const uid_t someUser = 4242;
    const QString path = unpacked(QStringLiteral("/opt/quorvane/assets/bin/linux/") + program);
    QCOMPARE(TrustedFileCheck::refusal(path, someUser), QString());
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debian_package.moc"
