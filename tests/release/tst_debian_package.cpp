/*
 * Builds one Debian package from the test build's executables and examines it through its listing,
 * its unpacked files and its control data. initTestCase does the slow work once and fills
 * m_package, m_entries and m_root, which the later tests read. Owners, modes and link targets come
 * from the listing, file contents from the unpacked tree. Two tests make something of their own: a
 * second package without a given version, and a configured Release build whose flags are compared
 * with those of the test build. Most outside programs go through run(), which yields their output
 * only after a clean exit.
 */
#include "lan/trusted_file_check.h"
#include "updater/native/linux_native_installer.h"
#include "updater/update_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// scripts/package-release.sh --deb over the test build's own executables:
// what the package installs, with which owners and modes, what it declares,
// and that the LAN's helper programs in it pass the trust check.
class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the others and skips them when it fails, so they may rely on
    // the package being built and unpacked.
    void initTestCase();
    void installsEachPathOwnedByRoot_data();
    void installsEachPathOwnedByRoot();
    void leavesTheUpdateHelperOut();
    void nothingIsWritableByOthers();
    void declaresTheLinkedAndLoadedPackages();
    void registersTheSchemeHandler();
    void theBusStartsTheClientForTheDesktopEntry();
    void carriesTheReleaseVersionAndExecutable();
    void leavesUpdatesToThePackageManager();
    void theLanTrustsItsHelperProgramsWhenRootOwnsThem_data();
    void theLanTrustsItsHelperProgramsWhenRootOwnsThem();
    void theInstalledClientReportsThePackagesVersion();
    void listsEveryFileWithItsChecksum();
    void statesItsCopyrightMachineReadably();
    void lintianFindsNoErrorsButThoseOfAFolderInOpt();
    void theDesktopEntryIsValid();
    void takesItsVersionFromTheVersionFile();
    void aReleaseBuildIsHardenedAndTheTestBuildIsNot();

private:
    // One line of the package's listing: the ten-character mode such as "-rwxr-xr-x", the owner as
    // "user/group", and the link's target, empty for anything but a link.
    struct Entry {
        QString mode;
        QString owner;
        QString linkTarget;
    };

    // The result is optional because success without output differs from failure: dpkg-deb
    // --extract prints nothing when it works, and the tests then check only that there is a value.
    static std::optional<QString>
    run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // Takes a path as it is on an installed system, with its leading slash, and gives its place in
    // the unpacked tree.
    QString unpacked(const QString &path) const { return m_root.path() + path; }
    QString field(const QString &package, const QString &name) const;

    // m_work takes the gathered executables, the built packages and other products, while m_root
    // holds nothing but the unpacked package.
    QTemporaryDir m_work;
    QTemporaryDir m_root;
    QString m_package;
    // The key is the installed path without the listing's leading dot or a folder's closing slash,
    // for example "/opt/quorvane".
    QHash<QString, Entry> m_entries;
};

namespace {

QString packageScript()
{
    // The source folder comes from the environment at run time, so the variable must be set for
    // the tests that use the script.
    return qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/scripts/package-release.sh");
}

QProcessEnvironment packageEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Quicker than xz, and a compression lintian accepts.
    environment.insert(QStringLiteral("QUORVANE_DEB_COMPRESSION"), QStringLiteral("gzip"));
    return environment;
}

QString architecture()
{
    // The name, such as "amd64", is part of the package's file name. If dpkg fails, the text is
    // empty and the check that the package exists fails.
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    dpkg.waitForFinished();
    return QString::fromUtf8(dpkg.readAllStandardOutput()).trimmed();
}

// The client's own version text for a Debian version: "1.2.0~rc.1-7" is
// release 1.2.0-rc.1, build 7, which the client writes "1.2.0-rc.1+7".
QString clientVersionOf(const QString &debianVersion)
{
    QString upstream = debianVersion;
    upstream.replace(u'~', u'-');
    // The revision is looked for in the Debian text, not in the changed copy, where the former
    // tilde is a hyphen too. In "1.2.0~rc.1-7" the last hyphen is at 10, so the first ten
    // characters of the copy give "1.2.0-rc.1" and the rest after the hyphen gives "7". The
    // replacement keeps the length, so the index fits both. "1.2.0~rc.1" has no hyphen and comes
    // back as "1.2.0-rc.1".
    const qsizetype revision = debianVersion.lastIndexOf(u'-');
    if (revision < 0)
        return upstream;
    return upstream.left(revision) + u'+' + debianVersion.mid(revision + 1);
}

