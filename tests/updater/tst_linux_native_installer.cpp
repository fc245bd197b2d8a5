#include "update_test_support.h"
#include "updater/native/linux_native_installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// The Linux native side's answer whether a copy can replace itself, over
// real folders in a temporary home.
class TestLinuxNativeInstaller : public QObject {
    Q_OBJECT

private slots:
    void tellsWhetherThisCopyCanInstall_data();
    void tellsWhetherThisCopyCanInstall();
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

QTEST_GUILESS_MAIN(TestLinuxNativeInstaller)
#include "tst_linux_native_installer.moc"
