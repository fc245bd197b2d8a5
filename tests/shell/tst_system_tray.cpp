#include "core/debug_output.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "peers/task_wait.h"
#include "peers/xembed_tray.h"
#include "shell/desktop_color_scheme.h"
#include "shell/system_tray.h"
#include "shell/system_tray_watch.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

void usePalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x1c, 0x28) : QColor(0xf4, 0xf2, 0xf8));
    QApplication::setPalette(palette);
}

// The relative luminance and contrast ratio of the Web Content Accessibility
// Guidelines (2.1, "contrast ratio").
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor &one, const QColor &other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QAction *entry(const SystemTray &tray, const QString &key)
{
    return tray.contextMenu()->findChild<QAction *>(key);
}

// The colour scheme without its portal: the palette alone decides, so the
// tests set the desktop's brightness through the palette.
struct TrayUnderTest {
    LocaleSettings settings;
    TranslationProvider translations{settings};
    DesktopColorScheme colorScheme;
    SystemTray tray{colorScheme, translations};
};

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

bool onTheBus(const QString &service)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(service).value();
}

// A desktop panel's tray host that the test starts and ends: the watcher of
// tests/peers in a process of its own, serving while its `cat` waits.
class TrayHost {
public:
    ~TrayHost() { end(); }

    bool start(bool hostLater = false)
    {
        QStringList arguments{QStringLiteral("cat")};
        if (hostLater)
            arguments.prepend(QStringLiteral("--host-later"));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(QUORVANE_STATUS_NOTIFIER_WATCHER), arguments);
        if (!m_process.waitForStarted())
            return false;
        for (int tries = 0; tries < 400 && !onTheBus(watcherService); ++tries)
            QTest::qWait(50);
        return onTheBus(watcherService);
    }

    // The panel's tray plugin registering with its watcher.
    bool registerHost()
    {
        QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService);
        return watcher.call(QStringLiteral("RegisterStatusNotifierHost"), QStringLiteral("org.kde.TestHost"))
                   .type() == QDBusMessage::ReplyMessage;
    }

    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(20000);
    }

private:
    QProcess m_process;
};

// The status-notifier item that the process shows in the tray, as the host
// lists it ("name" or "name/path"); empty when it shows none.
QString trayItemOf(qint64 processId)
{
    QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (const QString &item : watcher.property("RegisteredStatusNotifierItems").toStringList()) {
        const QString service = item.section(u'/', 0, 0);
        if (bus->servicePid(service).value() == processId)
            return service;
    }
    return {};
}

