/*
 * Checks how media choices travel between the settings file, MediaSettingsBloc and
 * MediaSettingsView, and how a camera format is picked. A test fills the store and the fake device
 * source first, then builds the holder, which loads both through the event loop. A view on top
 * lists the devices itself, sends its choices back to the holder and runs the camera preview. The
 * fake source counts the previews created and running, which is how tests see that a camera was
 * let go.
 */
#include "call/camera_format_choice.h"
#include "call/fake_media_device_source.h"
#include "call/media_devices_library.h"
#include "call/media_settings_bloc.h"
#include "call/media_settings_keys.h"
#include "ui/settings/media_settings_view.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const MediaDevice frontCamera{QStringLiteral("cam-front"), QStringLiteral("Front camera"),
                              MediaDevice::videoInput};
const MediaDevice deskCamera{QStringLiteral("cam-desk"), QStringLiteral("Desk camera"),
                             MediaDevice::videoInput};
const MediaDevice headset{QStringLiteral("mic-headset"), QStringLiteral("Headset"), MediaDevice::audioInput};
const MediaDevice builtIn{QStringLiteral("mic-built-in"), QStringLiteral("Built-in"),
                          MediaDevice::audioInput};
const MediaDevice speakers{QStringLiteral("out"), QStringLiteral("Speakers"), MediaDevice::audioOutput};

// A new QSettings object sees the holder's writes at once, since objects for the same file share
// their values within a process.
QVariant stored(const QString &key)
{
    return QSettings().value(key);
}

// Lets queued events reach their handlers.
void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Sets the camera alone; the fields left unset tell the holder to keep what it has.
UpdateMediaSettings cameraUpdate(MediaDevice camera)
{
    UpdateMediaSettings update;
    update.videoDevice = std::move(camera);
    return update;
}

UpdateMediaSettings microphoneUpdate(MediaDevice microphone)
{
    UpdateMediaSettings update;
    update.audioDevice = std::move(microphone);
    return update;
}

// An empty optional leaves that switch as it is, while false turns it off.
UpdateMediaSettings switches(std::optional<bool> video, std::optional<bool> audio)
{
    UpdateMediaSettings update;
    update.enableVideo = video;
    update.enableAudio = audio;
    return update;
}

} // namespace

// The media settings holder over a fake device source and a private settings
// file, and the media page's logic over both.
class TestMediaSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settingsDir;
    // Shared with the holders and changed by tests even after loading, to play devices that come,
    // go or fail.
    std::shared_ptr<FakeMediaDeviceSource> m_source;

    // The load has finished when this returns, so the store and the device source must be set up
    // before the call.
    std::unique_ptr<MediaSettingsBloc> loadedHolder()
    {
        auto holder = std::make_unique<MediaSettingsBloc>(m_source);
        settle();
        return holder;
    }

