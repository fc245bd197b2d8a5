#include "shell/startup_options.h"

#include "core/link_arguments.h"

#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

class TestStartupOptions : public QObject {
    Q_OBJECT

private slots:
    // Rows list the arguments without the program name, which openRoute() puts in front. An empty
    // route means that nothing usable was asked for.
    void openRoute_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("route");
        const QString reset = QStringLiteral("/auth/recover-password-token/abc.DEF-123");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("open and a route") << QStringList{"--open", reset} << reset;
        QTest::newRow("open equals") << QStringList{"--open=" + reset} << reset;
        // What a URL parser would call the host, here "auth", counts as the first path segment, so
        // two and three slashes after the scheme give the same route.
        QTest::newRow("link with host")
            << QStringList{"quorvane://auth/recover-password-token/abc.DEF-123"} << reset;
        QTest::newRow("link without host")
            << QStringList{"quorvane:///auth/recover-password-token/abc.DEF-123"} << reset;
        QTest::newRow("link with query") << QStringList{"quorvane://chat?x=1"} << QStringLiteral("/chat?x=1");
        QTest::newRow("open takes a link")
            << QStringList{"--open", "quorvane://login"} << QStringLiteral("/login");
        QTest::newRow("other scheme") << QStringList{"--open", "https://example.com/login"} << QString();
        QTest::newRow("relative") << QStringList{"--open", "login"} << QString();
        // Begins with a slash like a route, but a second slash makes the next part a host name, so
        // a leading slash alone is not enough to be accepted.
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
        // For each row, "left" is what argv still holds after takeOut, "relaunched" is what
        // relaunchArguments returns, and "link" is takeOut's result. None of them includes the
        // program name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("relaunched");
        QTest::addColumn<QString>("link");
        const QString reset = QStringLiteral("/auth/recover-password-token/SECRET");
        const QString resetLink = QStringLiteral("quorvane://auth/recover-password-token/SECRET");
        const QString config = QStringLiteral("--config=conf/x.env");
        QTest::newRow("none") << QStringList{config} << QStringList{config} << QStringList{config}
                              << QString();
        // The link comes back as it was written; turning it into a route is left to
        // StartupOptions.
        QTest::newRow("link") << QStringList{config, resetLink} << QStringList{config} << QStringList{config}
                              << resetLink;
        QTest::newRow("open and a route")
            << QStringList{"--open", reset, config} << QStringList{config} << QStringList{config} << reset;
        QTest::newRow("open equals") << QStringList{"--open=" + reset} << QStringList{} << QStringList{}
                                     << reset;
        QTest::newRow("open takes a link") << QStringList{"--open", "quorvane://SECRET"} << QStringList{}
                                           << QStringList{} << QStringLiteral("quorvane://SECRET");
        // A trailing --open has no value to return, yet it is still removed.
        QTest::newRow("open without value")
            << QStringList{config, "--open"} << QStringList{config} << QStringList{config} << QString();
        // "--opened" merely shares its beginning with --open, and an https address is not the
        // application's scheme, so both stay. This is the one row where SECRET must survive.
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
        // One block of NUL-terminated strings, laid out end to end as a process receives its
        // arguments.
        QByteArray memory;
        QList<qsizetype> starts;
        for (const QString &argument : arguments) {
            // Offsets are kept because appending may move the buffer; pointers are taken once it
            // is complete. In the row "link" the program name takes 8 bytes and a NUL, so the
            // configuration starts at 9 and, being 19 bytes and a NUL long, puts the link at 29.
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
        // The terminating null pointer has to move down with the arguments, since argv is also
        // read up to it without argc.
        QCOMPARE(argv[argc], nullptr);
        // Searches the whole block, including the bytes behind the arguments that moved up, where
        // a shortened argv alone would not show a leftover. Both sides are true only where SECRET
        // belongs to an argument that stays.
        QCOMPARE(memory.contains("SECRET"), relaunched.join(u' ').contains(u"SECRET"));
        QCOMPARE(StartupOptions::relaunchArguments(QStringList{QStringLiteral("quorvane")} + read),
                 relaunched);
    }

