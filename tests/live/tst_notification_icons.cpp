/*
 * Serves generated pictures from a small local HTTP server, has NotificationIcons turn them into
 * raw icon records, and checks size, pixels, rounded corners and what stays in the image cache.
 * Most tests start a PictureServer with one canned reply, pass its address to the plain or the
 * rounded function and inspect the record. The image cache is one instance shared by all tests, so
 * those that measure it clear it first. The radius test calls the calculation directly, and the
 * application icon test works on environment variables and files without any server.
 */
#include "core/configuration.h"
#include "core/debug_output.h"
#include "live/network_image_cache.h"
#include "live/notification_icons.h"
#include "peers/task_wait.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers every request on 127.0.0.1 with one fixed reply.
class PictureServer : public QObject {
public:
    explicit PictureServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        // No port is given, so the system picks a free one and url() reads it back. The server
        // runs in the test's own thread, so it answers while the test waits in the event loop.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The blank line ends the headers of a request. The path is never looked at, so
                // different paths get the same picture but remain different addresses to the
                // cache.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                ++m_requests;
                socket->write(m_reply);
                // Closing waits until the written bytes are sent, so the reply is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url(const QString &path) const
    {
        // The path follows the port directly and therefore has to start with a slash.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    int m_requests = 0;
};

// The picture is encoded to memory first because the header has to state the exact length of the
// PNG bytes that follow it.
QByteArray pngReply(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size()) +
           "\r\nConnection: close\r\n\r\n" + png;
}

} // namespace

class TestNotificationIcons : public QObject {
    Q_OBJECT

private slots:
    // The pictures come from this machine, as they do while the service runs here.
    void initTestCase()
    {
        Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:3917\n"));
    }

    // Four bytes per pixel without padding give a row of 64 * 4 = 256 bytes and 256 * 64 = 16384
    // bytes in all. The first pixel shows the channel order: 10, 20, 30, 255 is 0a 14 1e ff, so
    // red comes first and alpha last.
    void squarePictureGivesTheRawRecord()
    {
        QImage picture(64, 64, QImage::Format_RGBA8888);
        picture.fill(QColor(10, 20, 30, 255));
        PictureServer server(pngReply(picture));
        const auto record =
            QTASK_VALUE(NotificationIcons::getLinuxIconData(server.url(QStringLiteral("/a.png"))));
        QVERIFY(record.has_value());
        QCOMPARE(record->width, 64);
        QCOMPARE(record->height, 64);
        QCOMPARE(record->rowStride, 256);
        QCOMPARE(record->data.size(), 16384);
        QCOMPARE(record->data.left(4), QByteArray("\x0a\x14\x1e\xff", 4));
        QVERIFY(record->hasAlpha);
        QCOMPARE(record->channels, 4);
        QCOMPARE(record->bitsPerSample, 8);
    }

    // An icon is made once for its notice: of a flood of notices' icons only
    // the fetched bytes stay, never a decoded picture no page shows.
    void anIconKeepsOnlyItsFetchedBytes()
    {
        QImage picture(512, 512, QImage::Format_RGBA8888);
        picture.fill(QColor(10, 20, 30, 255));
        PictureServer server(pngReply(picture));
        NetworkImageCache &cache = NetworkImageCache::instance();
        cache.clear();
        for (int index = 0; index < 3; ++index) {
            // Each round has its own address, and both kinds of icon are made from it, so neither
            // way may leave a decoded picture behind. One such picture would take 512 * 512 * 4 =
            // 1048576 bytes.
            const QUrl url = server.url(QStringLiteral("/sender-%1.png").arg(index));
            QVERIFY(QTASK_VALUE(NotificationIcons::getRoundedLinuxIconData(url)).has_value());
            QVERIFY(QTASK_VALUE(NotificationIcons::getLinuxIconData(url)).has_value());
        }
        QCOMPARE(cache.decodedBytes(), 0);
        // Shows that the pictures did pass through the cache; otherwise the zero above would prove
        // nothing.
        QVERIFY(cache.fetchedBytes() > 0);
    }