// lintian tags that a package of this layout carries by design, each with its
// cause; any other error fails the test. lintian 2.116 finds one such for a
// folder in /opt: every path below it.
const QSet<QString> acceptedLintianTags{
    // The application folder lives in /opt/quorvane (the updater, the LAN's
    // trust check and the desktop entry rely on one fixed folder); Debian's
    // policy keeps /opt for the local administrator and packages not made by
    // Debian, which is what this one is.
    QStringLiteral("dir-or-file-in-opt"),
};

} // namespace

QString TestDebianPackage::field(const QString &package, const QString &name) const
{
    // Asked for a single field, dpkg-deb prints the bare value without its name. A failed call
    // gives an empty string, which the callers' comparisons reject.
    return run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), package, name})
        .value_or(QString())
        .trimmed();
}

std::optional<QString> TestDebianPackage::run(const QString &program, const QStringList &arguments,
                                              const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The limit is 15 minutes. A program that cannot be started also ends here, since
    // waitForFinished is then false, and the exit code means something only after a normal exit,
    // so that is checked first.
    if (!process.waitForFinished(900000) || process.exitStatus() != QProcess::NormalExit ||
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
    // The script is given one folder of executables, so links bring the build's scattered products
    // together under the names they have there.
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_CLIENT), bin + QStringLiteral("/quorvane")));
    QVERIFY(
        QFile::link(QStringLiteral(QUORVANE_UPDATE_HELPER), bin + QStringLiteral("/quorvane-update-helper")));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_LAUNCHER), bin + QStringLiteral("/quorvane-launcher")));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_OPEN), bin + QStringLiteral("/quorvane-open")));
    QVERIFY(QFile::link(QStringLiteral(QUORVANE_MODULES), bin + QStringLiteral("/lib")));
    QVERIFY(run(packageScript(),
                {QStringLiteral("--version"), QStringLiteral("1.2.0-rc.1"), QStringLiteral("--build"),
                 QStringLiteral("7"), QStringLiteral("--deb"), m_work.filePath(QStringLiteral("out")),
                 QStringLiteral("--executables"), bin},
                packageEnvironment()));
    // The pre-release's hyphen has become a tilde, which Debian sorts before the plain release,
    // and the build number has become the Debian revision.
    m_package = m_work.filePath(QStringLiteral("out/quorvane_1.2.0~rc.1-7_") + architecture() +
                                QStringLiteral(".deb"));
    QVERIFY2(QFile::exists(m_package), qPrintable(m_package));

    // "-rwxr-xr-x root/root 1234 2026-01-01 10:00 ./opt/quorvane/quorvane"
    static const QRegularExpression line(
        QStringLiteral("^(\\S+) (\\S+)\\s+\\d+ \\S+ \\S+ \\.(\\S.*?)(?: -> (.*))?$"));
    const QString listing =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_package}).value_or(QString());
    for (const QString &text : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // For the sample line the groups are "-rwxr-xr-x", "root/root" and
        // "/opt/quorvane/quorvane"; the dot before the path stays outside the group. A link's line
        // has its target after the arrow as group 4.
        const QRegularExpressionMatch match = line.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QString path = match.captured(3);
        // Folders are listed with a closing slash, which is dropped so that lookups need not know
        // the kind of entry. The size test keeps the root folder "/" from becoming an empty key.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // Without an arrow group 4 is a null string, which compares equal to the empty target in
        // the test's table.
        m_entries.insert(path, {match.captured(1), match.captured(2), match.captured(4)});
    }
    // Unpacked by an ordinary user, the files belong to that user, so the tests of owners use the
    // listing and not this tree.
    QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_package, m_root.path()}));
}

