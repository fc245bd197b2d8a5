/*
 * Runs the desktop notification client against a dunst process and checks what that server
 * displays and what it keeps in its history. Each test starts its own server first and then builds
 * a client through startedClient, with a record file named after the running test row. Closing
 * notifications moves them into the history, where their summary, body, formatted text or icon
 * path can be read. A second client in the same test gets the same record file and so meets what
 * the first one left. Reminders sent as another program stand beside the client's notifications
 * and must survive its clean-up.
 */
#include "live/desktop_notification_client.h"
#include "live/notification_icons.h"
#include "peers/dunst_server.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

namespace {

const QString label = QStringLiteral("Open notification");

NotificationContent chat(const QString &title, const QString &body)
{
    NotificationContent content;
    content.title = title;
    content.body = body;
    content.category = QStringLiteral("im.received");
    content.payload = QStringLiteral("{\"id\":\"m1\"}");
    return content;
}

// Keeps the order of the history; an entry without a summary yields an empty string.
QStringList summariesIn(const QList<QVariantMap> &history)
{
    QStringList summaries;
    for (const QVariantMap &entry : history)
        summaries << entry.value(QStringLiteral("summary")).toString();
    return summaries;
}

// What dunst draws from a notification's formatted text (Pango markup:
// "<b>summary</b>" and the body on the next line), as a person reads it.
QStringList drawnLines(const QVariantMap &entry)
{
    QStringList lines;
    // Splitting comes before parsing because an HTML parser folds a line break into a space. For
    // example, "<b>Ana</b>" and "first" on two lines become the list "Ana", "first", and an
    // escaped "&amp;" comes back as "&".
    for (const QString &line : entry.value(QStringLiteral("message")).toString().split(QLatin1Char('\n')))
        lines << QTextDocumentFragment::fromHtml(line).toPlainText();
    return lines;
}

} // namespace

