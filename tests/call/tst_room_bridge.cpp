/*
 * Drives the room client in a real browser page, and runs the page's two helper scripts alone in a
 * bare JavaScript engine. The setup loads one QML window and keeps its host item, which the client
 * tests share; each of them builds its own client on the stack and blocks until a coroutine has
 * finished. The coroutines turn exceptions into text, so a failed call shows up as a failed
 * comparison. Test functions run in the order they are declared, and the check for an idle process
 * has to come before the first client starts browser helpers.
 */
#include "call/room_options.h"
#include "call/web_engine_room_client.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

// A statically linked QML plugin needs this reference; without it the linker may drop the plugin
// and the module's types would not be found when the window loads.
Q_IMPORT_QML_PLUGIN(Quorvane_CallPlugin)

using namespace Qt::StringLiterals;

namespace {

// Browser engine helper processes started by this test process.
int engineProcesses()
{
    // Walks Linux's /proc, where each running process has a directory. Where that tree does not
    // exist the listing is empty and the count is 0.
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        // Passes over entries that have no status file, and processes that ended between the
        // listing and this open.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(status.readAll());
        // The kernel cuts process names to 15 characters, so QtWebEngineProcess reads as
        // QtWebEngineProc here. The newline after the parent id keeps 12 from matching 123. Only
        // direct children match, since a helper started by another helper has that one as its
        // parent.
        if (text.contains(u"QtWebEngineProc"_s) && text.contains(u"PPid:\t"_s + self + u"\n"_s))
            ++count;
    }
    return count;
}

// The labels of Chromium's fake capture devices.
const QString fakeCameraLabel = u"fake_device_0"_s;
const QString fakeMicrophoneLabel = u"Fake Default Audio Input"_s;

// How far the page got before it finished or threw. If making the track throws, info is filled,
// trackId is empty and failure holds the text; if only stopping it throws, trackId is set as well.
struct Outcome {
    QJsonObject info;
    QString trackId;
    QString failure;
};

