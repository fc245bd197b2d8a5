#include "shell/startup_options.h"

#include <QTest>

class TestStartupOptions : public QObject {
    Q_OBJECT

private slots:
    void openRoute_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("route");
        const QString reset = QStringLiteral("/auth/recover-password-token/abc.DEF-123");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("open and a route") << QStringList{"--open", reset} << reset;
        QTest::newRow("open equals") << QStringList{"--open=" + reset} << reset;
        QTest::newRow("link with host")
            << QStringList{"quorvane://auth/recover-password-token/abc.DEF-123"} << reset;
        QTest::newRow("link without host")
            << QStringList{"quorvane:///auth/recover-password-token/abc.DEF-123"} << reset;
        QTest::newRow("link with query") << QStringList{"quorvane://chat?x=1"} << QStringLiteral("/chat?x=1");
        QTest::newRow("open takes a link")
            << QStringList{"--open", "quorvane://login"} << QStringLiteral("/login");
        QTest::newRow("other scheme") << QStringList{"--open", "https://example.com/login"} << QString();
        QTest::newRow("relative") << QStringList{"--open", "login"} << QString();
        QTest::newRow("network path") << QStringList{"--open", "//example.com/login"} << QString();
        QTest::newRow("control character") << QStringList{"--open", "/login\n/chat"} << QString();
        QTest::newRow("open without value") << QStringList{"--open"} << QString();
        QTest::newRow("beside config")
            << QStringList{"--config=/tmp/x.env", "--open", "/login"} << QStringLiteral("/login");
    }

    void openRoute()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, route);
        arguments.prepend(QStringLiteral("quorvane"));
        QCOMPARE(StartupOptions::fromArguments(arguments).openRoute, route);
    }

    void configurationBesideARoute()
    {
        const StartupOptions options =
            StartupOptions::fromArguments({"quorvane", "--open", "/login", "--config=/tmp/x.env"});
        QCOMPARE(options.configurationPath, QStringLiteral("/tmp/x.env"));
    }
};

QTEST_GUILESS_MAIN(TestStartupOptions)
#include "tst_startup_options.moc"