// Qt Test runs installsEachPathOwnedByRoot once for each row. The first letter of the mode fixes
// the kind of entry as well: d for a folder, a hyphen for a file and l for a link.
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
    // A shared library is loaded without needing the execute bit, so the modules are plain
    // readable files.
    QTest::newRow("room devices module") << "/opt/quorvane/lib/libquorvane_media_devices.so"
                                         << "-rw-r--r--"
                                         << "";
    QTest::newRow("LAN driver module") << "/opt/quorvane/lib/libquorvane_daemon_driver.so"
                                       << "-rw-r--r--"
                                       << "";
    QTest::newRow("LAN protocol library") << "/opt/quorvane/lib/libquorvane_lan_protocol.so"
                                          << "-rw-r--r--"
                                          << "";
    // A link is listed with all its permission bits set; what protects it is the folder it lies
    // in.
    QTest::newRow("command") << "/usr/bin/quorvane"
                             << "lrwxrwxrwx"
                             << "/opt/quorvane/quorvane";
    QTest::newRow("desktop entry's command") << "/usr/bin/quorvane-open"
                                             << "lrwxrwxrwx"
                                             << "/opt/quorvane/quorvane-open";
    QTest::newRow("static link opener") << "/opt/quorvane/quorvane-open"
                                        << "-rwxr-xr-x"
                                        << "";
    QTest::newRow("desktop entry") << "/usr/share/applications/app.quorvane.Quorvane.desktop"
                                   << "-rw-r--r--"
                                   << "";
    QTest::newRow("session bus service") << "/usr/share/dbus-1/services/app.quorvane.Quorvane.service"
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
    // A missing path fails with the list of all the packaged paths, which shows whether it moved
    // or was left out.
    QVERIFY2(m_entries.contains(path), qPrintable(m_entries.keys().join(QLatin1Char(' '))));
    const Entry entry = m_entries.value(path);
    QCOMPARE(entry.mode, mode);
    QCOMPARE(entry.owner, QStringLiteral("root/root"));
    QCOMPARE(entry.linkTarget, linkTarget);
}

void TestDebianPackage::leavesTheUpdateHelperOut()
{
    // A failed listing would leave the table empty, and the two checks for absence would then pass
    // without proof. Both programs were in the folder given to the script, so their absence shows
    // that the script left them out.
    QVERIFY(!m_entries.isEmpty());
    QVERIFY(!m_entries.contains(QStringLiteral("/opt/quorvane/quorvane-update-helper")));
    QVERIFY(!m_entries.contains(QStringLiteral("/opt/quorvane/quorvane-launcher")));
}

void TestDebianPackage::nothingIsWritableByOthers()
{
    QVERIFY(!m_entries.isEmpty());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QCOMPARE(it->owner, QStringLiteral("root/root"));
        // Links are passed over because their mode always shows write permission for everyone,
        // though it has no effect.
        if (!it->mode.startsWith(QLatin1Char('l'))) {
            // In "-rwxr-xr-x" index 5 is the group's write bit and index 8 that of all others.
            // "-rwxrwxr-x" would fail at index 5.
            QVERIFY2(it->mode.at(5) == QLatin1Char('-') && it->mode.at(8) == QLatin1Char('-'),
                     qPrintable(it->mode + QLatin1Char(' ') + it.key()));
        }
    }
}