// Catches what the client throws, so the test's wait always ends.
QCoro::Task<Outcome> startPageAndMakeTrack(WebEngineRoomClient *client)
{
    Outcome outcome;
    try {
        outcome.info = co_await client->pageReady();
        // No device is chosen here, so the capture options leave the choice of microphone to the
        // page.
        outcome.trackId = co_await client->createLocalTrack(RoomClient::LocalTrackKind::microphone,
                                                            RoomOptions::microphoneCapture(std::nullopt));
        co_await client->stopLocalTrack(outcome.trackId);
    } catch (const std::exception &error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    co_return outcome;
}

// Gives an empty string on success and the error text otherwise. The options come by value so that
// the coroutine owns them while it is suspended; the client is a bare pointer and must outlive the
// wait.
QCoro::Task<QString> makeAndStopTrack(WebEngineRoomClient *client, RoomClient::LocalTrackKind kind,
                                      QJsonObject options)
{
    try {
        const QString trackId = co_await client->createLocalTrack(kind, std::move(options));
        co_await client->stopLocalTrack(trackId);
        co_return QString();
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
}

} // namespace

// The real room client in the browser engine, offscreen, with Chromium's fake
// capture devices.
class TestRoomBridge : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. Each check guards the next step: a QML file that fails to load
    // leaves no root objects, and taking the first of an empty list is not allowed.
    void initTestCase()
    {
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        // The directory is a string literal set at build time and joined to the file name by the
        // preprocessor, so the file is read from disk and not from the resources.
        m_engine.load(QUrl::fromLocalFile(QStringLiteral(QUORVANE_ROOM_QML_DIR "/BridgeHost.qml")));
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Looks the item up by its objectName, which is separate from a QML id.
        m_host = m_window->findChild<QQuickItem *>(u"surfaceHost"_s);
        QVERIFY(m_host);
    }

    void anIdleClientRunsNoBrowserEngine()
    {
        // Gives a helper process that loading the window might have started time to appear;
        // counting at once could miss it.
        QTest::qWait(200);
        QCOMPARE(engineProcesses(), 0);
        // Nothing in this test sets the factory's host, so this shows that it was registered as
        // the window loaded.
        QCOMPARE(WebEngineRoomClientFactory::host(), m_host);
    }

    void thePinnedBundleRunsAndMakesFakeTracks()
    {
        WebEngineRoomClient client(m_host);
        QVERIFY(client.channel());
        const Outcome outcome = QTASK_VALUE(startPageAndMakeTrack(&client));

        // Compared first because the values below are empty after an early exception, and the
        // error text says more than a missing field would.
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.info.value(u"supported"_s).toBool(), true);
        QCOMPARE(outcome.info.value(u"secure"_s).toBool(), true);
        QVERIFY(outcome.info.value(u"version"_s).toString().startsWith(u"2."_s));
        QVERIFY(!outcome.trackId.isEmpty());
        // Counted while the client is still in scope, as its page is what needs the helpers.
        QVERIFY(engineProcesses() > 0);
    }

    // A label the settings chose that none of the page's devices carries is
    // reported, and the track is made on the default device all the same.
    void aChosenDeviceThePageLacksIsReported_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("reported");

        // An empty label stands for no choice, so there is nothing to miss and no report is due.
        QTest::newRow("no microphone chosen") << false << QString() << false;
        QTest::newRow("no camera chosen") << true << QString() << false;
        QTest::newRow("the fake microphone") << false << fakeMicrophoneLabel << false;
        QTest::newRow("the fake camera") << true << fakeCameraLabel << false;
        // The id in brackets is ignored when labels are compared: "fake_device_0 (046d:0825)"
        // still finds "fake_device_0", so the device does not count as missing.
        QTest::newRow("the fake camera with a USB id")
            << true << fakeCameraLabel + u" (046d:0825)"_s << false;
        QTest::newRow("the fake microphone with a USB id")
            << false << fakeMicrophoneLabel + u" (1b3f:2008)"_s << false;
        QTest::newRow("an unplugged microphone") << false << u"Unplugged Microphone"_s << true;
        QTest::newRow("an unplugged camera") << true << u"Unplugged Camera"_s << true;
    }

    void aChosenDeviceThePageLacksIsReported()
    {
        QFETCH(bool, camera);
        QFETCH(QString, label);
        QFETCH(bool, reported);
        const RoomClient::LocalTrackKind kind =
            camera ? RoomClient::LocalTrackKind::camera : RoomClient::LocalTrackKind::microphone;
        // Stays unset for an empty label, so the option builders get no device at all instead of
        // one without a name.
        std::optional<MediaDevice> chosen;
        if (!label.isEmpty())
            chosen = MediaDevice{u"qt-device"_s, label,
                                 camera ? MediaDevice::videoInput : MediaDevice::audioInput};
        const QJsonObject options =
            camera ? RoomOptions::cameraCapture(chosen) : RoomOptions::microphoneCapture(chosen);
        WebEngineRoomClient client(m_host);
        // Has to be connected before the track is made, or a report sent during its creation would
        // be lost.
        QSignalSpy missing(&client, &RoomClient::chosenDeviceMissing);

        // Expected to succeed in every row, the unplugged devices included, because a missing
        // device must not stop the call.
        QCOMPARE(QTASK_VALUE(makeAndStopTrack(&client, kind, options)), QString());

        // Exactly one report, not one for each try. Its first argument tells which kind of track
        // was affected.
        QCOMPARE(missing.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(missing.first().first().value<RoomClient::LocalTrackKind>(), kind);
    }

    // The page's rule for the chosen device, run on its own: Qt Multimedia's
    // label against the browser engine's, which adds " (vid:pid)" to USB devices.
    void theChosenLabelFindsItsDevice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen");
        // "kind|label" of each of the page's devices, in the page's order.
        QTest::addColumn<QStringList>("devices");
        // The label of the device found; empty for none.
        QTest::addColumn<QString>("found");

        const QString camera = u"videoinput"_s;
        const QString microphone = u"audioinput"_s;
        QTest::newRow("a built-in camera")
            << camera << u"Integrated Camera"_s << QStringList{u"videoinput|Integrated Camera"_s}
            << u"Integrated Camera"_s;
        QTest::newRow("a USB camera")
            << camera << u"HD Webcam C525"_s
            << QStringList{u"videoinput|Integrated Camera"_s, u"videoinput|HD Webcam C525 (046d:0826)"_s}
            << u"HD Webcam C525 (046d:0826)"_s;
        // Hexadecimal digits of the id count in either case.
        QTest::newRow("upper-case ids")
            << camera << u"USB Camera"_s << QStringList{u"videoinput|USB Camera (0C45:6366)"_s}
            << u"USB Camera (0C45:6366)"_s;
        // The wanted device comes second here, so a search that merely took the first microphone
        // would fail.
        QTest::newRow("a USB microphone")
            << microphone << u"Blue Yeti Analog Stereo"_s
            << QStringList{u"audioinput|Default"_s, u"audioinput|Blue Yeti Analog Stereo (b58e:9e84)"_s}
            << u"Blue Yeti Analog Stereo (b58e:9e84)"_s;
        // An exact match beats an earlier one that differs by its id: with "Cam (046d:0825)" first
        // and "Cam" second, "Cam" is found. The search therefore cannot stop at the first loose
        // match.
        QTest::newRow("the same label wins")
            << camera << u"Cam"_s << QStringList{u"videoinput|Cam (046d:0825)"_s, u"videoinput|Cam"_s}
            << u"Cam"_s;
        // The id may be on either side; here the chosen label carries it and the page's label does
        // not.
        QTest::newRow("a chosen label with its id")
            << camera << u"Cam (046d:0825)"_s << QStringList{u"videoinput|Cam"_s} << u"Cam"_s;
        QTest::newRow("another model")
            << camera << u"HD Webcam C525"_s << QStringList{u"videoinput|HD Webcam C920 (046d:082d)"_s}
            << QString();
        // This row and the next two fix what counts as an id: two groups of four hexadecimal
        // digits at the very end. "(front)", an id in mid-label and the three-digit "(46d:825)"
        // all stay part of the name.
        QTest::newRow("brackets that are no USB id")
            << camera << u"Camera"_s << QStringList{u"videoinput|Camera (front)"_s} << QString();
        QTest::newRow("an id inside the label")
            << microphone << u"Webcam Mic"_s << QStringList{u"audioinput|Webcam (046d:0825) Mic"_s}
            << QString();
        QTest::newRow("a short id") << camera << u"Cam"_s << QStringList{u"videoinput|Cam (46d:825)"_s}
                                    << QString();
        QTest::newRow("another kind")
            << camera << u"Headset"_s << QStringList{u"audioinput|Headset (1b3f:2008)"_s} << QString();
        // Browsers hold back device labels until capture is permitted, so an empty label must not
        // match a chosen one.
        QTest::newRow("hidden labels")
            << camera << u"HD Webcam C525"_s << QStringList{u"videoinput|"_s} << QString();
        QTest::newRow("nothing chosen")
            << camera << QString() << QStringList{u"videoinput|Cam"_s} << QString();
    }

    void theChosenLabelFindsItsDevice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(QStringList, devices);
        QFETCH(QString, found);
        QFile script(u":/quorvane/call/device_labels.js"_s);
        QVERIFY(script.open(QIODevice::ReadOnly));
        // A bare engine has no window or document, so the script may use nothing but the language
        // itself.
        QJSEngine engine;
        const QJSValue loaded = engine.evaluate(QString::fromUtf8(script.readAll()), script.fileName());
        // Script errors come back as a value and are not thrown into C++, so they have to be asked
        // for.
        QVERIFY2(!loaded.isError(), qPrintable(loaded.toString()));
        QJSValue list = engine.newArray(uint(devices.size()));
        for (qsizetype index = 0; index < devices.size(); ++index) {
            QJSValue device = engine.newObject();
            device.setProperty(u"deviceId"_s, QString::number(index));
            // Splits at the first bar: "audioinput|Default" gives the kind "audioinput" and the
            // label "Default". The label takes all that follows, and "videoinput|" leaves it
            // empty.
            device.setProperty(u"kind"_s, devices.at(index).section(u'|', 0, 0));
            device.setProperty(u"label"_s, devices.at(index).section(u'|', 1));
            list.setProperty(quint32(index), device);
        }
        const QJSValue find = engine.globalObject().property(u"QuorvaneDeviceLabels"_s).property(u"find"_s);
        QVERIFY(find.isCallable());
        const QJSValue match = find.call({list, kind, chosen});
        QVERIFY2(!match.isError(), qPrintable(match.toString()));
        // The script answers undefined when nothing matches, which becomes the empty string the
        // rows use for none.
        QCOMPARE(match.isUndefined() ? QString() : match.property(u"label"_s).toString(), found);
    }

    // A placed video's element: its box, the straight cut of a half visible
    // tile (its insets trade sides when mirrored) and the rounding of its frame.
    void aPlacedVideoIsCutAndRoundedAsItsFrame_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("clipPath");
        QTest::addColumn<QString>("borderRadius");
        QTest::newRow("a preview tile, whole") << QRectF(900, 40, 118, 158) << QRectF(900, 40, 118, 158)
                                               << false << 15.0 << u"inset(0px 0px 0px 0px)"_s << u"15px"_s;
        // The visible part starts at 20 and the tile at 0, so 20px go from the top; both end at
        // 158, so the bottom inset is 0.
        QTest::newRow("a preview tile scrolled half out at the top")
            << QRectF(900, 0, 118, 158) << QRectF(900, 20, 118, 138) << false << 15.0
            << u"inset(20px 0px 0px 0px)"_s << u"15px"_s;
        // The right side loses 100 - 80 = 20px, yet the inset stands last, in the place for left.
        // CSS clips an element before it transforms it, so mirroring swaps the sides.
        QTest::newRow("the local camera, mirrored, cut on the right")
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 80, 100) << true << 15.0 << u"inset(0px 0px 0px 20px)"_s
            << u"15px"_s;
        QTest::newRow("the main tile, square") << QRectF(0, 0, 1100, 800) << QRectF(0, 0, 1100, 800) << false
                                               << 0.0 << u"inset(0px 0px 0px 0px)"_s << u"0px"_s;
    }

    void aPlacedVideoIsCutAndRoundedAsItsFrame()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, visible);
        QFETCH(bool, mirrored);
        QFETCH(double, radius);
        QFETCH(QString, clipPath);
        QFETCH(QString, borderRadius);
        QFile script(u":/quorvane/call/video_frame.js"_s);
        QVERIFY(script.open(QIODevice::ReadOnly));
        QJSEngine engine;
        const QJSValue loaded = engine.evaluate(QString::fromUtf8(script.readAll()), script.fileName());
        QVERIFY2(!loaded.isError(), qPrintable(loaded.toString()));
        const auto area = [&engine](const QRectF &r) {
            QJSValue value = engine.newObject();
            value.setProperty(u"x"_s, r.x());
            value.setProperty(u"y"_s, r.y());
            value.setProperty(u"width"_s, r.width());
            value.setProperty(u"height"_s, r.height());
            return value;
        };
        const QJSValue style = engine.globalObject().property(u"QuorvaneVideoFrame"_s).property(u"style"_s);
        QVERIFY(style.isCallable());
        const QJSValue css = style.call({area(rect), area(visible), mirrored, radius});
        QVERIFY2(!css.isError(), qPrintable(css.toString()));
        // QString::number writes 900.0 as "900", as JavaScript does, but keeps six significant
        // digits; longer numbers in a row would not compare equal.
        QCOMPARE(css.property(u"left"_s).toString(), QString::number(rect.x()) + u"px"_s);
        QCOMPARE(css.property(u"top"_s).toString(), QString::number(rect.y()) + u"px"_s);
        QCOMPARE(css.property(u"width"_s).toString(), QString::number(rect.width()) + u"px"_s);
        QCOMPARE(css.property(u"height"_s).toString(), QString::number(rect.height()) + u"px"_s);
        QCOMPARE(css.property(u"clipPath"_s).toString(), clipPath);
        QCOMPARE(css.property(u"borderRadius"_s).toString(), borderRadius);
        QCOMPARE(css.property(u"overflow"_s).toString(), u"hidden"_s);
    }

    void onlyOurPageGetsCaptureAndLoads_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("navigates");

        QTest::newRow("our page, camera") << WebEngineRoomClient::ourPageUrl() << u"video"_s << true << true;
        QTest::newRow("our page, geolocation") << WebEngineRoomClient::ourPageUrl() << u""_s << false << true;
        QTest::newRow("another site") << QUrl(u"https://example.org/"_s) << u"audio"_s << false << false;
        // The two rules differ: another resource of the application may capture, but the view may
        // not navigate to it.
        QTest::newRow("another resource of ours")
            << QUrl(u"qrc:/quorvane/call/room.js"_s) << u"audio"_s << true << false;
    }

    void onlyOurPageGetsCaptureAndLoads()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, feature);
        QFETCH(bool, permitted);
        QFETCH(bool, navigates);
        // Both questions are answered from the address and feature alone, so the client gets no
        // host item.
        WebEngineRoomClient client(nullptr);
        QCOMPARE(client.permits(url, feature), permitted);
        QCOMPARE(client.allowsNavigation(url), navigates);
    }

private:
    // Owns the loaded window and with it the host item; the two pointers below are valid only as
    // long as this engine.
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_host = nullptr;
};

// Written out because the browser engine has to be initialized before the application object
// exists. The test object comes after the application, so its QML engine is destroyed first.
int main(int argc, char *argv[])
{
    // Sends standard paths to test locations, so that a run leaves the user's own files alone.
    QStandardPaths::setTestModeEnabled(true);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"quorvane-tests"_s);
    QCoreApplication::setApplicationName(u"room-bridge"_s);
    TestRoomBridge test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_room_bridge.moc"
