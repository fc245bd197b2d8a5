/*
 * Drives the LAN panels by mouse in a shown window and checks what they display while a session
 * starts, connects, is copied from and ends. A click reaches the session holder, which uses the
 * driver, which talks to the fake daemon; statuses sent by the daemon come back the same way into
 * the texts. The tests share one window and one session and build on each other in the order they
 * are declared: the copy test needs the connected session, and the last test ends it.
 */
#include "lan/lan_session_bloc.h"
#include "lan_test_support.h"
#include "shell/service_locator.h"
#include "ui/components/toasts.h"
#include "ui/lan/clipboard_helper.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// A static QML plugin that nothing refers to may be dropped by the linker; the import keeps it in
// the program.
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_LanPlugin)

namespace {

// Answers at once with the same key whatever the match, so these tests need no match server.
QCoro::Task<std::optional<QString>> fixedKey(QString)
{
    co_return QStringLiteral("panel-key");
}

QString textOf(QQuickItem *item)
{
    // A missing item reads as an empty text, so it shows up as a failed comparison and not as a
    // crash.
    return item ? item->property("text").toString() : QString();
}

} // namespace

// The LAN panels in a real window, with the holder and the driver behind them
// against a fake daemon: the match room's panel tested on its own.
class TestLanPanelsQml : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_daemon.start());
        m_driver = std::make_shared<NetbirdCliService>(m_fixture.options(m_daemon.address()));
        ServiceLocator::instance().registerSingleton(m_driver);
        // The holder gets the very driver registered above, and both are in the locator before the
        // engine creates the panels.
        ServiceLocator::instance().registerSingleton(std::make_shared<LanSessionBloc>(m_driver, &fixedKey));
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.load(QUrl::fromLocalFile(QStringLiteral(QUORVANE_LAN_QML_DIR "/LanPanels.qml")));
        // The engine's load() returns nothing; a QML file that failed to load is seen only by the
        // absence of root objects.
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(m_window);
        // click() waits for drawn frames, which a window that is not exposed may never deliver.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase()
    {
        m_engine.clearComponentCache();
        ServiceLocator::instance().clear();
    }

    void aDisconnectedPanelOffersToStart()
    {
        QCOMPARE(textOf(item("panelA", "sessionSubtitle")), QStringLiteral("DISCONNECTED"));
        QCOMPARE(textOf(item("panelA", "sessionTitle")), QStringLiteral("Virtual LAN"));
        QVERIFY(item("panelA", "lanMainButton")->isVisible());
        QVERIFY(!item("panelA", "lanCopyIp")->isVisible());
        QVERIFY(!named("menuExpanded")->isVisible());
    }

    void startingShowsTheAddressInThePanelAndTheSideMenu()
    {
        click(item("panelA", "lanMainButton"));
        // The status below travels on the subscription stream, so the stream has to be open first.
        QVERIFY(waitUntil([&] { return m_daemon.openStreams() == 1; }));
        QVERIFY(named("menuExpanded")->isVisible());
        QVERIFY(named("menuCollapsed")->isVisible());
        QTRY_COMPARE(textOf(item("panelA", "sessionSubtitle")), QStringLiteral("Waiting for network..."));

        m_daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.5"), 2);
        QTRY_COMPARE(textOf(item("panelA", "sessionSubtitle")), QStringLiteral("Assigned IP: 100.64.0.5"));
        QVERIFY(item("panelA", "lanCopyIp")->isVisible());
        // One session serves both panels: the panel of the other match loses its button as soon as
        // panel A holds the connection.
        QCOMPARE(textOf(item("panelB", "sessionSubtitle")), QStringLiteral("In use by another match"));
        QVERIFY(!item("panelB", "lanMainButton")->isVisible());
        QCOMPARE(textOf(item("menuExpanded", "menuLanIp")), QStringLiteral("100.64.0.5"));
        // Nothing was asked of the daemon after the subscription; the texts above changed through
        // the pushed status alone.
        QCOMPARE(m_daemon.requests().last().method, QStringLiteral("SubscribeStatus"));
    }

    void copyingPutsTheAddressOnTheClipboard()
    {
        // Toasts are process-wide, so older ones are cleared for the row count below to mean this
        // click alone.
        Toasts::instance().clear();
        click(item("panelA", "lanCopyIp"));
        QTRY_COMPARE(ClipboardHelper::text(), QStringLiteral("100.64.0.5"));
        QCOMPARE(Toasts::instance().rowCount(), 1);
        QCOMPARE(Toasts::instance().data(Toasts::instance().index(0), Toasts::TextRole).toString(),
                 QStringLiteral("IP Copied"));
    }

    void theSideMenuDisconnects()
    {
        // The session is ended from the menu and not from the panel that started it, and both
        // panels must follow.
        click(item("menuExpanded", "menuLanDisconnect"));
        QTRY_COMPARE(textOf(item("panelA", "sessionSubtitle")), QStringLiteral("DISCONNECTED"));
        QTRY_VERIFY(!named("menuExpanded")->isVisible());
        QCOMPARE(m_daemon.count(QStringLiteral("Disconnect")), 1);
        QCOMPARE(textOf(item("panelB", "sessionSubtitle")), QStringLiteral("DISCONNECTED"));
    }

private:
    QQuickItem *named(const char *name) const
    {
        return m_window->findChild<QQuickItem *>(QLatin1String(name));
    }

    QQuickItem *item(const char *owner, const char *name) const
    {
        // Both panels contain items with the same object names, so the search goes through the
        // named owner. Either one missing gives null.
        QQuickItem *parent = named(owner);
        return parent ? parent->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
    }

    // Presses the item's centre once it shows and has stopped moving, as a
    // person would: a panel that has just changed state lays its row out anew,
    // and on a loaded machine a press computed too early lands on its neighbour.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        const auto centre = [&] {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        };
        // Resting: the same place before and after a drawn frame.
        QPoint seen;
        // The first pass always draws one frame; after that the loop ends when the centre did not
        // move during the last frame, or after 50 frames. With a button sliding from x 100 to 120
        // and staying there, the first pass sees 100 and finds 120 afterwards, the second sees 120
        // and finds 120, and the loop ends.
        for (int frames = 0; frames < 50 && (frames == 0 || centre() != seen); ++frames) {
            seen = centre();
            // The spy is set up before the redraw is requested, so the frame cannot pass
            // unnoticed.
            QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
            m_window->update();
            QVERIFY(drawn.wait(2000));
        }
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre());
    }

    // Members are destroyed from the last to the first: the engine with its panels goes before the
    // driver, the driver before the daemon, and the temporary folders go last.
    LanFixture m_fixture;
    FakeDaemon m_daemon;
    std::shared_ptr<NetbirdCliService> m_driver;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
};

int main(int argc, char *argv[])
{
    // The application has to exist before the test object, whose engine is a member, and the style
    // has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestLanPanelsQml test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lan_panels_qml.moc"