void TestDebianPackage::declaresTheLinkedAndLoadedPackages()
{
    // Asked for several fields, dpkg-deb prints each with its name, unlike the single value that
    // field() gets.
    const QString fields =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, QStringLiteral("Package"),
                                         QStringLiteral("Version"), QStringLiteral("Depends")})
            .value_or(QString());
    QVERIFY(fields.contains(QStringLiteral("Package: quorvane\n")));
    QVERIFY(fields.contains(QStringLiteral("Version: 1.2.0~rc.1-7\n")));
    static const QRegularExpression depends(QStringLiteral("^Depends: (.*)$"),
                                            QRegularExpression::MultilineOption);
    // Without a Depends line the capture is empty, and the first name looked for fails.
    const QStringList packages = depends.match(fields).captured(1).split(QStringLiteral(", "));
    const auto declares = [&packages](const QString &name) {
        return std::any_of(packages.cbegin(), packages.cend(), [&name](const QString &entry) {
            // An entry may carry a version, as in "libc6 (>= 2.36)". The space and bracket after
            // the name keep "libc6-dev" from counting as "libc6".
            return entry == name || entry.startsWith(name + QStringLiteral(" ("));
        });
    };
    // Linked: found by dpkg-shlibdeps, with their versions.
    for (const char *linked : {"libc6", "libqt6core6", "libqt6quick6", "libsqlite3-0", "libsodium23"})
        QVERIFY2(declares(QLatin1String(linked)), linked);
    // Loaded at run time only; a Wayland session's platform among them.
    for (const char *loaded :
         {"qml6-module-qtquick-controls", "qt6-qpa-plugins", "qt6-wayland", "fonts-bebas-neue"})
        QVERIFY2(declares(QLatin1String(loaded)), loaded);
}

