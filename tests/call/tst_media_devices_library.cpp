/*
 * Creates a media device source through MediaDevicesLibrary and checks its class, the kinds of the
 * devices it lists and its change signal.
 */
#include "call/media_devices_library.h"

#include <QSignalSpy>
#include <QTest>

// The media device module as the client loads it on first use, from the build's module folder.
class TestMediaDevicesLibrary : public QObject {
    Q_OBJECT

private slots:
    void theFirstSourceLoadsQtMultimediasDevices()
    {
        const std::shared_ptr<MediaDeviceSource> source = MediaDevicesLibrary::createSource();
        QVERIFY(source);
        // Compares the class name as text, so the test needs no declaration of the loaded class.
        QCOMPARE(source->metaObject()->className(), "QtMediaDeviceSource");
        QVERIFY(source->inherits("MediaDeviceSource"));
        const QList<MediaDevice> devices = source->devices();
        // True for an empty list too, so a machine without devices passes.
        QVERIFY(std::all_of(devices.cbegin(), devices.cend(), [](const MediaDevice &device) {
            return device.kind == MediaDevice::videoInput || device.kind == MediaDevice::audioInput ||
                   device.kind == MediaDevice::audioOutput;
        }));
        QSignalSpy changes(source.get(), &MediaDeviceSource::devicesChanged);
        QVERIFY(changes.isValid());
    }
};

QTEST_MAIN(TestMediaDevicesLibrary)
#include "tst_media_devices_library.moc"
