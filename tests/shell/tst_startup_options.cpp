#include "shell/startup_options.h"

#include "core/link_arguments.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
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

    void linksAreTakenOut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("relaunched");
        QTest::addColumn<QString>("link");
        const QString reset = QStringLiteral("/auth/recover-password-token/SECRET");
        const QString resetLink = QStringLiteral("quorvane://auth/recover-password-token/SECRET");
        const QString config = QStringLiteral("--config=conf/x.env");
        QTest::newRow("none") << QStringList{config} << QStringList{config} << QStringList{config}
                              << QString();
        QTest::newRow("link") << QStringList{config, resetLink} << QStringList{config} << QStringList{config}
                              << resetLink;
        QTest::newRow("open and a route")
            << QStringList{"--open", reset, config} << QStringList{config} << QStringList{config} << reset;
        QTest::newRow("open equals") << QStringList{"--open=" + reset} << QStringList{} << QStringList{}
                                     << reset;
        QTest::newRow("open takes a link") << QStringList{"--open", "quorvane://SECRET"} << QStringList{}
                                           << QStringList{} << QStringLiteral("quorvane://SECRET");
        QTest::newRow("open without value")
            << QStringList{config, "--open"} << QStringList{config} << QStringList{config} << QString();
        QTest::newRow("other arguments stay")
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"}
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"}
            << QStringList{"--opened", "-platform", "offscreen", "https://SECRET"} << QString();
    }

    // The process's own copy of the arguments (what /proc/<pid>/cmdline
    // shows) keeps no byte of a link, and the rest move up; a relaunch gets
    // no link at all, whether the link was taken out first or not.
    void linksAreTakenOut()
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
        argv.push_back(nullptr);
        QCOMPARE(StartupOptions::relaunchArguments(arguments), relaunched);

        int argc = int(arguments.size());
        QTEST(LinkArguments::takeOut(argc, argv.data()), "link");
        QStringList read;
        for (int index = 1; index < argc; ++index)
            read << QString::fromUtf8(argv[index]);
        QCOMPARE(read, left);
        QCOMPARE(argv[argc], nullptr);
        QCOMPARE(memory.contains("SECRET"), relaunched.join(u' ').contains(u"SECRET"));
        QCOMPARE(StartupOptions::relaunchArguments(QStringList{QStringLiteral("quorvane")} + read),
                 relaunched);
    }

    // The launcher hands a link on in the environment: the application takes
    // it from there at once, clears its bytes and leaves none for the
    // processes it starts; a link in its own arguments wins.
    void aHandedOnLinkIsTakenFromTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        const QString handed = QStringLiteral("quorvane://auth/recover-password-token/HANDED");
        QTest::newRow("handed on") << QStringList{} << handed;
        QTest::newRow("argument wins")
            << QStringList{QStringLiteral("quorvane://login")} << QStringLiteral("quorvane://login");
    }

    void aHandedOnLinkIsTakenFromTheEnvironment()
    {
        QFETCH(QStringList, arguments);
        LinkArguments::handOn(QStringLiteral("quorvane://auth/recover-password-token/HANDED"));
        const char *handed = std::getenv(LinkArguments::environmentName);
        QVERIFY(handed);
        QList<QByteArray> words{QByteArrayLiteral("quorvane")};
        for (const QString &argument : arguments)
            words << argument.toUtf8();
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int argc = int(words.size());

        QTEST(LinkArguments::takeOut(argc, argv.data()), "link");
        QCOMPARE(argc, 1);
        QVERIFY(!qEnvironmentVariableIsSet(LinkArguments::environmentName));
        QCOMPARE(std::strlen(handed), std::size_t(0));
        const StartupOptions options = StartupOptions::fromArguments(
            {QStringLiteral("quorvane"), QStringLiteral("--open"), QStringLiteral("/chat")},
            QStringLiteral("quorvane://auth/recover-password-token/T"));
        QCOMPARE(options.openRoute, QStringLiteral("/auth/recover-password-token/T"));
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
