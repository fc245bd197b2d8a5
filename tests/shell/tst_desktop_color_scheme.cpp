#include "core/debug_output.h"
#include "peers/task_wait.h"
#include "portal_settings_peer.h"
#include "shell/desktop_color_scheme.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

namespace {

void usePalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x1c, 0x28) : QColor(0xf4, 0xf2, 0xf8));
    QGuiApplication::setPalette(palette);
}

} // namespace

class TestDesktopColorScheme : public QObject {
    Q_OBJECT

private:
    QStringList m_debugLines;

private slots:
    void init()
    {
        m_debugLines.clear();
        DebugOutput::setSink([this](const QString &line) { m_debugLines.append(line); });
    }
    void cleanup()
    {
        DebugOutput::setSink({});
        QGuiApplication::setPalette(QPalette());
    }

    void readsThePortalsSetting_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("darkPalette");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("complains");
        QTest::newRow("dark") << QVariant(1u) << true << false << true << false;
        QTest::newRow("light") << QVariant(2u) << true << true << false << false;
        QTest::newRow("dark, one variant") << QVariant(1u) << false << false << true << false;
        QTest::newRow("light, one variant") << QVariant(2u) << false << true << false << false;
        QTest::newRow("no preference, dark palette") << QVariant(0u) << true << true << true << false;
        QTest::newRow("no preference, light palette") << QVariant(0u) << true << false << false << false;
        QTest::newRow("out of range") << QVariant(7u) << true << true << true << true;
        QTest::newRow("signed number") << QVariant(1) << true << false << false << true;
        QTest::newRow("text") << QVariant(QStringLiteral("dark")) << true << false << false << true;
    }
    void readsThePortalsSetting()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, nested);
        QFETCH(bool, darkPalette);
        QFETCH(bool, dark);
        QFETCH(bool, complains);
        usePalette(darkPalette);
        PortalSettingsPeer portal(value, nested);
        QVERIFY(portal.publish());

        DesktopColorScheme scheme;
        QVERIFY_TASK(scheme.refresh());
        QCOMPARE(scheme.isDark(), dark);
        QCOMPARE(m_debugLines.size(), complains ? 1 : 0);
        if (complains)
            QVERIFY2(m_debugLines.first().startsWith(QStringLiteral("DesktopColorScheme: unexpected")),
                     qPrintable(m_debugLines.first()));
    }

    void followsTheSettingChangedSignal()
    {
        usePalette(false);
        PortalSettingsPeer portal(1u);
        QVERIFY(portal.publish());
        DesktopColorScheme scheme;
        QSignalSpy changes(&scheme, &DesktopColorScheme::changed);
        scheme.start();
        QTRY_VERIFY(scheme.isDark());
        QCOMPARE(changes.count(), 1);

        portal.signalOther(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2u);
        portal.signalOther(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2u);
        portal.change(2u);
        QTRY_VERIFY(!scheme.isDark());
        // The portal answers a read only after the signals it sent before.
        QVERIFY_TASK(scheme.refresh());
        QCOMPARE(changes.count(), 2);

        portal.change(1u);
        QTRY_VERIFY(scheme.isDark());
        QCOMPARE(changes.count(), 3);
    }

    void withoutAPortalThePaletteDecides()
    {
        usePalette(true);
        DesktopColorScheme scheme;
        QSignalSpy changes(&scheme, &DesktopColorScheme::changed);
        scheme.start();
        QVERIFY_TASK(scheme.refresh());
        QVERIFY(scheme.isDark());
        QVERIFY(!m_debugLines.isEmpty());
        QVERIFY2(m_debugLines.first().startsWith(QStringLiteral("DesktopColorScheme: no colour scheme")),
                 qPrintable(m_debugLines.first()));

        usePalette(false);
        QVERIFY(!scheme.isDark());
        QCOMPARE(changes.count(), 1);
        usePalette(false);
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_MAIN(TestDesktopColorScheme)
#include "tst_desktop_color_scheme.moc"