    // Each sender of a flood has a rounded icon made from one fetch of his
    // picture, and of the senders' pictures' sizes only the newest are kept.
    void aFloodOfRoundedIconsKeepsTheSizesOfTheNewestPicturesOnly()
    {
        QImage picture(200, 150, QImage::Format_RGBA8888);
        picture.fill(QColor(10, 20, 30, 255));
        PictureServer server(pngReply(picture));
        NetworkImageCache &cache = NetworkImageCache::instance();
        cache.clear();
        // Has to be at least declaredSizesKept, or the cache would never fill up to its limit and
        // the last comparison would fail.
        constexpr int senders = 200;
        for (int index = 0; index < senders; ++index) {
            const QUrl url = server.url(QStringLiteral("/sender-%1.png").arg(index));
            const auto record = QTASK_VALUE(NotificationIcons::getRoundedLinuxIconData(url));
            QVERIFY(record.has_value());
            // 200 x 150 lies within the bound of 256, so the icon keeps the width of the picture.
            QCOMPARE(record->width, 200);
        }
        QCOMPARE(server.requests(), senders);
        QCOMPARE(cache.declaredSizes(), NetworkImageCache::declaredSizesKept);
    }

    // Servers draw icons small and the record crosses D-Bus whole.
    void aLargePictureGivesAnIconOfAtMost256Pixels()
    {
        QImage picture(1000, 500, QImage::Format_RGBA8888);
        picture.fill(QColor(10, 20, 30, 255));
        PictureServer server(pngReply(picture));
        const auto record =
            QTASK_VALUE(NotificationIcons::getLinuxIconData(server.url(QStringLiteral("/large.png"))));
        QVERIFY(record.has_value());
        // The longer side sets the scale: 1000 becomes 256, and 500 * 256 / 1000 gives 128, so the
        // proportions stay.
        QCOMPARE(record->width, 256);
        QCOMPARE(record->height, 128);
        QCOMPARE(record->data.size(), 256 * 128 * 4);
    }

    // The corners are cut by a 100 pixel radius of the picture as fetched, scaled
    // with the picture: a bounded picture keeps its straight sides.
    void roundedPictureKeepsItsShapeWhenBounded_data()
    {
        QTest::addColumn<QSize>("fetched");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QPoint>("opaque");
        QTest::addColumn<QPoint>("cut");
        // The height is 400 * 256 / 600 = 170.7, cut to 170, and the radius shrinks to 100 * 256 /
        // 600 = 42.7. The point (0, 50) is thus below the corner and opaque, whereas an unscaled
        // radius of 100 would cut it. The point (4, 4) lies outside the arc.
        QTest::newRow("a 600 x 400 crop, bounded: the left side stays straight near its corner")
            << QSize(600, 400) << QSize(256, 170) << QPoint(0, 50) << QPoint(4, 4);
        QTest::newRow("a 600 x 400 crop, bounded: the top side too")
            << QSize(600, 400) << QSize(256, 170) << QPoint(50, 0) << QPoint(8, 2);
        // Nothing is scaled here, so the radius stays 100: (0, 50) is cut away and (0, 125) is
        // past the corner. The same point (0, 50) is opaque in the first row.
        QTest::newRow("a picture within the bound keeps the full radius")
            << QSize(250, 250) << QSize(250, 250) << QPoint(0, 125) << QPoint(0, 50);
        // Here the height sets the scale: 400 * 256 / 1200 = 85.3 gives a width of 85, and the
        // radius is about 21, so the left side is straight at y = 30.
        QTest::newRow("a tall picture, bounded")
            << QSize(400, 1200) << QSize(85, 256) << QPoint(0, 30) << QPoint(1, 1);
    }