QVariant itemProperty(const QString &item, const QString &name)
{
    QDBusInterface properties(item, QStringLiteral("/StatusNotifierItem"),
                              QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierItem"), name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

// The title of an item's tool tip: (icon name, icon pixmaps, title, text).
QString toolTipTitle(const QString &item)
{
    const QDBusArgument toolTip = qvariant_cast<QDBusArgument>(itemProperty(item, QStringLiteral("ToolTip")));
    QString iconName;
    QString title;
    toolTip.beginStructure();
    toolTip >> iconName;
    toolTip.beginArray();
    while (!toolTip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        toolTip.beginStructure();
        toolTip >> width >> height >> pixels;
        toolTip.endStructure();
    }
    toolTip.endArray();
    toolTip >> title;
    return title;
}

bool runsUnderX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// The real client, offline (nothing listens at its service's address), in a
// home of its own, started up to the moment its window is built and the tray
// looked for.
class OfflineClient {
public:
    ~OfflineClient()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(20000);
    }

    bool start()
    {
        QFile source(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/assets/.env.prod"));
        QFile configuration(m_home.filePath(QStringLiteral("client.env")));
        if (!source.open(QIODevice::ReadOnly) || !configuration.open(QIODevice::WriteOnly))
            return false;
        configuration.write(source.readAll().replace("127.0.0.1:3917", "127.0.0.1:9"));
        configuration.close();
        const QString runtime = m_home.filePath(QStringLiteral("runtime"));
        if (!QDir().mkpath(runtime) ||
            !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        // Its own single-instance socket: a client of another test is no earlier instance of this one.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvane.*.debug=true"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(qEnvironmentVariable("QUORVANE_CLIENT"),
                        {QStringLiteral("--config=") + configuration.fileName()});
        if (!m_process.waitForStarted())
            return false;
        // Logged just before the window is built and the tray looked for.
        return QTest::qWaitFor(
            [this] { return (m_said += m_process.readAll()).contains("Current app version: "); }, 60000);
    }

    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_said;
};

} // namespace

class TestSystemTray : public QObject {
    Q_OBJECT

private:
    QStringList m_debugLines;
    QByteArray m_assets;

private slots:
    void init()
    {
        m_assets = qgetenv("QUORVANE_ASSETS_DIR");
        m_debugLines.clear();
        DebugOutput::setSink([this](const QString &line) { m_debugLines.append(line); });
        usePalette(false);
    }
    void cleanup()
    {
        DebugOutput::setSink({});
        qputenv("QUORVANE_ASSETS_DIR", m_assets);
        QApplication::setPalette(QPalette());
    }

    void theMenuInEachLanguage_data()
    {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("exit");
        QTest::newRow("en") << AppLocale::en << "Show App"
                            << "Exit";
        QTest::newRow("es") << AppLocale::es << QString::fromUtf8("Mostrar aplicación") << "Salir";
    }
    void theMenuInEachLanguage()
    {
        QFETCH(AppLocale, locale);
        QFETCH(QString, show);
        QFETCH(QString, exit);
        TrayUnderTest subject;
        subject.tray.start();
        QCOMPARE(subject.tray.trayIcon()->contextMenu(), subject.tray.contextMenu());

        const QList<QAction *> actions = subject.tray.contextMenu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->objectName(), QStringLiteral("show_app"));
        QVERIFY(actions[0]->isEnabled());
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(!actions[1]->isEnabled());
        QCOMPARE(actions[2]->objectName(), QStringLiteral("exit_app"));
        QVERIFY(actions[2]->isEnabled());
        QCOMPARE(actions[0]->text(), QStringLiteral("Show App"));
        QCOMPARE(actions[2]->text(), QStringLiteral("Exit"));
        QCOMPARE(subject.tray.trayIcon()->toolTip(), QStringLiteral("Quorvane"));

        QVERIFY_TASK(subject.settings.setLocale(locale));
        QCOMPARE(actions[0]->text(), show);
        QCOMPARE(actions[2]->text(), exit);
        QVERIFY(m_debugLines.isEmpty());
    }

    void theIconFollowsTheDesktopsBrightness()
    {
        TrayUnderTest subject;
        subject.tray.start();
        QVERIFY(subject.tray.iconPath().endsWith(QStringLiteral("/quorvane-tray-light.svg")));
        QVERIFY(!subject.tray.trayIcon()->icon().isNull());

        usePalette(true);
        QVERIFY(subject.tray.iconPath().endsWith(QStringLiteral("/quorvane-tray-dark.svg")));
        QVERIFY(!subject.tray.trayIcon()->icon().pixmap(22, 22).isNull());
        usePalette(false);
        QVERIFY(subject.tray.iconPath().endsWith(QStringLiteral("/quorvane-tray-light.svg")));
        QVERIFY(m_debugLines.isEmpty());
    }

    // The desktop's brightness says nothing of its panel's (tint2's is black
    // under a light theme): each icon stands out from a black and a white
    // panel alike, drawn at the sizes trays ask for.
    void eachIconReadsOnADarkAndALightPanel_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<int>("size");
        for (const char *icon : {"quorvane-tray-light.svg", "quorvane-tray-dark.svg"})
            for (const auto &[name, panel] :
                 {std::pair("black", QColor(Qt::black)), {"white", QColor(Qt::white)}})
                for (const int size : {16, 22, 24, 48})
                    QTest::addRow("%s on %s at %d", icon, name, size)
                        << QString::fromLatin1(icon) << panel << size;
    }

    void eachIconReadsOnADarkAndALightPanel()
    {
        QFETCH(QString, icon);
        QFETCH(QColor, panel);
        QFETCH(int, size);
        QImageReader reader(qEnvironmentVariable("QUORVANE_ASSETS_DIR") + u'/' + icon);
        reader.setScaledSize(QSize(size, size));
        const QImage drawn = reader.read();
        QVERIFY2(!drawn.isNull(), qPrintable(reader.errorString()));
        QImage onPanel(drawn.size(), QImage::Format_RGB32);
        onPanel.fill(panel);
        QPainter(&onPanel).drawImage(0, 0, drawn);
        // The share of the icon's square that stands out from the panel by a
        // contrast ratio of 3:1, the least for a glyph a person must make out.
        int standingOut = 0;
        for (int y = 0; y < onPanel.height(); ++y)
            for (int x = 0; x < onPanel.width(); ++x)
                standingOut += contrastRatio(onPanel.pixelColor(x, y), panel) >= 3.0;
        const double share = double(standingOut) / (size * size);
        QVERIFY2(share >= 0.15, qPrintable(QStringLiteral("%1 % stands out").arg(share * 100, 0, 'f', 1)));
    }

    void entriesAndClicksAsk()
    {
        TrayUnderTest subject;
        subject.tray.start();
        QSignalSpy shows(&subject.tray, &SystemTray::showRequested);
        QSignalSpy exits(&subject.tray, &SystemTray::exitRequested);

        entry(subject.tray, QStringLiteral("show_app"))->trigger();
        QCOMPARE(shows.count(), 1);
        emit subject.tray.trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(shows.count(), 2);
        emit subject.tray.trayIcon()->activated(QSystemTrayIcon::Context);
        QCOMPARE(shows.count(), 2);
        QCOMPARE(exits.count(), 0);

        entry(subject.tray, QStringLiteral("exit_app"))->trigger();
        QCOMPARE(exits.count(), 1);
        QCOMPARE(shows.count(), 2);
    }

    void anUnreadableIconKeepsTheTrayAsItWas()
    {
        TrayUnderTest subject;
        subject.tray.start();
        const QString lightIcon = subject.tray.iconPath();

        QTemporaryDir emptyAssets;
        qputenv("QUORVANE_ASSETS_DIR", emptyAssets.path().toUtf8());
        usePalette(true);
        QCOMPARE(subject.tray.iconPath(), lightIcon);
        QCOMPARE(m_debugLines.size(), 1);
        QVERIFY2(m_debugLines.first().startsWith(QStringLiteral("Error initializing system tray: ")) &&
                     m_debugLines.first().contains(QStringLiteral("quorvane-tray-dark.svg")),
                 qPrintable(m_debugLines.first()));

        QVERIFY_TASK(subject.settings.setLocale(AppLocale::es));
        QCOMPARE(entry(subject.tray, QStringLiteral("show_app"))->text(), QStringLiteral("Show App"));
    }

    // The cases below need X11 and a process in which no tray icon was made
    // yet (Qt looks for a status-notifier tray once per process): the test
    // tst_system_tray_late_panel runs them under Xvfb, this one first.
    void aWatcherIsNoTrayUntilItsHostRegisters()
    {
        if (!runsUnderX11())
            QSKIP("needs X11: see tst_system_tray_late_panel");
        QVERIFY(!onTheBus(watcherService));
        SystemTrayWatch watch(QDBusConnection::sessionBus());
        QSignalSpy changes(&watch, &SystemTrayWatch::availableChanged);
        watch.start();

        TrayHost panel;
        QVERIFY(panel.start(true));
        // Time for the watch to look at the watcher and find no host.
        QTest::qWait(2000);
        QVERIFY(!watch.available());
        QCOMPARE(changes.count(), 0);

        QVERIFY(panel.registerHost());
        QTRY_VERIFY_WITH_TIMEOUT(watch.available(), 20000);
        QCOMPARE(changes.count(), 1);
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    }

    void theTrayComesAndGoesWithThePanel()
    {
        if (!runsUnderX11())
            QSKIP("needs X11: see tst_system_tray_late_panel");
        QVERIFY(!onTheBus(watcherService));
        SystemTrayWatch watch(QDBusConnection::sessionBus());
        QSignalSpy changes(&watch, &SystemTrayWatch::availableChanged);
        watch.start();
        QTest::qWait(1000);
        QVERIFY(!watch.available());

        for (int start = 1; start <= 2; ++start) {
            TrayHost panel;
            QVERIFY(panel.start());
            QTRY_VERIFY_WITH_TIMEOUT(watch.available(), 20000);
            panel.end();
            QTRY_VERIFY_WITH_TIMEOUT(!watch.available(), 20000);
            QCOMPARE(changes.count(), 2 * start);
        }
    }

    // The client started before the panel (autostart at login) shows its
    // icon, with its name, once the panel comes.
    void theClientShowsItsIconWhenThePanelComesAfterIt()
    {
        if (!runsUnderX11())
            QSKIP("needs X11: see tst_system_tray_late_panel");
        QVERIFY(!onTheBus(watcherService));
        OfflineClient offline;
        QVERIFY(offline.start());
        QProcess &client = offline.process();
        QTest::qWait(3000);
        QCOMPARE(client.state(), QProcess::Running);

        TrayHost panel;
        QVERIFY(panel.start());
        QString item;
        QTRY_VERIFY_WITH_TIMEOUT(!(item = trayItemOf(client.processId())).isEmpty(), 30000);
        QCOMPARE(toolTipTitle(item), QStringLiteral("Quorvane"));
        // Qt 6.4 gives the item's id and title the application name, which
        // is the desktop entry's name and names the settings, cache and data
        // folders too: it stays "quorvane".
        QCOMPARE(itemProperty(item, QStringLiteral("Id")).toString(), QStringLiteral("quorvane"));

        client.terminate();
        QVERIFY(client.waitForFinished(20000));
    }

    // The cases below need X11 and a process in which Qt was not asked for a
    // tray yet: the test tst_system_tray_xembed runs them under Xvfb, this one
    // first. trayer is an XEmbed-only tray: it has no status-notifier watcher.
    void anXEmbedTrayIsATrayWithoutAStatusNotifierHost_data()
    {
        QTest::addColumn<bool>("trayFirst");
        QTest::newRow("the tray before the client") << true;
        QTest::newRow("the client before the tray") << false;
    }

    void anXEmbedTrayIsATrayWithoutAStatusNotifierHost()
    {
        QFETCH(bool, trayFirst);
        if (!runsUnderX11())
            QSKIP("needs X11: see tst_system_tray_xembed");
        QVERIFY(!onTheBus(watcherService));
        XEmbedTray trayer;
        if (trayFirst)
            QVERIFY2(trayer.start(), qPrintable(trayer.errorText()));
        SystemTrayWatch watch(QDBusConnection::sessionBus());
        QSignalSpy changes(&watch, &SystemTrayWatch::availableChanged);
        watch.start();
        if (!trayFirst) {
            QVERIFY(!watch.available());
            QVERIFY2(trayer.start(), qPrintable(trayer.errorText()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(watch.available(), 20000);
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        TrayUnderTest subject;
        subject.tray.start();
        const qint64 self = QCoreApplication::applicationPid();
        QTRY_VERIFY_WITH_TIMEOUT(!trayer.embeddedWindowsOf(self).isEmpty(), 20000);

        // The tray restarts: gone for a while, then the icon is back in it.
        QVERIFY2(trayer.end(), "trayer kept the tray selection");
        QTRY_VERIFY_WITH_TIMEOUT(!watch.available(), 20000);
        QVERIFY2(trayer.start(), qPrintable(trayer.errorText()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.available(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!trayer.embeddedWindowsOf(self).isEmpty(), 20000);
        QCOMPARE(changes.count(), 3);
    }

    // The real client in both start orders on an XEmbed tray, and on a
    // status-notifier host: its icon is in the tray, closing the window hides
    // it there, and a tray that goes brings the window back, the only way
    // left to reach it.
    void aWindowHiddenInTheTrayShowsAgainWhenTheTrayGoes_data()
    {
        QTest::addColumn<bool>("xembed");
        QTest::addColumn<bool>("trayFirst");
        QTest::newRow("an XEmbed tray before the client") << true << true;
        QTest::newRow("an XEmbed tray after the client") << true << false;
        QTest::newRow("a status-notifier host before the client") << false << true;
        QTest::newRow("a status-notifier host after the client") << false << false;
    }

    void aWindowHiddenInTheTrayShowsAgainWhenTheTrayGoes()
    {
        QFETCH(bool, xembed);
        QFETCH(bool, trayFirst);
        if (!runsUnderX11())
            QSKIP("needs X11: see tst_system_tray_xembed");
        QVERIFY(!onTheBus(watcherService));
        XEmbedTray trayer;
        TrayHost panel;
        const auto startTray = [&] { return xembed ? trayer.start() : panel.start(); };
        if (trayFirst)
            QVERIFY(startTray());
        OfflineClient offline;
        QVERIFY(offline.start());
        const qint64 client = offline.process().processId();
        if (!trayFirst)
            QVERIFY(startTray());
        if (xembed)
            QVERIFY2(QTest::qWaitFor([&] { return !trayer.embeddedWindowsOf(client).isEmpty(); }, 30000),
                     qPrintable(trayer.describe(client)));
        else
            QTRY_VERIFY_WITH_TIMEOUT(!trayItemOf(client).isEmpty(), 30000);

        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = trayer.topLevelWindowOf(client, QStringLiteral("Quorvane"))) !=
                                         0 &&
                                     trayer.isViewable(window),
                                 30000);
        trayer.requestClose(window);
        QTRY_VERIFY_WITH_TIMEOUT(!trayer.isViewable(window), 20000);
        QCOMPARE(offline.process().state(), QProcess::Running);

        if (xembed)
            QVERIFY2(trayer.end(), "trayer kept the tray selection");
        else
            panel.end();
        QTRY_VERIFY_WITH_TIMEOUT(trayer.isViewable(window), 20000);
        QCOMPARE(offline.process().state(), QProcess::Running);
    }
};

QTEST_MAIN(TestSystemTray)
#include "tst_system_tray.moc"
