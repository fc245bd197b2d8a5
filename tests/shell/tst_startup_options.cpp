#include "shell/startup_options.h"

#include <QTest>

#include <vector>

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

    void linksAreForgotten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("relaunched");
        const QString reset = QStringLiteral("/auth/recover-password-token/SECRET");
        const QString config = QStringLiteral("--config=conf/x.env");
        QTest::newRow("none") << QStringList{config} << QStringList{config} << QStringList{config};
        QTest::newRow("link") << QStringList{config, "quorvane://auth/recover-password-token/SECRET"}
                              << QStringList{config, "quorvane:"} << QStringList{config};
        QTest::newRow("open and a route") << QStringList{"--open", reset, config}
                                          << QStringList{"--open", "", config} << QStringList{config};
        QTest::newRow("open equals") << QStringList{"--open=" + reset} << QStringList{"--open="}
                                     << QStringList{};
        QTest::newRow("open takes a link")
            << QStringList{"--open", "quorvane://SECRET"} << QStringList{"--open", ""} << QStringList{};
        QTest::newRow("open without value")
            << QStringList{config, "--open"} << QStringList{config, "--open"} << QStringList{config};
        QTest::newRow("other arguments stay")
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"}
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"}
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"};
    }

    // The process's own copy of the arguments (what /proc/<pid>/cmdline
    // shows) keeps no byte of a link; a relaunch gets no link at all, whether
    // the arguments were forgotten first or not.
    void linksAreForgotten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, left);
        QFETCH(QStringList, relaunched);
        arguments.prepend(QStringLiteral("quorvane"));
        QByteArray memory;
        QList<qsizetype> starts;
        for (const QString &argument : arguments) {
            starts << memory.size();
            memory += argument.toUtf8() + '\0';
        }
        std::vector<char *> argv;
        for (qsizetype start : starts)
            argv.push_back(memory.data() + start);
        QCOMPARE(StartupOptions::relaunchArguments(arguments), relaunched);

        StartupOptions::forgetLinks(int(argv.size()), argv.data());
        QStringList read;
        for (std::size_t index = 1; index < argv.size(); ++index)
            read << QString::fromUtf8(argv[index]);
        QCOMPARE(read, left);
        QCOMPARE(memory.contains("SECRET"), relaunched.join(u' ').contains(u"SECRET"));
        QCOMPARE(StartupOptions::relaunchArguments(QStringList{QStringLiteral("quorvane")} + read),
                 relaunched);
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