// The client against dunst, a notification server from Debian, on the private
// session bus of the test run: what a person meets on a real desktop.
class TestNotificationsOnDunst : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The function name plus the data tag keeps rows apart, while two calls within one row give
    // the same path. That is how a restarted client finds its predecessor's record. A test without
    // data has no tag, which adds nothing to the name.
    QString recordPath() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                              QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".json"));
    }

    // As the client starts: it reads the record and withdraws what an earlier run left.
    static std::unique_ptr<DesktopNotificationClient> startedClient(const QString &record)
    {
        auto client = std::make_unique<DesktopNotificationClient>();
        client->initialize(label, record);
        QTASK_VALUE(client->withdrawEarlierRun());
        return client;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests themselves need no such
        // checks.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        if (!DunstServer::isInstalled())
            QSKIP("dunst is not installed (scripts/install-deps.sh installs it)");
    }

    // After a restart the server hands out its ids from the start again, and
    // another program's reminder takes the id the client's chat had.
    void anotherProgramsNotificationSurvivesARestartOfTheServer_data()
    {
        QTest::addColumn<bool>("clientRestarts");
        QTest::newRow("the client keeps running") << false;
        QTest::newRow("the client starts again") << true;
    }

    void anotherProgramsNotificationSurvivesARestartOfTheServer()
    {
        QFETCH(bool, clientRestarts);
        DunstServer dunst;
        QVERIFY(dunst.start());
        auto client = startedClient(recordPath());
        QVERIFY_TASK(client->show(7, chat(QStringLiteral("Ana"), QStringLiteral("first"))));
        // Remembered before the server dies, to be compared with the id the reminder receives.
        const uint chatId = *client->serviceIdOf(7);

        QVERIFY(dunst.kill());
        QVERIFY(dunst.start());
        const uint reminderId =
            dunst.notifyAsAnotherProgram(QStringLiteral("Calendar reminder"), QStringLiteral("Dentist at 5"));
        // Makes sure the clash really happens: without equal ids the rest of the test would pass
        // without proving anything.
        QCOMPARE(reminderId, chatId);
        if (clientRestarts) {
            // The old client is destroyed before the new one is built. A plain assignment would
            // build the new one first, and both would exist at once with the same record file.
            client.reset();
            client = startedClient(recordPath());
        }
        // The client has to drop its old id for chat 7 before the next show, as that id now
        // belongs to the reminder.
        QTRY_VERIFY_WITH_TIMEOUT(!client->serviceIdOf(7).has_value(), 20000);
        QVERIFY_TASK(client->show(7, chat(QStringLiteral("Ana"), QStringLiteral("second"))));
        // The same id here would mean that the chat had replaced the reminder on screen.
        QVERIFY(*client->serviceIdOf(7) != reminderId);
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 2, 20000);

        // The history is searched only after both have been closed, and by content, so their order
        // in it does not matter.
        dunst.closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(dunst.history().size(), 2, 20000);
        QVERIFY(summariesIn(dunst.history()).contains(QStringLiteral("Calendar reminder")));
    }

    // "&" and "<" in a title are not markup: dunst draws the summary as plain
    // text, and the body as markup only where it says so.
    void titlesAndBodiesAreDrawnAsWritten_data()
    {
        QTest::addColumn<bool>("bodyMarkup");
        QTest::newRow("dunst draws markup in bodies") << true;
        QTest::newRow("dunst draws bodies plain") << false;
    }

    void titlesAndBodiesAreDrawnAsWritten()
    {
        QFETCH(bool, bodyMarkup);
        DunstServer dunst(bodyMarkup ? DunstServer::Markup::full : DunstServer::Markup::none);
        QVERIFY(dunst.start());
        auto client = startedClient(recordPath());
        // Read as markup, "<friends>" would vanish as an unknown tag and "&" would start an
        // entity, so any missing or doubled escaping changes the text compared below.
        const QString title = QStringLiteral("You are invited to Destiny 2 night & <friends>");
        const QString body = QStringLiteral("1 < 2 & <b>bold</b>");
        QVERIFY_TASK(client->show(3, chat(title, body)));
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 1, 20000);

        dunst.closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(dunst.history().size(), 1, 20000);
        const QVariantMap shown = dunst.history().first();
        QCOMPARE(shown.value(QStringLiteral("summary")).toString(), title);
        // The formatted text must give back exactly two lines in both rows, with the tags around
        // "bold" still visible as characters.
        QCOMPARE(drawnLines(shown), (QStringList{title, body}));
    }

    void theSummarysApplicationIconIsFound()
    {
        DunstServer dunst;
        QVERIFY(dunst.start());
        auto client = startedClient(recordPath());
        NotificationContent summary = chat(QStringLiteral("2 chats"), QStringLiteral("3 new messages"));
        summary.appIcon = NotificationIcons::applicationIcon();
        QVERIFY_TASK(client->show(-1, summary));
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 1, 20000);

        dunst.closeAll();
        QTRY_COMPARE_WITH_TIMEOUT(dunst.history().size(), 1, 20000);
        // The server reports the icon as a path, and an existing file there shows that the icon
        // was resolved; on failure the path is printed.
        const QString iconPath = dunst.history().first().value(QStringLiteral("icon_path")).toString();
        QVERIFY2(QFileInfo(iconPath).isFile(), qPrintable(iconPath));
    }

    void theClientsNotificationsGoWhenItQuits()
    {
        DunstServer dunst;
        QVERIFY(dunst.start());
        auto client = startedClient(recordPath());
        QVERIFY_TASK(client->show(1, chat(QStringLiteral("Ana"), QStringLiteral("hello"))));
        QVERIFY_TASK(client->show(2, chat(QStringLiteral("Bo"), QStringLiteral("hi"))));
        const uint reminderId =
            dunst.notifyAsAnotherProgram(QStringLiteral("Calendar reminder"), QStringLiteral("Dentist at 5"));
        QVERIFY(reminderId != 0);
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 3, 20000);

        // Queued so that it runs once exec has started its loop; a quit called directly before
        // exec would not end that loop. The client is still alive while the application quits.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // Of the three on screen, Ana's and Bo's move to the history, and the one left must be the
        // reminder.
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(dunst.history().size(), 2, 20000);
        QVERIFY(!summariesIn(dunst.history()).contains(QStringLiteral("Calendar reminder")));
        QVERIFY(!client->serviceIdOf(1) && !client->serviceIdOf(2));
    }

    // A run that ended without quitting (a crash, a killed process) left its
    // notifications on screen, where a click would open nothing.
    void anEarlierRunsNotificationsAreWithdrawnAtStart()
    {
        DunstServer dunst;
        QVERIFY(dunst.start());
        {
            // Leaving this block destroys the client without the application quitting, which
            // stands for the crash. Its notification stays on screen, as the count of two below
            // confirms.
            auto crashed = startedClient(recordPath());
            QVERIFY_TASK(crashed->show(4, chat(QStringLiteral("Ana"), QStringLiteral("before the crash"))));
        }
        const uint reminderId =
            dunst.notifyAsAnotherProgram(QStringLiteral("Calendar reminder"), QStringLiteral("Dentist at 5"));
        QVERIFY(reminderId != 0);
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 2, 20000);

        auto restarted = startedClient(recordPath());
        QTRY_COMPARE_WITH_TIMEOUT(dunst.displayedCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(dunst.history().size(), 1, 20000);
        // The only closed entry is the old chat, so the notification still displayed is the
        // reminder.
        QCOMPARE(dunst.history().first().value(QStringLiteral("body")).toString(),
                 QStringLiteral("before the crash"));
        QVERIFY(!restarted->serviceIdOf(4).has_value());
    }
};

QTEST_MAIN(TestNotificationsOnDunst)
#include "tst_notifications_on_dunst.moc"