void TestDebianPackage::registersTheSchemeHandler()
{
    QFile entry(unpacked(QStringLiteral("/usr/share/applications/app.quorvane.Quorvane.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The file is split so that the checks below compare whole lines; a longer Exec line with
    // another argument would not match.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("MimeType=x-scheme-handler/quorvane;")));
    QVERIFY(lines.contains(QStringLiteral("Exec=quorvane-open %u")));
    QVERIFY(lines.contains(QStringLiteral("Icon=quorvane")));
    // This lets a desktop start the client over the bus instead of by the Exec line, which needs
    // the service file that the next test reads.
    QVERIFY(lines.contains(QStringLiteral("DBusActivatable=true")));
}

// A desktop that activates the entry over the bus asks for the name the
// entry's file is named after; the bus starts the installed command for it.
void TestDebianPackage::theBusStartsTheClientForTheDesktopEntry()
{
    QFile service(unpacked(QStringLiteral("/usr/share/dbus-1/services/app.quorvane.Quorvane.service")));
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(service.readAll()).split(QLatin1Char('\n'));
    // The section header must come before the keys that belong to it, so it is checked as the
    // first line and not merely as present.
    QCOMPARE(lines.value(0), QStringLiteral("[D-BUS Service]"));
    QVERIFY(lines.contains(QStringLiteral("Name=app.quorvane.Quorvane")));
    QVERIFY(lines.contains(QStringLiteral("Exec=/usr/bin/quorvane")));
    // The service names the command in /usr/bin, so the link is followed one step here to show
    // that it leads to the client.
    QCOMPARE(m_entries.value(QStringLiteral("/usr/bin/quorvane")).linkTarget,
             QStringLiteral("/opt/quorvane/quorvane"));
    QVERIFY(
        QFileInfo::exists(unpacked(QStringLiteral("/usr/share/applications/app.quorvane.Quorvane.desktop"))));
}

void TestDebianPackage::carriesTheReleaseVersionAndExecutable()
{
    QFile version(unpacked(QStringLiteral("/opt/quorvane/data/assets/version.json")));
    QVERIFY(version.open(QIODevice::ReadOnly));
    // The whole text is compared, so the order of the keys and the build number being a number,
    // not a string, count as well.
    QCOMPARE(version.readAll().trimmed(), QByteArray(R"({"version":"1.2.0-rc.1","build_number":7})"));
    // The client, stripped.
    QFile executable(unpacked(QStringLiteral("/opt/quorvane/quorvane")));
    QVERIFY(executable.open(QIODevice::ReadOnly));
    // The literal is in two parts because a hex escape takes all the hex digits that follow:
    // written as one, the E of "ELF" would join the 7f.
    QCOMPARE(executable.read(4), QByteArray("\x7f"
                                            "ELF"));
    // Stripping takes symbols and debug data away, so the packaged file must be smaller than the
    // build's own.
    QVERIFY(executable.size() < QFileInfo(QStringLiteral(QUORVANE_CLIENT)).size());
}

// The updater of the installed copy offers no download: its dialog sends the
// person to the package manager.
void TestDebianPackage::leavesUpdatesToThePackageManager()
{
    // The folders given to the installer lie in the test's temporary ones, so it judges the
    // unpacked package and not a copy installed on this machine.
    LinuxNativeInstaller::Paths paths;
    paths.applicationDirectory = unpacked(QStringLiteral("/opt/quorvane"));
    paths.executable = paths.applicationDirectory + QStringLiteral("/quorvane");
    paths.homeDirectory = m_work.filePath(QStringLiteral("home"));
    paths.supportDirectory =
        paths.homeDirectory + QStringLiteral("/.local/share/Quorvane/quorvane/desktop_updater");
    LinuxNativeInstaller installer(paths);
    const QVariantMap answer =
        await(installer.invokeMethod(QStringLiteral("getInstallCapability"), QVariant())).toMap();
    QCOMPARE(answer.value(QStringLiteral("canInstall")).toBool(), false);
    // The reason is compared too, since the bare false would not tell a packaged copy from one
    // refused on other grounds.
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
    // The answer is the reason for refusing, empty when there is none, so a failed comparison
    // prints why the program was refused.
    QCOMPARE(TrustedFileCheck::refusal(path, someUser), QString());
}

// The client of the installed package, started as a person starts it,
// reports the package's version in its log (and so to its updater and
// error reports).
void TestDebianPackage::theInstalledClientReportsThePackagesVersion()
{
    // The version is read from the package itself, and the next line pins it, so that neither an
    // empty field nor a wrong conversion can become the expected value.
    const QString expected = clientVersionOf(field(m_package, QStringLiteral("Version")));
    QCOMPARE(expected, QStringLiteral("1.2.0-rc.1+7"));
    QTemporaryDir home;
    QFile source(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/assets/.env.prod"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile configuration(home.filePath(QStringLiteral("client.env")));
    // The changed configuration is a copy in the temporary home; the source file is only read.
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    // Nothing listens there: the client starts offline.
    configuration.write(source.readAll().replace("127.0.0.1:3917", "127.0.0.1:9"));
    // Closing writes the buffered text out before the client opens the file.
    configuration.close();
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    // A runtime folder must be open to its owner alone, and Qt complains of one with wider
    // permissions.
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The offscreen platform lets the client run its interface without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvane.*.debug=true"));
    client.setProcessEnvironment(environment);
    // Qt usually logs to standard error, so both channels are merged and one read sees all the
    // client says.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(unpacked(QStringLiteral("/opt/quorvane/quorvane")),
                 {QStringLiteral("--config=") + configuration.fileName()});
    QVERIFY(client.waitForStarted());
    static const QRegularExpression reported(QStringLiteral("Current app version: (\\S*)"));
    QString said;
    // The macro evaluates this expression again and again. Each round appends only what has
    // arrived since the last and searches the whole text, so a line that comes in two pieces is
    // still found.
    QTRY_VERIFY_WITH_TIMEOUT(reported.match(said += QString::fromUtf8(client.readAll())).hasMatch(), 120000);
    client.terminate();
    // What counts is that the client ends within 20 seconds of being asked; its exit status is not
    // compared.
    QVERIFY(client.waitForFinished(20000));
    QCOMPARE(reported.match(said).captured(1), expected);
}

void TestDebianPackage::listsEveryFileWithItsChecksum()
{
    const QString control = m_work.filePath(QStringLiteral("control"));
    // This unpacks the package's control files, md5sums among them, which the extracted tree does
    // not contain.
    QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), m_package, control}));
    QFile sums(control + QStringLiteral("/md5sums"));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    QSet<QString> listed;
    for (const QString &line : QString::fromUtf8(sums.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // A line is 32 hex digits, two separating characters and the path without its leading
        // slash, so the path begins at 32 + 2 = 34.
        const QString path = line.mid(34);
        QFile file(unpacked(QStringLiteral("/") + path));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(
            line.left(32),
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
        listed.insert(QStringLiteral("/") + path);
    }
    // The loop above shows that each listed sum is right; this one shows that no regular file
    // lacks a sum. Folders and links have none and are passed over by the first letter of their
    // mode.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->mode.startsWith(u'-'))
            QVERIFY2(listed.contains(it.key()), qPrintable(it.key()));
    }
}

