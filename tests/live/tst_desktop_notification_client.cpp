/*
 * Drives a desktop notification client over D-Bus and checks what arrives at the other end: the
 * arguments of Notify, the ids given to CloseNotification and the text of the client's record
 * file. Most tests share one recording server in m_server, which init() empties of calls before
 * each test and data row. Tests about late answers first free the service name and put a server of
 * their own in its place, and init() then brings the shared one back. Each test makes its own
 * client, shows content through it and compares the server's recorded calls with the client's id
 * mapping and record.
 */
#include "live/desktop_notification_client.h"
#include "peers/late_notification_server.h"
#include "peers/notification_server.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Against a real notification server on the private session bus of the test run.
class TestDesktopNotificationClient : public QObject {
    Q_OBJECT

private:
    // Null after a test that took the service name for its own server; init() then starts a new
    // one. A server restarted with other capabilities stays for the tests after it, since init()
    // replaces only a missing one.
    std::unique_ptr<NotificationServer> m_server;
    QTemporaryDir m_dir;

    // One record per test (and data row): each starts as a first run.
    QString recordPath() const
    {
        // A test without data rows has an empty tag, so its file name ends in a bare hyphen, as in
        // reportsTheCapabilities-.json. The runtime folder is not made here.
        return m_dir.filePath(QStringLiteral("runtime/%1-%2.json")
                                  .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                       QString::fromLatin1(QTest::currentDataTag())));
    }

    static QVariantMap hintsOf(const NotificationServer::Call &call)
    {
        // Notify takes, by position, the application name (0), the id to replace (1), the icon
        // (2), the summary (3), the body (4), the actions (5), the hints (6) and the expiry time
        // (7). The tests below index the recorded arguments by these positions.
        return qdbus_cast<QVariantMap>(call.arguments.value(6));
    }

    QList<uint> closedIds() const
    {
        QList<uint> ids;
        for (const auto &call : m_server->callsOf(QStringLiteral("CloseNotification")))
            ids << call.arguments.value(0).toUInt();
        return ids;
    }

    // Ends the running server and waits until its name is free.
    static bool serviceFreed(std::unique_ptr<NotificationServer> &server)
    {
        // The server has to go first, because the bus frees a name only when its owner gives it
        // up. A null pointer is fine here: then this just waits until whoever still holds the name
        // has let it go, such as the late server of the test before.
        server.reset();
        return QTest::qWaitFor(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.Notifications"));
            },
            20000);
    }

    bool restartServer(const QStringList &capabilities = {})
    {
        // A new server can own the name only after the old one has lost it. The new one also
        // starts with no recorded calls, so counts taken after a restart leave out what was sent
        // before it.
        if (!serviceFreed(m_server))
            return false;
        m_server = std::make_unique<NotificationServer>();
        return m_server->start(capabilities);
    }

    QString recordText() const
    {
        // A missing or unreadable file gives an empty string, which differs from the "[]" of a
        // record that was written with no entries.
        QFile record(recordPath());
        return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all tests of the class, so none of them runs without a
        // bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        m_server = std::make_unique<NotificationServer>();
        QVERIFY(m_server->start());
    }

    void init()
    {
        // Runs before each data row as well as each test. Clearing the calls is what lets the
        // tests expect exact counts, such as one Notify, from a shared server.
        if (!m_server)
            QVERIFY(restartServer());
        m_server->clearCalls();
    }

    void sendsTheNotifyCallWithItsHints()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent content;
        content.title = QStringLiteral("Ana");
        content.body = QStringLiteral("hello");
        content.urgency = NotificationContent::Urgency::critical;
        content.category = QStringLiteral("im.received");
        // Two pixels of four bytes each make a row of 8 bytes: opaque red is ff 00 00 ff and
        // half-transparent blue is 00 00 ff 80. Those are the stride and the data expected at the
        // end, so a changed channel order or a lost alpha value would show.
        QImage picture(2, 1, QImage::Format_RGBA8888);
        picture.setPixelColor(0, 0, QColor(255, 0, 0, 255));
        picture.setPixelColor(1, 0, QColor(0, 0, 255, 128));
        content.image = NotificationImage::fromImage(picture);
        content.payload = QStringLiteral("{\"id\":\"m1\"}");
        QVERIFY_TASK(client.show(42, content));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        const QVariantList &args = notify.first().arguments;
        // A replaced id of 0 asks the server for a new notification.
        QCOMPARE(args.value(1).toUInt(), 0u);
        QCOMPARE(args.value(2).toString(), QString());
        QCOMPARE(args.value(3).toString(), QStringLiteral("Ana"));
        QCOMPARE(args.value(4).toString(), QStringLiteral("hello"));
        // The list alternates action keys and their labels. The key "default" stands for a click
        // on the notification itself, and its label comes from initialize() because the content
        // sets none.
        QCOMPARE(args.value(5).toStringList(),
                 (QStringList{QStringLiteral("default"), QStringLiteral("Open notification")}));
        // An expiry time of -1 leaves the duration to the server.
        QCOMPARE(args.value(7).toInt(), -1);
        const QVariantMap hints = hintsOf(notify.first());
        QCOMPARE(hints.value(QStringLiteral("category")).toString(), QStringLiteral("im.received"));
        // Servers show the application's name and icon from its desktop file.
        const QString entry = hints.value(QStringLiteral("desktop-entry")).toString();
        QCOMPARE(entry, QStringLiteral("app.quorvane.Quorvane"));
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("QUORVANE_SOURCE_DIR") +
                                  QStringLiteral("/packaging/") + entry + QStringLiteral(".desktop")));
        // The hint has to travel as a D-Bus byte, and servers may ignore another integer type. The
        // type is compared on its own because a converted value would hide the difference;
        // critical is 2.
        QCOMPARE(hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar);
        QCOMPARE(hints.value(QStringLiteral("urgency")).value<uchar>(), uchar(2));
        const auto image = qdbus_cast<NotificationImage>(hints.value(QStringLiteral("image-data")));
        QCOMPARE(image.width, 2);
        QCOMPARE(image.rowStride, 8);
        QCOMPARE(image.data, QByteArray("\xff\x00\x00\xff\x00\x00\xff\x80", 8));
    }

    void showingAnIdAgainReplacesItAndCancelClosesIt()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent content;
        content.title = QStringLiteral("first");
        // The content's own label takes the place of the one given to initialize(), which the
        // second Notify is checked for.
        content.actionLabel = QStringLiteral("Reply");
        QVERIFY_TASK(client.show(7, content));
        // Read before the second show, so that the id the second Notify replaces is compared with
        // the one the first show got.
        const uint serviceId = *client.serviceIdOf(7);
        content.title = QStringLiteral("second");
        QVERIFY_TASK(client.show(7, content));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 2);
        QCOMPARE(notify.at(1).arguments.value(1).toUInt(), serviceId);
        QCOMPARE(notify.at(1).arguments.value(5).toStringList().value(1), QStringLiteral("Reply"));

        QVERIFY_TASK(client.cancel(7));
        // This id was never shown. The single CloseNotification expected below shows that
        // cancelling it sends nothing to the server.
        QVERIFY_TASK(client.cancel(12345));
        const auto closes = m_server->callsOf(QStringLiteral("CloseNotification"));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().arguments.value(0).toUInt(), serviceId);
        QVERIFY(!client.serviceIdOf(7).has_value());
    }

    void clickOnAKnownNotificationHandsBackItsPayload()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent content;
        content.payload = QStringLiteral("payload-text");
        QVERIFY_TASK(client.show(3, content));
        // The spy is in place before the signals are sent, so an activation for the unknown id
        // would be counted too.
        QSignalSpy activated(&client, &DesktopNotificationClient::activated);

        // D-Bus keeps the order of one sender's signals. When the click on the known id has
        // arrived, the one for 99999 has been handled already, so a count of one proves that it
        // was ignored without a wait for something that must not happen.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                             {QVariant::fromValue(uint(99999)), QStringLiteral("default")});
        m_server->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                             {QVariant::fromValue(*client.serviceIdOf(3)), QStringLiteral("default")});
        QVERIFY(activated.wait(5000));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), QStringLiteral("payload-text"));
    }

    void aNotificationWithoutACategoryCarriesNone()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        QVERIFY_TASK(client.show(6, NotificationContent{}));
        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        QVERIFY(!hintsOf(notify.first()).contains(QStringLiteral("category")));
    }

    // A run that did not quit cleanly left its notifications on the server,
    // which would send their clicks to a bus name that no longer listens.
    void theEarlierRunsNotificationsAreWithdrawnAtStartAndOnlyTheUserReadsTheRecord()
    {
        uint serviceId = 0;
        {
            // Leaving this block destroys the client while the application runs on, so nothing
            // withdraws the notification through a quit and its entry stays in the record for the
            // next client.
            DesktopNotificationClient client;
            client.initialize(QStringLiteral("Open notification"), recordPath());
            QVERIFY_TASK(client.show(5, NotificationContent{}));
            serviceId = *client.serviceIdOf(5);
        }
        const QFileInfo record(recordPath());
        // Masking leaves just the read bits of the group and of others, and both have to be off.
        QCOMPARE(record.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        DesktopNotificationClient restarted;
        restarted.initialize(QStringLiteral("Open notification"), recordPath());
        // The new client has shown nothing itself, so the service id it closes can come only from
        // the record. Afterwards the record is an empty list, and showing id 5 again sends 0 as
        // the replaced id, not the closed one.
        QVERIFY_TASK(restarted.withdrawEarlierRun());
        QCOMPARE(closedIds(), QList<uint>{serviceId});
        QVERIFY(!restarted.serviceIdOf(5).has_value());
        QCOMPARE(recordText(), QStringLiteral("[]"));
        QVERIFY_TASK(restarted.show(5, NotificationContent{}));
        QCOMPARE(m_server->callsOf(QStringLiteral("Notify")).last().arguments.value(1).toUInt(), 0u);
    }

    // Ids start again with every server: an id of an earlier one may name
    // another program's notification now.
    void anIdOfAnEarlierServerIsNeitherReplacedNorClosed_data()
    {
        QTest::addColumn<bool>("clientRestarts");
        QTest::newRow("the client keeps running") << false;
        QTest::newRow("the client starts again") << true;
    }

    void anIdOfAnEarlierServerIsNeitherReplacedNorClosed()
    {
        QFETCH(bool, clientRestarts);
        auto client = std::make_unique<DesktopNotificationClient>();
        client->initialize(QStringLiteral("Open notification"), recordPath());
        QVERIFY_TASK(client->show(7, NotificationContent{}));
        // The new server has no calls recorded, so the one Notify counted below is the second
        // show.
        QVERIFY(restartServer());
        if (clientRestarts) {
            client = std::make_unique<DesktopNotificationClient>();
            client->initialize(QStringLiteral("Open notification"), recordPath());
            QVERIFY_TASK(client->withdrawEarlierRun());
        }
        // A client that keeps running learns of the new server by a bus signal some time later, so
        // the loss of its id is polled for. Showing 7 before that could still send the old id.
        QTRY_VERIFY_WITH_TIMEOUT(!client->serviceIdOf(7).has_value(), 20000);
        QVERIFY_TASK(client->show(7, NotificationContent{}));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().arguments.value(1).toUInt(), 0u);
        QCOMPARE(closedIds(), QList<uint>());
    }

    // An earlier client kept no server names: its ids cannot be told apart.
    void aRecordWithoutServerNamesIsForgotten()
    {
        // No client has run for this record path yet, so the test makes the folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(recordPath()).absolutePath()));
        QFile record(recordPath());
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These entries have an id, a service id and a payload, but nothing that tells which
        // server gave the service id. If they were used all the same, showing 7 would replace
        // service id 1, and withdrawing would close 1 and 2; the checks below expect neither.
        record.write(R"([{"id":7,"serviceId":1,"payload":"p"},{"id":8,"serviceId":2,"payload":"q"}])");
        record.close();
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        QVERIFY_TASK(client.withdrawEarlierRun());
        QVERIFY_TASK(client.show(7, NotificationContent{}));

        QCOMPARE(m_server->callsOf(QStringLiteral("Notify")).first().arguments.value(1).toUInt(), 0u);
        QCOMPARE(closedIds(), QList<uint>());
    }

    // The record says which notifications are on screen, never what they
    // carry: a payload of 5,000,000 characters and more notifications than it
    // keeps leave it small, it keeps the newest, and a click still hands back
    // the whole payload.
    void theRecordStaysSmallWhateverTheNotificationsCarry()
    {
        // 64 KiB is 65,536 bytes, so the payload of 5,000,000 characters would exceed it about 76
        // times over if it were written to the record.
        constexpr qint64 recordGoal = 64 * 1024;
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent huge;
        huge.payload = QString(5000000, QLatin1Char('p'));
        QVERIFY_TASK(client.show(0, huge));
        QVERIFY2(QFileInfo(recordPath()).size() < recordGoal,
                 qPrintable(QString::number(QFileInfo(recordPath()).size())));
        // With id 0 from above this makes recordLimit + 21 notifications, so at least 21 have to
        // drop out. The last id has to be among the kept ones and 0 must not be.
        const int shown = int(DesktopNotificationClient::recordLimit) + 20;
        for (int id = 1; id <= shown; ++id)
            QVERIFY_TASK(client.show(id, NotificationContent{}));
        QVERIFY2(QFileInfo(recordPath()).size() < recordGoal,
                 qPrintable(QString::number(QFileInfo(recordPath()).size())));
        QSet<int> recorded;
        // Collected in a set, so an id recorded twice would leave the size below the limit.
        for (const QJsonValue &entry : QJsonDocument::fromJson(recordText().toUtf8()).array())
            recorded.insert(entry.toObject().value(QStringLiteral("id")).toInt());
        QCOMPARE(recorded.size(), DesktopNotificationClient::recordLimit);
        QVERIFY(recorded.contains(shown));
        QVERIFY(!recorded.contains(0));

        QSignalSpy activated(&client, &DesktopNotificationClient::activated);
        // Id 0 has left the record but not the client's memory: its service id is still known
        // there, and the click brings the full payload back.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                             {QVariant::fromValue(*client.serviceIdOf(0)), QStringLiteral("default")});
        QVERIFY(activated.wait(5000));
        QCOMPARE(activated.first().first().toString(), huge.payload);
    }

    void quittingWithdrawsEveryNotificationOfTheRun()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        QVERIFY_TASK(client.show(1, NotificationContent{}));
        QVERIFY_TASK(client.show(2, NotificationContent{}));
        // Both ids are read before the quit. The closed ids are sorted before they are compared
        // because the order of the closes does not matter; this list counts on the server giving
        // rising ids.
        const QList<uint> shown{*client.serviceIdOf(1), *client.serviceIdOf(2)};

        // The timer fires once exec() runs the event loop. Calling quit() before exec() would have
        // no effect, and exec() would not return.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        // Read right after exec() returns, so the client has to have closed its notifications and
        // emptied the record by the time the loop ends.
        QList<uint> closed = closedIds();
        std::sort(closed.begin(), closed.end());
        QCOMPARE(closed, shown);
        QCOMPARE(recordText(), QStringLiteral("[]"));
    }

    // A server that draws markup would show a link whose text differs from its
    // target, and a lone "&" or "<" could make the whole text vanish. The
    // summary is plain text to every server: escaped, it shows the codes.
    void aMarkupServerGetsTheBodyEscapedAndTheSummaryAsWritten()
    {
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        // The test holds only for a server that announces body-markup, so this is checked first;
        // with a plain server the body would go out unescaped.
        QVERIFY(QTASK_VALUE(client.capabilities()).contains(QStringLiteral("body-markup")));
        NotificationContent content;
        content.title = QStringLiteral("Eve <b>");
        // In the body each <, >, quotation mark and & becomes its entity, so " & " arrives as "
        // &amp; ". The title has a tag as well and has to arrive with it unchanged.
        content.body = QStringLiteral("<a href=\"https://evil.example\">bank.example</a> & <b>x</b>");
        QVERIFY_TASK(client.show(8, content));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().arguments.value(3).toString(), QStringLiteral("Eve <b>"));
        QCOMPARE(notify.first().arguments.value(4).toString(),
                 QStringLiteral("&lt;a href=&quot;https://evil.example&quot;&gt;bank.example&lt;/a&gt; &amp; "
                                "&lt;b&gt;x&lt;/b&gt;"));
    }

    void aPlainServerGetsTheSummaryAndTheBodyAsWritten()
    {
        // These capabilities leave out body-markup, so "1 < 2 & <b>x</b>" has to arrive character
        // for character.
        QVERIFY(restartServer({QStringLiteral("body"), QStringLiteral("actions")}));
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent content;
        content.title = QStringLiteral("Eve <b>");
        content.body = QStringLiteral("1 < 2 & <b>x</b>");
        QVERIFY_TASK(client.show(9, content));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().arguments.value(3).toString(), QStringLiteral("Eve <b>"));
        QCOMPARE(notify.first().arguments.value(4).toString(), QStringLiteral("1 < 2 & <b>x</b>"));
    }

    // A friend's message of a million characters, or a name of a thousand,
    // reaches the server cut short with an ellipsis, never inside a
    // character of two code units.
    void longTextsAreCutShort_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sentTitle");
        QTest::addColumn<QString>("sentBody");
        // This character takes two UTF-16 code units, the units in which QString counts length.
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("short") << QStringLiteral("Ana") << QStringLiteral("hi") << QStringLiteral("Ana")
                               << QStringLiteral("hi");
        // 120 units of title and 400 of body still fit and are sent whole.
        QTest::newRow("at the limits")
            << QString(120, u'n') << QString(400, u'b') << QString(120, u'n') << QString(400, u'b');
        // The ellipsis counts towards the limit: 119 + 1 units make 120 for the title, and 399 + 1
        // make 400 for the body.
        QTest::newRow("a million characters")
            << QString(1000, u'n') << QString(1000000, u'b') << QString(119, u'n') + QChar(0x2026)
            << QString(399, u'b') + QChar(0x2026);
        // 118 letters and three pairs are 124 units. Keeping 119 would end on the first half of a
        // pair, so the cut moves back to 118 and the result has 119 units with the ellipsis. The
        // body does the same: 398 + 6 is 404, cut to 398 plus the ellipsis.
        QTest::newRow("a pair at the cut")
            << QString(118, u'n') + emoji.repeated(3) << QString(398, u'b') + emoji.repeated(3)
            << QString(118, u'n') + QChar(0x2026) << QString(398, u'b') + QChar(0x2026);
    }

    void longTextsAreCutShort()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, sentTitle);
        QFETCH(QString, sentBody);
        QVERIFY(restartServer({QStringLiteral("body"), QStringLiteral("actions")}));
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        NotificationContent content;
        content.title = title;
        content.body = body;
        QVERIFY_TASK(client.show(10, content));

        const auto notify = m_server->callsOf(QStringLiteral("Notify"));
        QCOMPARE(notify.size(), 1);
        QCOMPARE(notify.first().arguments.value(3).toString(), sentTitle);
        QCOMPARE(notify.first().arguments.value(4).toString(), sentBody);
    }

    // Another user may have put a link where the record's folder goes.
    void theRecordIsKeptOnlyInAPrivateFolderOfTheUsersOwn()
    {
        QTemporaryDir scratch;
        const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Gives read, write and execute rights to everyone, so a client that tightened the folder
        // behind the link would change this value.
        QFile::setPermissions(elsewhere, QFileDevice::Permissions(0x7777));
        const QString folder = scratch.filePath(QStringLiteral("runtime"));
        // The record's folder is now a link to a folder elsewhere. The client still has to show
        // the notification, but write nothing through the link and leave the target's rights
        // alone.
        QVERIFY(QFile::link(elsewhere, folder));
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), folder + QStringLiteral("/shown.json"));
        QVERIFY_TASK(client.show(4, NotificationContent{}));

        QVERIFY(client.serviceIdOf(4).has_value());
        QVERIFY(QDir(elsewhere).isEmpty());
        QCOMPARE(QFileInfo(elsewhere).permissions(), QFileDevice::Permissions(0x7777));

        // A real folder with rights for everyone is not refused: the client takes the rights of
        // the group and of others away and then writes its record there.
        const QString loose = scratch.filePath(QStringLiteral("loose"));
        QVERIFY(QDir().mkpath(loose));
        QFile::setPermissions(loose, QFileDevice::Permissions(0x7777));
        DesktopNotificationClient second;
        second.initialize(QStringLiteral("Open notification"), loose + QStringLiteral("/shown.json"));
        QVERIFY_TASK(second.show(4, NotificationContent{}));
        // Qt reports the rights of the owner and those of the current user separately; for a
        // folder of the user's own both sets are present.
        QCOMPARE(QFileInfo(loose).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                     QFileDevice::WriteUser | QFileDevice::ExeUser);
        QVERIFY(QFileInfo::exists(loose + QStringLiteral("/shown.json")));
    }

    // A loaded desktop answers Notify late: what the client asks meanwhile for
    // the same id takes effect once the server has given its id, in order,
    // except a show that a later show replaces before its turn.
    void callsMadeWhileNotifyIsUnansweredWaitForItsAnswer_data()
    {
        // The calls are the client calls in order, the log is what the server saw: "Notify" with
        // the title and the replaced id, or "Close" with the id. The first Notify gets id 1, so
        // "Notify second 1" is a replacement and "Notify second 0" a new notification.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("serverLog");
        QTest::newRow("a cancel") << QStringList{"show first", "cancel"}
                                  << QStringList{"Notify first 0", "Close 1"};
        QTest::newRow("a replacement")
            << QStringList{"show first", "show second"} << QStringList{"Notify first 0", "Notify second 1"};
        QTest::newRow("a replacement, then a cancel")
            << QStringList{"show first", "show second", "cancel"}
            << QStringList{"Notify first 0", "Notify second 1", "Close 1"};
        // Each show would replace the one before it at once: one that still
        // waits when a later one comes is never sent.
        QTest::newRow("replacements that wait") << QStringList{"show first", "show second", "show third"}
                                                << QStringList{"Notify first 0", "Notify third 1"};
        // When first is answered with id 1, the waiting cancel closes it. The second show has been
        // overtaken by the third and is left out, and the third sends 0 because nothing is on
        // screen to replace.
        QTest::newRow("replacements that wait behind a cancel")
            << QStringList{"show first", "cancel", "show second", "show third"}
            << QStringList{"Notify first 0", "Close 1", "Notify third 0"};
        QTest::newRow("a cancel, then a new one")
            << QStringList{"show first", "cancel", "show second"}
            << QStringList{"Notify first 0", "Close 1", "Notify second 0"};
        QTest::newRow("closing them all")
            << QStringList{"show first", "cancel all"} << QStringList{"Notify first 0", "Close 1"};
        // The order is kept per id: the show of the other id reaches the server while the first is
        // still unanswered, and the cancel of the first waits for its answer.
        QTest::newRow("another id goes on") << QStringList{"show first", "show other", "cancel"}
                                            << QStringList{"Notify first 0", "Notify other 0", "Close 1"};
    }

    void callsMadeWhileNotifyIsUnansweredWaitForItsAnswer()
    {
        QFETCH(QStringList, calls);
        QFETCH(QStringList, serverLog);
        // Both servers claim the same bus name. m_server stays null afterwards, and init()
        // restores it for the next row.
        QVERIFY(serviceFreed(m_server));
        LateNotificationServer server;
        QVERIFY(server.start());
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());

        // The tasks are kept and not awaited one by one, since the calls have to overlap. Each
        // starts running when it is made and stops at its first wait.
        std::vector<QCoro::Task<>> tasks;
        for (const QString &call : std::as_const(calls)) {
            // The later calls reach the client while the first Notify is unanswered.
            if (tasks.size() == 1)
                QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
            // The text after the first space: "show first" gives the title "first", while a plain
            // "cancel" gives an empty string. Shows titled "other" use id 6, the rest id 5.
            const QString word = call.section(u' ', 1);
            NotificationContent content;
            content.title = word;
            if (call == QLatin1String("cancel"))
                tasks.push_back(client.cancel(5));
            else if (call == QLatin1String("cancel all"))
                tasks.push_back(client.cancelAll());
            else
                tasks.push_back(client.show(word == QLatin1String("other") ? 6 : 5, content));
        }
        const auto allEnded = [&tasks] {
            return std::all_of(tasks.begin(), tasks.end(),
                               [](const QCoro::Task<> &task) { return task.isReady(); });
        };
        // A show that waits its turn sends its Notify only after the one before is answered, so
        // held calls can appear one after another. Each pass waits for a held call or for the end
        // of all tasks, and answers one.
        while (!allEnded()) {
            QVERIFY(QTest::qWaitFor([&] { return allEnded() || server.heldCount() > 0; }, 10000));
            server.releaseOne();
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.log(), serverLog, 10000);
        // Id 5 has a service id exactly when the log does not end with a close. This holds for the
        // row with another id too, where the close of 5 comes last.
        QCOMPARE(client.serviceIdOf(5).has_value(), !serverLog.last().startsWith(QLatin1String("Close")));
    }

    // A server that answers Notify only after the client stopped waiting (D-Bus
    // gives up after 25 s) still raises the notification: it is closed as soon
    // as its id comes, so nothing stays on screen that the client cannot close.
    void aNotificationAnsweredAfterTheWaitIsClosedWhenItsIdComes()
    {
        QVERIFY(serviceFreed(m_server));
        LateNotificationServer server;
        QVERIFY(server.start());
        DesktopNotificationClient client;
        client.initialize(QStringLiteral("Open notification"), recordPath());
        // Shortens the wait to 300 ms, so the test need not sit through the usual limit.
        client.setAnswerLimit(std::chrono::milliseconds(300));
        NotificationContent content;
        content.title = QStringLiteral("first");
        // The task has to end by itself, and without success: the client gave up while the server
        // still holds the call. It then knows no service id for 5.
        const auto outcome = TaskWait::finish(client.show(5, content));
        QVERIFY(outcome.ended);
        QVERIFY(!outcome);
        QCOMPARE(client.serviceIdOf(5), std::nullopt);
        QCOMPARE(server.heldCount(), 1);

        // The answer comes after the client gave up. The id in it is used for the close alone; the
        // client still reports no service id for 5 afterwards.
        server.releaseOne();
        QTRY_COMPARE_WITH_TIMEOUT(server.log(), (QStringList{"Notify first 0", "Close 1"}), 10000);
        QCOMPARE(client.serviceIdOf(5), std::nullopt);
    }

    void reportsTheCapabilities()
    {
        // No initialize() here: asking for the capabilities works without a label or a record
        // path.
        DesktopNotificationClient client;
        const QStringList capabilities = QTASK_VALUE(client.capabilities());
        QVERIFY(capabilities.contains(QStringLiteral("body")));
    }
};

QTEST_MAIN(TestDesktopNotificationClient)
#include "tst_desktop_notification_client.moc"
