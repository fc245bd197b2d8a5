#include "update_test_support.h"
#include "updater/native/folder_exchange_probe.h"
#include "updater/native/linux_native_installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// The Linux native side's answer whether a copy can replace itself, over
// real folders in a temporary home.
class TestLinuxNativeInstaller : public QObject {
    Q_OBJECT

private slots:
    void tellsWhetherThisCopyCanInstall_data();
    void tellsWhetherThisCopyCanInstall();
    void probesTheFolderExchange_data();
    void probesTheFolderExchange();
};

void TestLinuxNativeInstaller::tellsWhetherThisCopyCanInstall_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    const QString helper = LinuxNativeInstaller::helperName();
    QTest::newRow("own copy with its helper")
        << "home/.local/opt/quorvane" << QStringList{helper} << false << QString();
    QTest::newRow("helper missing") << "home/.local/opt/quorvane" << QStringList() << false
                                    << "HelperUnavailable";
    QTest::newRow("packaged") << "home/.local/opt/quorvane"
                              << QStringList{helper, LinuxNativeInstaller::packagedMarker()} << false
                              << "Packaged";
    QTest::newRow("outside the home")
        << "opt/quorvane" << QStringList{helper} << false << "ApplicationFolderNotWritable";
    QTest::newRow("build tree") << "home/src/quorvane/build/src/app"
                                << QStringList{helper, "../../CMakeCache.txt"} << false << "BuildTree";
    QTest::newRow("read-only folder")
        << "home/.local/opt/quorvane" << QStringList{helper} << true << "ApplicationFolderNotWritable";
}

void TestLinuxNativeInstaller::tellsWhetherThisCopyCanInstall()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    if (readOnly && ::getuid() == 0)
        QSKIP("root writes into a read-only folder");
    QTemporaryDir temp;
    const QString root = QDir(temp.path()).canonicalPath();
    const QString application = root + QLatin1Char('/') + folder;
    QVERIFY(QDir().mkpath(application + QStringLiteral("/data/assets")));
    for (const QString &name : files) {
        QFile file(QDir::cleanPath(application + QLatin1Char('/') + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (readOnly)
        QVERIFY(QFile::setPermissions(application, QFile::ReadOwner | QFile::ExeOwner));
    LinuxNativeInstaller::Paths paths;
    paths.executable = application + QStringLiteral("/quorvane");
    paths.applicationDirectory = application;
    paths.supportDirectory = root + QStringLiteral("/home/.local/share/desktop_updater");
    paths.homeDirectory = root + QStringLiteral("/home");
    LinuxNativeInstaller installer(paths);
    const QVariantMap answer =
        runTask(installer.invokeMethod(QStringLiteral("getInstallCapability"), QVariant())).toMap();
    if (readOnly)
        QFile::setPermissions(application, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(answer.value(QStringLiteral("canInstall")).toBool(), reason.isEmpty());
    QCOMPARE(answer.value(QStringLiteral("reason")).toString(), reason);
    QCOMPARE(answer.value(QStringLiteral("applicationDirectory")).toString(), application);
    QCOMPARE(answer.contains(QStringLiteral("detail")), !reason.isEmpty());
}

// The exchange is tried on two scratch folders beside the application
// folder, which are gone afterwards; a file system that refuses it is told
// with the system's reason.
void TestLinuxNativeInstaller::probesTheFolderExchange_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("exchanged") << 0;
    QTest::newRow("another file system") << EXDEV;
    QTest::newRow("busy") << EBUSY;
    QTest::newRow("not supported") << EINVAL;
}

void TestLinuxNativeInstaller::probesTheFolderExchange()
{
    QFETCH(int, refusal);
    QTemporaryDir temp;
    const QString parent = QDir(temp.path()).canonicalPath();
    const QString application = parent + QStringLiteral("/quorvane");
    QVERIFY(QDir().mkpath(application));
    int calls = 0;
    const auto exchange = [&](const QString &first, const QString &second) {
        ++calls;
        const int error = FolderExchangeProbe::exchangeFolders(first, second);
        return error != 0 ? error : refusal;
    };
    const std::optional<QString> failure = FolderExchangeProbe::failure(application, exchange);
    QCOMPARE(calls, 1);
    QCOMPARE(failure.has_value(), refusal != 0);
    if (refusal != 0)
        QVERIFY2(failure->contains(QString::fromLocal8Bit(std::strerror(refusal))), qPrintable(*failure));
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("quorvane")});
}

QTEST_GUILESS_MAIN(TestLinuxNativeInstaller)
#include "tst_linux_native_installer.moc"
