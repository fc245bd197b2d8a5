#include "peers/offscreen_screens.h"
#include "shell/window_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

namespace {

// The offscreen platform keeps a pointer per screen and reads the primary
// screen's: that one is moved, near the corner where the screen's logical and
// device geometry meet.
bool putPointerOn(QScreen *screen)
{
    QCursor::setPos(QGuiApplication::primaryScreen(), screen->geometry().topLeft() + QPoint(10, 10));
    return QTest::qWaitFor([screen] { return QGuiApplication::screenAt(QCursor::pos()) == screen; });
}

// The screens people run the client on, as the offscreen platform shows them:
// laptops, a full-HD monitor, and scaled ones that leave 1067 x 667 and
// 1280 x 720 logical pixels.
const QList<OffscreenScreen> screens{
    {QStringLiteral("1366x768"), 1366, 768, 1.0},     {QStringLiteral("1280x720"), 1280, 720, 1.0},
    {QStringLiteral("1920x1080"), 1920, 1080, 1.0},   {QStringLiteral("1600x1000@1.5"), 1600, 1000, 1.5},
    {QStringLiteral("2560x1440@2"), 2560, 1440, 2.0},
};

OffscreenScreen screenOf(const QString &name)
{
    for (const OffscreenScreen &screen : screens)
        if (screen.name == name)
            return screen;
    return {};
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The window as the root view makes it.
std::unique_ptr<QQuickWindow> newWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(1100, 800);
    return window;
}

} // namespace

class tst_window_controller : public QObject {
    Q_OBJECT

private slots:
    void theWindowFitsTheFreeAreaOfTheScreenUnderThePointer_data();
    void theWindowFitsTheFreeAreaOfTheScreenUnderThePointer();
    void theMinimumFollowsTheWindowToAnotherScreen();
    void aScreenThatReportsNoAreaKeepsTheUsualMinimum();
    void theWindowLeavesRoomForPanelsNoOneReports_data();
    void theWindowLeavesRoomForPanelsNoOneReports();
    void aFractionalScaleKeepsFrameAndContentInside_data();
    void aFractionalScaleKeepsFrameAndContentInside();
};

void tst_window_controller::theWindowFitsTheFreeAreaOfTheScreenUnderThePointer_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("size");
    QTest::newRow("laptop") << "1366x768" << QSize(1366, 768) << QSize(1100, 768) << QSize(1100, 768);
    QTest::newRow("720p") << "1280x720" << QSize(1280, 720) << QSize(1100, 720) << QSize(1100, 720);
    QTest::newRow("full HD") << "1920x1080" << QSize(1920, 1080) << QSize(1100, 800) << QSize(1100, 800);
    // 1066.67 x 666.67 logical pixels, which the screen's geometry rounds up.
    QTest::newRow("1600x1000 at 150 %")
        << "1600x1000@1.5" << QSize(1067, 667) << QSize(1066, 666) << QSize(1066, 666);
    QTest::newRow("1440p at 200 %") << "2560x1440@2" << QSize(1280, 720) << QSize(1100, 720)
                                    << QSize(1100, 720);
}

void tst_window_controller::theWindowFitsTheFreeAreaOfTheScreenUnderThePointer()
{
    QFETCH(QString, screen);
    QFETCH(QSize, area);
    QFETCH(QSize, minimum);
    QFETCH(QSize, size);
    QScreen *target = screenNamed(screen);
    QVERIFY(target);
    QCOMPARE(target->availableGeometry().size(), area);
    QVERIFY(putPointerOn(target));

    auto window = newWindow();
    WindowController controller;
    controller.attach(window.get());
    controller.showFirstTime();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->screen()->name(), target->name());
    QCOMPARE(window->minimumSize(), minimum);
    QCOMPARE(window->size(), size);
    const QRect frame = window->frameGeometry();
    QVERIFY2(target->availableGeometry().contains(frame),
             qPrintable(QStringLiteral("the frame %1,%2 %3x%4 leaves the screen")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    // In the screen's own pixels too, where a fractional scale rounds.
    const OffscreenScreen device = screenOf(screen);
    const qreal scale = target->devicePixelRatio();
    const QPointF deviceEnd =
        (QPointF(frame.topLeft() - target->geometry().topLeft()) + QPointF(frame.width(), frame.height())) *
        scale;
    QVERIFY2(deviceEnd.x() <= device.width && deviceEnd.y() <= device.height,
             qPrintable(QStringLiteral("the frame ends at %1,%2 in device pixels")
                            .arg(deviceEnd.x())
                            .arg(deviceEnd.y())));
    const QPoint offCentre = frame.center() - target->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1, "the window is not centred");
}