    // The launcher hands a link on in a pipe: the application reads it from
    // the descriptor its argument names, closes that descriptor and keeps
    // the argument off its own and its children's command lines; a link in
    // its own arguments wins; a number that names no pipe is dropped unread.
    void aHandedOnLinkIsTakenFromItsPipe_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("handed");
        QTest::addColumn<QString>("link");
        const QString reset = QStringLiteral("quorvane://auth/recover-password-token/HANDED");
        QTest::newRow("handed on") << QStringList{} << true << reset;
        QTest::newRow("argument wins")
            << QStringList{QStringLiteral("quorvane://login")} << true << QStringLiteral("quorvane://login");
        // The descriptor is open, so this row tests the wrong kind of file rather than a number
        // that names nothing.
        const int device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QTest::newRow("a device is no pipe")
            << QStringList{QStringLiteral("--link-fd=%1").arg(device)} << false << QString();
        QTest::newRow("not a number") << QStringList{QStringLiteral("--link-fd=x")} << false << QString();
    }

    void aHandedOnLinkIsTakenFromItsPipe()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, handed);
        QList<QByteArray> words{QByteArrayLiteral("quorvane")};
        QByteArray descriptor;
        // The pipe is made in this same process, so the number in the returned argument is valid
        // for the takeOut call below.
        if (handed) {
            descriptor =
                LinkArguments::handOn(QStringLiteral("quorvane://auth/recover-password-token/HANDED"));
            QVERIFY(descriptor.startsWith(LinkArguments::descriptorFlag));
            QVERIFY(!descriptor.contains("HANDED"));
            words << descriptor;
        }
        for (const QString &argument : arguments)
            words << argument.toUtf8();
        std::vector<char *> argv;
        // The loop needs references, as pointers into copies would dangle. data() also detaches
        // each word from what it shares, so nothing written through argv can change "descriptor",
        // which is read again afterwards.
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int argc = int(words.size());

        QTEST(LinkArguments::takeOut(argc, argv.data()), "link");
        QCOMPARE(argc, 1);
        if (handed) {
            // The text after the flag is the descriptor's number. F_GETFD fails with -1 once it is
            // closed, which must also hold in the row where the argument's link wins over the
            // pipe's.
            const int number = descriptor.mid(int(std::strlen(LinkArguments::descriptorFlag))).toInt();
            QCOMPARE(::fcntl(number, F_GETFD), -1);
        }
        QCOMPARE(
            StartupOptions::relaunchArguments({QStringLiteral("quorvane"), QStringLiteral("--link-fd=7")}),
            QStringList());
        // A link passed separately takes precedence over --open in the list: the route is the
        // link's, not /chat.
        const StartupOptions options = StartupOptions::fromArguments(
            {QStringLiteral("quorvane"), QStringLiteral("--open"), QStringLiteral("/chat")},
            QStringLiteral("quorvane://auth/recover-password-token/T"));
        QCOMPARE(options.openRoute, QStringLiteral("/auth/recover-password-token/T"));
    }

    // A pipe whose writer never closes it (a FIFO named by a hostile
    // command) holds the start back only briefly, and a link it has not
    // finished is no link.
    void aPipeWhoseWriterStaysOpenIsGivenUp_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("nothing written") << QByteArray();
        QTest::newRow("a link without its end") << QByteArray("quorvane://login");
    }

    void aPipeWhoseWriterStaysOpenIsGivenUp()
    {
        QFETCH(QByteArray, written);
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // The few bytes fit in the pipe's buffer, so the write returns although nobody is reading
        // yet.
        QCOMPARE(::write(ends[1], written.constData(), size_t(written.size())), ssize_t(written.size()));
        QByteArray words[] = {QByteArrayLiteral("quorvane"),
                              LinkArguments::descriptorFlag + QByteArray::number(ends[0])};
        char *argv[] = {words[0].data(), words[1].data(), nullptr};
        int argc = 2;
        QCOMPARE(LinkArguments::takeOut(argc, argv), QString());
        QCOMPARE(argc, 1);
        // takeOut closes the reading end even when it gives up, which leaves only the writing end
        // to the test.
        QCOMPARE(::fcntl(ends[0], F_GETFD), -1);
        ::close(ends[1]);
    }

    // Here the configuration follows the route, the reverse of the "beside config" row: --open
    // uses up just one word and leaves the next to be parsed.
    void configurationBesideARoute()
    {
        const StartupOptions options =
            StartupOptions::fromArguments({"quorvane", "--open", "/login", "--config=/tmp/x.env"});
        QCOMPARE(options.configurationPath, QStringLiteral("/tmp/x.env"));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStartupOptions)
#include "tst_startup_options.moc"