    void roundedPictureKeepsItsShapeWhenBounded()
    {
        QFETCH(QSize, fetched);
        QFETCH(QSize, drawn);
        QFETCH(QPoint, opaque);
        QFETCH(QPoint, cut);
        QImage picture(fetched, QImage::Format_RGBA8888);
        picture.fill(Qt::white);
        PictureServer server(pngReply(picture));
        const auto record =
            QTASK_VALUE(NotificationIcons::getRoundedLinuxIconData(server.url(QStringLiteral("/b.png"))));
        QVERIFY(record.has_value());
        QCOMPARE(QSize(record->width, record->height), drawn);
        // Alpha is the fourth byte of a pixel in rows without padding: for (0, 50) at width 256
        // the index is (50 * 256 + 0) * 4 + 3 = 51203. The cast to quint8 is needed because a
        // signed char would turn 255 into -1.
        const auto alphaAt = [&](QPoint at) {
            return quint8(record->data.at((qsizetype(at.y()) * record->width + at.x()) * 4 + 3));
        };
        QCOMPARE(alphaAt(QPoint(0, 0)), quint8(0));
        QCOMPARE(alphaAt(cut), quint8(0));
        QCOMPARE(alphaAt(opaque), quint8(255));
        QCOMPARE(alphaAt(QPoint(drawn.width() / 2, drawn.height() / 2)), quint8(255));
    }

    // The expected radius is 100 * drawn width / source width, so 1024 drawn at 512 gives 50. A
    // default QSize is invalid and offers no scale, and then the full 100 applies.
    void theRadiusScalesWithThePicture_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("unscaled") << QSize(600, 400) << QSize(600, 400) << qreal(100);
        QTest::newRow("bounded to 256") << QSize(600, 400) << QSize(256, 170) << qreal(100) * 256 / 600;
        QTest::newRow("halved") << QSize(1024, 512) << QSize(512, 256) << qreal(50);
        QTest::newRow("no source size") << QSize() << QSize(64, 64) << qreal(100);
    }

    void theRadiusScalesWithThePicture()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, drawn);
        QFETCH(qreal, radius);
        QCOMPARE(NotificationIcons::cornerRadiusFor(source, drawn), radius);
    }

    void failedFetchGivesNoneAndOneDebugLine()
    {
        PictureServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QStringList lines;
        const auto previous = DebugOutput::setSink([&](const QString &line) { lines << line; });
        const auto record =
            QTASK_VALUE(NotificationIcons::getLinuxIconData(server.url(QStringLiteral("/c.png"))));
        // The sink refers to the local list, and a failing check returns from the function at
        // once, so the previous sink is put back before the first check.
        DebugOutput::setSink(previous);
        QVERIFY(!record.has_value());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QLatin1String("Error getting Linux image: ")));
    }

    // A name the icon theme does not know is drawn as a broken picture.
    void theApplicationIconIsTheInstalledOneOrTheBundledPicture_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed by the package or the desktop entry") << true;
        QTest::newRow("run from the build") << false;
    }

    void theApplicationIconIsTheInstalledOneOrTheBundledPicture()
    {
        QFETCH(bool, installed);
        QTemporaryDir data;
        const QString apps = data.filePath(QStringLiteral("icons/hicolor/scalable/apps"));
        // The directory is made in both rows, as copying a file does not create its folders. The
        // rows differ just in whether the icon file is there.
        QVERIFY(QDir().mkpath(apps));
        if (installed)
            QVERIFY(
                QFile::copy(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/assets/icon.svg"),
                            apps + QStringLiteral("/quorvane.svg")));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray assets = qgetenv("QUORVANE_ASSETS_DIR");
        // A failing check leaves the function early, so a scope guard puts the variables back on
        // every way out.
        auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            qputenv("XDG_DATA_DIRS", dataDirs);
            qputenv("QUORVANE_ASSETS_DIR", assets);
        });
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // Points to a directory that was not created, so an icon installed on the machine cannot
        // make the second row find one.
        qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toUtf8());
        qputenv("QUORVANE_ASSETS_DIR", qgetenv("QUORVANE_SOURCE_DIR") + "/assets");

        const QString icon = NotificationIcons::applicationIcon();
        if (installed) {
            // An installed icon is given by its theme name, the fallback as a file address of the
            // bundled PNG.
            QCOMPARE(icon, QStringLiteral("quorvane"));
        } else {
            QCOMPARE(icon, QUrl::fromLocalFile(qEnvironmentVariable("QUORVANE_SOURCE_DIR") +
                                               QStringLiteral("/assets/icon.png"))
                               .toString());
            // The comparison above covers the text of the address alone; this checks that a file
            // really exists there.
            QVERIFY(QFileInfo(QUrl(icon).toLocalFile()).isFile());
        }
    }
};

QTEST_MAIN(TestNotificationIcons)
#include "tst_notification_icons.moc"