void TestDebianPackage::statesItsCopyrightMachineReadably()
{
    QFile copyright(unpacked(QStringLiteral("/usr/share/doc/quorvane/copyright")));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(copyright.readAll()).split(u'\n');
    // The format line is what marks the file as machine-readable, so it has to be the very first.
    QCOMPARE(lines.first(),
             QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    QVERIFY(lines.contains(QStringLiteral("Files: *")));
    QVERIFY(lines.contains(QStringLiteral("Upstream-Name: Quorvane")));
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                        [](const QString &line) { return line.startsWith(QStringLiteral("License: ")); }));
}

void TestDebianPackage::lintianFindsNoErrorsButThoseOfAFolderInOpt()
{
    // lintian's exit status says nothing of the accepted tags, so its
    // findings are read one by one ("E: quorvane: tag [detail]").
    QProcess lintian;
    // A display limit of 0 makes lintian print every finding of a tag and not just the first few.
    lintian.start(QStringLiteral("lintian"),
                  {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_package});
    QVERIFY(lintian.waitForFinished(600000));
    // This says only that lintian did not crash; its exit code is left out of the verdict.
    QCOMPARE(lintian.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromUtf8(lintian.readAllStandardOutput());
    const QString complaints = QString::fromUtf8(lintian.readAllStandardError());
    QVERIFY2(!complaints.contains(QStringLiteral("internal error")), qPrintable(complaints));
    // In "E: quorvane: dir-or-file-in-opt [opt/]" group 1 is "E" and group 2 the tag. The part
    // before the second colon leaves room for a word after the package's name.
    static const QRegularExpression finding(QStringLiteral("^([EW]): quorvane[^:]*: (\\S+)"),
                                            QRegularExpression::MultilineOption);
    QStringList refused;
    QSet<QString> accepted;
    for (auto it = finding.globalMatch(said); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // An accepted tag is noted whether it comes as an error or a warning. Of the other tags
        // only errors are refused, so a new warning does not fail the test.
        if (acceptedLintianTags.contains(match.captured(2)))
            accepted.insert(match.captured(2));
        else if (match.captured(1) == QStringLiteral("E"))
            refused.append(match.captured(0));
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u'\n')));
    // The run looked at the package: the folder in /opt is always found.
    QVERIFY2(accepted.contains(QStringLiteral("dir-or-file-in-opt")), qPrintable(said));
}

void TestDebianPackage::theDesktopEntryIsValid()
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"),
                   {unpacked(QStringLiteral("/usr/share/applications/app.quorvane.Quorvane.desktop"))});
    QVERIFY(validate.waitForFinished(60000));
    // With the channels merged this holds everything the validator said, wherever it wrote it.
    const QString said = QString::fromUtf8(validate.readAll());
    // The exit code alone is not enough, because the validator can print hints and still end with
    // 0, hence the check of the text below.
    QCOMPARE(validate.exitCode(), 0);
    // Not even a hint.
    QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
}

