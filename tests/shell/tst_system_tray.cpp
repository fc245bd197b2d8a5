#include "core/debug_output.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "peers/task_wait.h"
#include "shell/desktop_color_scheme.h"
#include "shell/system_tray.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QMenu>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void usePalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x1c, 0x28) : QColor(0xf4, 0xf2, 0xf8));
    QApplication::setPalette(palette);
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
};

QTEST_MAIN(TestSystemTray)
#include "tst_system_tray.moc"