private slots:
    // The names and the path decide where a default QSettings object reads and writes, so they are
    // set before the first one is made.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("quorvane-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("media-settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // Each test starts with an empty store, two cameras, two microphones and one output, in this
    // order; tests rely on it for the first choice and for indexes.
    void init()
    {
        QSettings().clear();
        m_source = std::make_shared<FakeMediaDeviceSource>();
        m_source->cameras = {frontCamera, deskCamera};
        m_source->others = [] { return QList<MediaDevice>{headset, builtIn, speakers}; };
    }

    void anEmptyStoreLoadsBothSwitchesOffWithoutDevices()
    {
        const auto holder = loadedHolder();
        QCOMPARE(holder->state(), MediaSettingsState{});
        QCOMPARE(holder->state().videoDimensions, QStringLiteral("h720_169"));
    }

    void storedChoicesLoadWhenTheirDevicesAreAttached()
    {
        QSettings settings;
        settings.setValue(MediaSettingsKeys::enableVideo, true);
        settings.setValue(MediaSettingsKeys::enableAudio, true);
        settings.setValue(MediaSettingsKeys::videoDeviceId, deskCamera.deviceId);
        settings.setValue(MediaSettingsKeys::audioDeviceId, builtIn.deviceId);
        settings.setValue(MediaSettingsKeys::videoDimensions, QStringLiteral("h1080_169"));
        settings.sync();
        const auto holder = loadedHolder();
        QVERIFY(holder->state().enableVideo);
        QVERIFY(holder->state().enableAudio);
        QCOMPARE(holder->state().videoDevice, std::optional(deskCamera));
        QCOMPARE(holder->state().audioDevice, std::optional(builtIn));
        QCOMPARE(holder->state().videoDimensions, QStringLiteral("h1080_169"));
    }

    // Loading turns the switch off in the state but writes nothing back, so the user's choice is
    // still stored for a later load with a camera.
    void aStoredVideoSwitchLoadsOffWithoutACameraAndStaysStored()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        m_source->cameras.clear();
        const auto holder = loadedHolder();
        QVERIFY(!holder->state().enableVideo);
        QCOMPARE(stored(MediaSettingsKeys::enableVideo).toBool(), true);
    }

    // The store holds only an id, and the state needs the whole device. An id that matches no
    // attached camera therefore gives no device.
    void aStoredCameraThatIsNotAttachedLeavesNoCamera()
    {
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, QStringLiteral("unplugged"));
        const auto holder = loadedHolder();
        QCOMPARE(holder->state().videoDevice, std::nullopt);
    }

    // Cameras and microphones are set up on the source, so it is the failed listing alone that
    // turns the switches off.
    void aFailedListingForcesBothSwitchesOff()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        QSettings().setValue(MediaSettingsKeys::enableAudio, true);
        m_source->failing = true;
        const auto holder = loadedHolder();
        QVERIFY(!holder->state().enableVideo);
        QVERIFY(!holder->state().enableAudio);
    }

    // Nothing attached and nothing known are told apart: a device module that
    // cannot be loaded leaves the list unavailable until a listing arrives.
    void aDeviceModuleThatCannotLoadLeavesTheListUnavailable()
    {
        QTemporaryDir scratch;
        const QString module = scratch.filePath(QStringLiteral("broken.so"));
        QFile file(module);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists but is not a library, so it is the loading that fails and not the search
        // for the file.
        file.write("not a shared object\n");
        file.close();
        const std::shared_ptr<MediaDeviceSource> unloaded = MediaDevicesLibrary::createSource(module);
        MediaSettingsBloc holder(unloaded);
        settle();
        MediaSettingsView view(holder, *unloaded);
        settle();
        QVERIFY(view.devicesUnavailable());
        QVERIFY(!view.hasCamera());
        QVERIFY(!view.hasMicrophone());

        m_source->cameras.clear();
        // With no function for the other devices and no cameras, the listing succeeds and is
        // empty.
        m_source->others = {};
        const auto attached = loadedHolder();
        MediaSettingsView empty(*attached, *m_source);
        settle();
        // An empty list is an answer: there is no camera, but the devices count as known.
        QVERIFY(!empty.devicesUnavailable());
        QVERIFY(!empty.hasCamera());

        m_source->failing = true;
        // This view lists the devices while it is built, so it meets the failure although the
        // holder loaded well before.
        MediaSettingsView failing(*attached, *m_source);
        QVERIFY(failing.devicesUnavailable());
        // The flag is cleared before devices is called below, so the signal carries a listing that
        // worked and the view can leave the unavailable state.
        m_source->failing = false;
        m_source->cameras = {frontCamera};
        emit m_source->devicesChanged(m_source->devices());
        QVERIFY(!failing.devicesUnavailable());
        QVERIFY(failing.hasCamera());
    }

    // The update sets only the audio switch, yet the other switch and the dimensions are written
    // too. A device never chosen gets no key, so no empty id can be mistaken for a choice.
    void anUpdateWritesEveryKeyButTheDevicesNotChosen()
    {
        const auto holder = loadedHolder();
        holder->add(switches(std::nullopt, true));
        settle();
        QCOMPARE(stored(MediaSettingsKeys::enableVideo).toBool(), false);
        QCOMPARE(stored(MediaSettingsKeys::enableAudio).toBool(), true);
        QCOMPARE(stored(MediaSettingsKeys::videoDimensions).toString(), QStringLiteral("h720_169"));
        QVERIFY(!stored(MediaSettingsKeys::videoDeviceId).isValid());
        QVERIFY(!stored(MediaSettingsKeys::audioDeviceId).isValid());
    }

    // All four updates are queued before any is handled. Each has to build on the state its
    // predecessor left; one built on the loaded state would wipe the earlier choices.
    void updatesSentBackToBackKeepEachOthersFields()
    {
        const auto holder = loadedHolder();
        holder->add(switches(true, std::nullopt));
        holder->add(cameraUpdate(deskCamera));
        holder->add(microphoneUpdate(headset));
        holder->add(switches(std::nullopt, true));
        settle();
        QVERIFY(holder->state().enableVideo);
        QVERIFY(holder->state().enableAudio);
        QCOMPARE(holder->state().videoDevice, std::optional(deskCamera));
        QCOMPARE(holder->state().audioDevice, std::optional(headset));
        QCOMPARE(stored(MediaSettingsKeys::videoDeviceId).toString(), deskCamera.deviceId);
        QCOMPARE(stored(MediaSettingsKeys::audioDeviceId).toString(), headset.deviceId);
        QCOMPARE(stored(MediaSettingsKeys::enableVideo).toBool(), true);
        QCOMPARE(stored(MediaSettingsKeys::enableAudio).toBool(), true);
    }

    // The second update names no device. That means no change, so the camera stays chosen even
    // with both switches off.
    void anUpdateNeverClearsAChosenDevice()
    {
        const auto holder = loadedHolder();
        holder->add(cameraUpdate(frontCamera));
        holder->add(switches(false, false));
        settle();
        QCOMPARE(holder->state().videoDevice, std::optional(frontCamera));
    }

    // The holder alone would stay without a camera here. The view fills the gap with the first
    // device of each kind and sends the choice to the holder.
    void theViewChoosesTheFirstCameraWhenTheStoredOneIsMissing()
    {
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, QStringLiteral("unplugged"));
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QCOMPARE(holder->state().videoDevice, std::optional(frontCamera));
        QCOMPARE(holder->state().audioDevice, std::optional(headset));
        QCOMPARE(view.selectedCamera(), 0);
        QCOMPARE(view.cameras().size(), 2);
        // The source also lists speakers, so a count of two shows that outputs are kept out of the
        // microphones.
        QCOMPARE(view.microphones().size(), 2);
    }

    // Unlike the holder, which only loads the switch as off, the view sends an update, so the
    // stored value changes to false as well.
    void withoutACameraTheViewTurnsTheStoredVideoSwitchOff()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        m_source->cameras.clear();
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QVERIFY(!view.hasCamera());
        QVERIFY(!view.enableVideo());
        QVERIFY(!view.previewing());
        QCOMPARE(stored(MediaSettingsKeys::enableVideo).toBool(), false);
    }

    // Neither device is stored, so the view chooses both on one load; the later choice must not
    // drop the earlier one from the state or the store.
    void theCameraChoiceSurvivesTheMicrophoneChoiceOfTheSameLoad()
    {
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QCOMPARE(stored(MediaSettingsKeys::videoDeviceId).toString(), frontCamera.deviceId);
        QCOMPARE(stored(MediaSettingsKeys::audioDeviceId).toString(), headset.deviceId);
        QCOMPARE(holder->state().videoDevice, std::optional(frontCamera));
    }

    void thePreviewFollowsTheCameraSwitch()
    {
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QVERIFY(!view.previewing());
        view.setVideoEnabled(true);
        settle();
        QVERIFY(view.previewing());
        QCOMPARE(m_source->counters->running, 1);
        view.setVideoEnabled(false);
        settle();
        QVERIFY(!view.previewing());
        QCOMPARE(m_source->counters->running, 0);
        view.setVideoEnabled(true);
        settle();
        // Switching off and on again makes a second preview instead of waking the first, and only
        // one of the two is running.
        QCOMPARE(m_source->counters->created, 2);
        QCOMPARE(m_source->counters->running, 1);
    }

    void choosingAnotherCameraRestartsThePreviewOnIt()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QCOMPARE(view.previewDeviceId(), frontCamera.deviceId);
        view.chooseCamera(1);
        view.chooseMicrophone(1);
        settle();
        QCOMPARE(view.previewDeviceId(), deskCamera.deviceId);
        QCOMPARE(m_source->counters->running, 1);
        // Two starts and no more: the change of microphone also alters the holder's state but must
        // not restart the camera.
        QCOMPARE(m_source->counters->startedOn, (QStringList{frontCamera.deviceId, deskCamera.deviceId}));
        QCOMPARE(view.selectedMicrophone(), 1);
    }

    void aCameraPluggedInWhileThePageIsOpenIsListedAndPreviewed()
    {
        QSettings().setValue(MediaSettingsKeys::videoDeviceId, deskCamera.deviceId);
        m_source->cameras.clear();
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QVERIFY(!view.hasCamera());
        // The other camera is plugged in first, so taking simply the first one would give the
        // wrong device.
        m_source->plugCamera(frontCamera);
        m_source->plugCamera(deskCamera);
        settle();
        QVERIFY(view.hasCamera());
        // The stored id picks the desk camera, at index 1 behind the front camera.
        QCOMPARE(view.selectedCamera(), 1);
        view.setVideoEnabled(true);
        settle();
        QCOMPARE(view.previewDeviceId(), deskCamera.deviceId);
        QCOMPARE(m_source->counters->running, 1);
    }

    void leavingThePageStopsThePreview()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        const auto holder = loadedHolder();
        {
            MediaSettingsView view(*holder, *m_source);
            settle();
            QCOMPARE(m_source->counters->running, 1);
        }
        // Destroying the view stops the preview at once, without a turn of the event loop.
        QCOMPARE(m_source->counters->running, 0);
        // The holder outlives the page, and a change of camera must not start a preview that no
        // page shows.
        holder->add(cameraUpdate(deskCamera));
        settle();
        QCOMPARE(m_source->counters->running, 0);
    }

    // A page covered by another keeps its switches but not the camera.
    void aCoveredPageStopsThePreviewUntilItShowsAgain()
    {
        QSettings().setValue(MediaSettingsKeys::enableVideo, true);
        const auto holder = loadedHolder();
        MediaSettingsView view(*holder, *m_source);
        settle();
        QCOMPARE(m_source->counters->running, 1);
        // Set by name through the meta-object. With a misspelt name Qt would only add a dynamic
        // property, and the preview would go on running.
        view.setProperty("shown", false);
        settle();
        QVERIFY(!view.previewing());
        QCOMPARE(m_source->counters->running, 0);
        // The camera changes while the page is covered. Nothing may start now, but the new choice
        // must be the one previewed when the page shows again.
        holder->add(cameraUpdate(deskCamera));
        settle();
        QCOMPARE(m_source->counters->running, 0);
        QVERIFY(view.enableVideo());
        view.setProperty("shown", true);
        settle();
        QCOMPARE(view.previewDeviceId(), deskCamera.deviceId);
        QCOMPARE(m_source->counters->running, 1);
    }

    void theNearestCameraFormatWins_data()
    {
        QTest::addColumn<QList<CameraFormatOffer>>("offers");
        QTest::addColumn<int>("chosen");
        // -1 stands for no choice, as the column holds a plain int.
        QTest::newRow("none") << QList<CameraFormatOffer>{} << -1;
        QTest::newRow("exact size") << QList<CameraFormatOffer>{{{640, 480}, 5, 30},
                                                                {{1280, 720}, 5, 30},
                                                                {{1920, 1080}, 5, 30}}
                                    << 1;
        // Both sizes fit, so the frame rate decides: 5 to 10 cannot reach 30, while 15 to 30 can.
        QTest::newRow("same size, the rate that holds 30")
            << QList<CameraFormatOffer>{{{1280, 720}, 5, 10}, {{1280, 720}, 15, 30}} << 1;
        // The wish is 1280 x 720 = 921600 pixels. 320 x 240 gives 76800 and is 844800 away, 1024 x
        // 768 gives 786432 and is only 135168 away, so index 1 wins.
        QTest::newRow("nearest pixel count")
            << QList<CameraFormatOffer>{{{320, 240}, 30, 30}, {{1024, 768}, 30, 30}} << 1;
        // Equal offers must not replace an earlier match, so the result stays at index 0.
        QTest::newRow("a tie keeps the first")
            << QList<CameraFormatOffer>{{{1280, 720}, 30, 30}, {{1280, 720}, 30, 30}} << 0;
    }

    void theNearestCameraFormatWins()
    {
        QFETCH(QList<CameraFormatOffer>, offers);
        QFETCH(int, chosen);
        const auto index = nearestCameraFormat(offers, QSize(1280, 720), 30);
        QCOMPARE(index ? int(*index) : -1, chosen);
    }
};

// The view is tested as plain logic, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestMediaSettings)
#include "tst_media_settings.moc"
