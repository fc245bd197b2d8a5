#include "core/configuration.h"
#include "core/debug_output.h"
#include "live/notification_icons.h"
#include "peers/task_wait.h"

#include <QBuffer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Answers every request on 127.0.0.1 with one fixed reply.
class PictureServer : public QObject {
public:
    explicit PictureServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(m_reply);
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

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

    // Servers draw icons small and the record crosses D-Bus whole.
    void aLargePictureGivesAnIconOfAtMost256Pixels()
    {
        QImage picture(1000, 500, QImage::Format_RGBA8888);
        picture.fill(QColor(10, 20, 30, 255));
        PictureServer server(pngReply(picture));
        const auto record =
            QTASK_VALUE(NotificationIcons::getLinuxIconData(server.url(QStringLiteral("/large.png"))));
        QVERIFY(record.has_value());
        QCOMPARE(record->width, 256);
        QCOMPARE(record->height, 128);
        QCOMPARE(record->data.size(), 256 * 128 * 4);
    }

    void roundedPictureHasTransparentCorners()
    {
        QImage picture(300, 300, QImage::Format_RGBA8888);
        picture.fill(Qt::white);
        PictureServer server(pngReply(picture));
        const auto record =
            QTASK_VALUE(NotificationIcons::getRoundedLinuxIconData(server.url(QStringLiteral("/b.png"))));
        QVERIFY(record.has_value());
        QCOMPARE(quint8(record->data.at(3)), quint8(0));
        const qsizetype centre = (150 * 300 + 150) * 4;
        QCOMPARE(quint8(record->data.at(centre + 3)), quint8(255));
    }

    void failedFetchGivesNoneAndOneDebugLine()
    {
        PictureServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QStringList lines;
        const auto previous = DebugOutput::setSink([&](const QString &line) { lines << line; });
        const auto record =
            QTASK_VALUE(NotificationIcons::getLinuxIconData(server.url(QStringLiteral("/c.png"))));
        DebugOutput::setSink(previous);
        QVERIFY(!record.has_value());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QLatin1String("Error getting Linux image: ")));
    }
};

QTEST_MAIN(TestNotificationIcons)
#include "tst_notification_icons.moc"