void tst_window_controller::theMinimumFollowsTheWindowToAnotherScreen()
{
    QScreen *large = screenNamed(QStringLiteral("1920x1080"));
    QScreen *small = screenNamed(QStringLiteral("1280x720"));
    QVERIFY(large && small);
    QVERIFY(putPointerOn(large));
    auto window = newWindow();
    WindowController controller;
    controller.attach(window.get());
    controller.showFirstTime();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->minimumSize(), QSize(1100, 800));

    // Taken to the smaller screen (the offscreen platform moves a window
    // between screens only so): it fits there.
    window->setScreen(small);
    QTRY_COMPARE(window->minimumSize(), QSize(1100, 720));
    QCOMPARE(window->size(), QSize(1100, 720));

    // And back: the usual minimum again.
    window->setScreen(large);
    QTRY_COMPARE(window->minimumSize(), QSize(1100, 800));
    QCOMPARE(window->size(), QSize(1100, 800));
}

void tst_window_controller::aScreenThatReportsNoAreaKeepsTheUsualMinimum()
{
    QCOMPARE(WindowController::minimumSizeWithin(QSize()), QSize(1100, 800));
    QCOMPARE(WindowController::minimumSizeWithin(QSize(1920, 0)), QSize(1100, 800));
    QCOMPARE(WindowController::minimumSizeWithin(QSize(1024, 600)), QSize(1024, 600));
}

// Wayland reports the whole screen as available: the smallest window, with
// its frame, still fits beside the panel of a common desktop.
void tst_window_controller::theWindowLeavesRoomForPanelsNoOneReports_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("dock");
    const QList<std::pair<const char *, QSize>> sizes{{"1366x768", {1366, 768}}, {"1280x720", {1280, 720}}};
    for (const auto &[name, size] : sizes) {
        QTest::addRow("%s, weston's panel", name) << size << 32 << 0;
        QTest::addRow("%s, GNOME's top bar and Ubuntu's dock", name) << size << 32 << 64;
        QTest::addRow("%s, Plasma's panel", name) << size << 44 << 0;
        QTest::addRow("%s, Xfce's panel", name) << size << 28 << 0;
    }
}

void tst_window_controller::theWindowLeavesRoomForPanelsNoOneReports()
{
    QFETCH(QSize, screen);
    QFETCH(int, panel);
    QFETCH(int, dock);
    // Qt's own decoration on weston: a title bar and thin borders.
    const QMargins frame(3, 30, 3, 3);
    const QSize area = WindowController::clientAreaWithin(screen, frame, 1.0, false);
    const QSize minimum = WindowController::minimumSizeWithin(area);
    QVERIFY2(panel + frame.top() + minimum.height() + frame.bottom() <= screen.height(),
             qPrintable(QString::number(minimum.height())));
    QVERIFY2(dock + frame.left() + minimum.width() + frame.right() <= screen.width(),
             qPrintable(QString::number(minimum.width())));
    // Where the platform reports the panels, their area is already taken out.
    QCOMPARE(WindowController::clientAreaWithin(screen, frame, 1.0, true), screen.shrunkBy(frame));
}

void tst_window_controller::aFractionalScaleKeepsFrameAndContentInside_data()
{
    QTest::addColumn<QSize>("devicePixels");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QMargins>("deviceFrame");
    QTest::newRow("1600x1000 at 150 %, xfwm4") << QSize(1600, 1000) << 1.5 << QMargins(4, 26, 4, 4);
    QTest::newRow("1600x1000 at 150 %, openbox") << QSize(1600, 1000) << 1.5 << QMargins(1, 25, 1, 1);
    QTest::newRow("1920x1080 at 125 %, xfwm4") << QSize(1920, 1080) << 1.25 << QMargins(4, 26, 4, 4);
    QTest::newRow("1366x768 at 175 %, no frame") << QSize(1366, 768) << 1.75 << QMargins();
}

// Qt rounds each logical length from the device one to the nearest pixel, so
// a window that fills the logical area may end past the screen's last device
// pixel.
void tst_window_controller::aFractionalScaleKeepsFrameAndContentInside()
{
    QFETCH(QSize, devicePixels);
    QFETCH(qreal, scale);
    QFETCH(QMargins, deviceFrame);
    const auto logical = [scale](int device) { return qRound(device / scale); };
    const QSize available(logical(devicePixels.width()), logical(devicePixels.height()));
    const QMargins frame(logical(deviceFrame.left()), logical(deviceFrame.top()),
                         logical(deviceFrame.right()), logical(deviceFrame.bottom()));
    const QSize area = WindowController::clientAreaWithin(available, frame, scale, true);
    const auto device = [scale](int length) { return qRound(length * scale); };
    QVERIFY2(device(area.width()) + deviceFrame.left() + deviceFrame.right() <= devicePixels.width(),
             qPrintable(QString::number(area.width())));
    QVERIFY2(device(area.height()) + deviceFrame.top() + deviceFrame.bottom() <= devicePixels.height(),
             qPrintable(QString::number(area.height())));
    // No more than the rounding is kept back.
    QVERIFY(area.width() >= available.width() - frame.left() - frame.right() - 2);
    QVERIFY(area.height() >= available.height() - frame.top() - frame.bottom() - 2);
}

int main(int argc, char *argv[])
{
    OffscreenScreens::use(screens, false);
    QGuiApplication app(argc, argv);
    tst_window_controller test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_controller.moc"