// Without --version the release is the one VERSION names, as the build's is.
void TestDebianPackage::takesItsVersionFromTheVersionFile()
{
    QFile versionFile(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/VERSION"));
    QVERIFY(versionFile.open(QIODevice::ReadOnly));
    const QString version = QString::fromUtf8(versionFile.readLine()).trimmed();
    QVERIFY(!version.isEmpty());
    const QString out = m_work.filePath(QStringLiteral("out-default"));
    // Neither --version nor --build is given. The folder of links from initTestCase serves again,
    // and the output folder is a new one, so the first package cannot be taken for this one.
    QVERIFY(run(packageScript(),
                {QStringLiteral("--deb"), out, QStringLiteral("--executables"),
                 m_work.filePath(QStringLiteral("bin"))},
                packageEnvironment()));
    QString debianVersion = version;
    // Without a build there is no Debian revision: "1.2.0-rc.1" becomes "1.2.0~rc.1" and the file
    // name has no "-7" part.
    debianVersion.replace(u'-', u'~');
    const QString package =
        out + QStringLiteral("/quorvane_") + debianVersion + u'_' + architecture() + QStringLiteral(".deb");
    QVERIFY2(QFile::exists(package), qPrintable(package));
    QCOMPARE(field(package, QStringLiteral("Version")), debianVersion);
    // Converting back must give the text of VERSION again, with no "+" and build number, as the
    // Debian version has no hyphen left.
    QCOMPARE(clientVersionOf(debianVersion), version);
    const QString tree = m_work.filePath(QStringLiteral("tree-default"));
    QVERIFY(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), package, tree}));
    QFile bundleVersion(tree + QStringLiteral("/opt/quorvane/data/assets/version.json"));
    QVERIFY(bundleVersion.open(QIODevice::ReadOnly));
    // A package made without a build number says null instead of leaving the key out.
    QCOMPARE(bundleVersion.readAll().trimmed(),
             QStringLiteral(R"({"version":"%1","build_number":null})").arg(version).toUtf8());
}

// The package's build (package-release.sh's, a Release one) compiles and
// links with Debian's hardening flags; the tests' Debug build does not.
void TestDebianPackage::aReleaseBuildIsHardenedAndTheTestBuildIsNot()
{
    const QString release = m_work.filePath(QStringLiteral("release-build"));
    // This only configures the build and writes its files; nothing is compiled, as the flags can
    // be read from those files.
    QVERIFY(
        run(QStringLiteral("cmake"),
            {QStringLiteral("-S"), qEnvironmentVariable("QUORVANE_SOURCE_DIR"), QStringLiteral("-B"), release,
             QStringLiteral("-G"), QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_BUILD_TYPE=Release")}));
    // The compile and link lines of the client's main.cpp and executable.
    const auto lines = [](const QString &build) {
        QFile commands(build + QStringLiteral("/compile_commands.json"));
        QFile ninja(build + QStringLiteral("/build.ninja"));
        // An unreadable file gives an empty list, which the checks for emptiness below turn into a
        // failure.
        if (!commands.open(QIODevice::ReadOnly) || !ninja.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList found;
        for (const QByteArray &line : commands.readAll().split('\n')) {
            // The source's path also stands in the entry's "file" line, so only the line with the
            // command, which carries the compiler's flags, is taken.
            if (line.contains("src/app/main.cpp") && line.contains("\"command\""))
                found.append(QString::fromUtf8(line));
        }
        const QList<QByteArray> rules = ninja.readAll().split('\n');
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (rules[i].startsWith("build src/app/quorvane:")) {
                // In a Ninja file the variables of a build statement are the indented lines right
                // after it. The loop gathers them, the link flags among them, and stops at the
                // first line that is not indented.
                for (qsizetype j = i + 1; j < rules.size() && rules[j].startsWith("  "); ++j)
                    found.append(QString::fromUtf8(rules[j]));
            }
        }
        return found;
    };
    const QString hardened = lines(release).join(u'\n');
    const QString testBuild = lines(QStringLiteral(QUORVANE_BUILD_DIR)).join(u'\n');
    QVERIFY(!hardened.isEmpty());
    // Without this check an empty text would pass all the tests below for flags that must be
    // absent.
    QVERIFY(!testBuild.isEmpty());
    for (const char *flag :
         {"-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-Wl,-z,relro", "-Wl,-z,now"}) {
        // The first two flags belong to compiling and the two with -Wl to linking, which is why
        // both kinds of lines were joined into one text.
        QVERIFY2(hardened.contains(QLatin1String(flag)), flag);
        QVERIFY2(!testBuild.contains(QLatin1String(flag)), flag);
    }
    // The build type's optimisation stays: dpkg-buildflags' -O2 does not come along.
    QVERIFY(hardened.contains(QStringLiteral("-O3")));
    // The spaces around the flag make it match only as an argument of its own.
    QVERIFY(!hardened.contains(QStringLiteral(" -O2 ")));
}

// No graphical application is needed in this process, since the client runs as a program of its
// own.
QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debian_package.moc"
