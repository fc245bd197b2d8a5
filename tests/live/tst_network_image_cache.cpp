#include "core/address_policy.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "live/network_image_cache.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"

#include <QBuffer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Awaits the picture as the screens and notifications do: inside a task.
QCoro::Task<std::variant<QImage, QString>> awaitPicture(QUrl url)
{
    try {
        co_return co_await NetworkImageCache::instance().image(url);
    } catch (const Exception &error) {
        co_return error.message();
    }
}

// The picture at the address, or the failure's message.
std::variant<QImage, QString> fetch(const QUrl &url)
{
    return QTASK_VALUE(awaitPicture(url));
}

QString failureText(const std::variant<QImage, QString> &outcome)
{
    return std::holds_alternative<QString>(outcome) ? std::get<QString>(outcome)
                                                    : QStringLiteral("the picture was loaded");
}

} // namespace

// Which pictures the client fetches, and how much of one it takes.
class TestNetworkImageCache : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_files;
    RawHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.listen());
        m_server.setReply(200, "image/png", png());
    }

    void init()
    {
        NetworkImageCache::instance().clear();
        Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:3917\n"));
    }

    void onlyHttpsOrLoopbackHttpIsAPictureAddress_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString standIn = QStringLiteral("http://127.0.0.1:3917");
        const QString remote = QStringLiteral("https://api.example.com");
        QTest::newRow("https, any host") << standIn << "https://media.example.com/a.png" << true;
        QTest::newRow("http, 127.0.0.1") << standIn << "http://127.0.0.1:3917/a.png" << true;
        QTest::newRow("http, localhost") << standIn << "http://localhost:3917/a.png" << true;
        QTest::newRow("http, [::1]") << standIn << "http://[::1]:3917/a.png" << true;
        QTest::newRow("http, 0.0.0.0") << standIn << "http://0.0.0.0:3917/a.png" << false;
        QTest::newRow("http, another host") << standIn << "http://tracker.example.com/a.png" << false;
        QTest::newRow("http, a private network address") << standIn << "http://10.0.0.5/a.png" << false;
        QTest::newRow("file") << standIn << "file:///etc/hostname" << false;
        QTest::newRow("data") << standIn << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("qrc") << standIn << "qrc:/qt/qml/Quorvane/Components/a.png" << false;
        QTest::newRow("wss") << standIn << "wss://media.example.com/a.png" << false;
        QTest::newRow("no scheme") << standIn << "//media.example.com/a.png" << false;
        QTest::newRow("https without host") << standIn << "https:///a.png" << false;
        QTest::newRow("remote service, https") << remote << "https://media.example.com/a.png" << true;
        QTest::newRow("remote service, https on loopback") << remote << "https://127.0.0.1/a.png" << false;
        QTest::newRow("remote service, http, 127.0.0.1") << remote << "http://127.0.0.1:631/a.png" << false;
        QTest::newRow("remote service, http, localhost") << remote << "http://localhost:631/a.png" << false;
        QTest::newRow("remote service, http, [::1]") << remote << "http://[::1]:631/a.png" << false;
        QTest::newRow("remote service, https, 0.0.0.0") << remote << "https://0.0.0.0/a.png" << false;
        QTest::newRow("remote service, https, 0.1.2.3") << remote << "https://0.1.2.3/a.png" << false;
        QTest::newRow("remote service, https, [::]") << remote << "https://[::]/a.png" << false;
        QTest::newRow("remote service, https, mapped 127.0.0.1")
            << remote << "https://[::ffff:127.0.0.1]/a.png" << false;
        QTest::newRow("remote service, https, mapped 0.0.0.0")
            << remote << "https://[::ffff:0.0.0.0]/a.png" << false;
        QTest::newRow("remote service, https, an address elsewhere")
            << remote << "https://93.184.216.34/a.png" << true;
        QTest::newRow("no service configured, http, 127.0.0.1")
            << QString() << "http://127.0.0.1:631/a.png" << false;
    }

    void onlyHttpsOrLoopbackHttpIsAPictureAddress()
    {
        QFETCH(QString, service);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\n").arg(service));
        QCOMPARE(AddressPolicy::isPictureAddress(QUrl(address)), allowed);
    }

    void aPictureFromElsewhereIsNotLoaded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        const QString picture = m_files.filePath(QStringLiteral("local.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png());
        file.close();
        QTest::newRow("http, 127.0.0.1") << m_server.baseUrl() + QStringLiteral("/a.png") << true;
        QTest::newRow("http, localhost")
            << QString(m_server.baseUrl()).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")) +
                   QStringLiteral("/a.png")
            << true;
        QTest::newRow("file") << QUrl::fromLocalFile(picture).toString() << false;
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,") +
                                     QString::fromLatin1(png().toBase64())
                              << false;
    }

    void aPictureFromElsewhereIsNotLoaded()
    {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        const auto outcome = fetch(QUrl(address));
        if (loads) {
            QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
            QCOMPARE(std::get<QImage>(outcome).size(), QSize(8, 8));
        } else {
            QVERIFY2(failureText(outcome).contains(QStringLiteral("only https addresses")),
                     qPrintable(failureText(outcome)));
        }
    }

    void anOversizedPictureIsRefusedBeforeItIsAllRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
        QTest::newRow("announced by its length")
            << status + "Content-Length: 20971520\r\nConnection: close\r\n\r\n"
            << qint64(20 * 1024 * 1024);
        // Without a length the bound is found while reading; the body is longer
        // than the bound and every buffer between the two ends together.
        QTest::newRow("found while reading") << status + "Connection: close\r\n\r\n"
                                             << qint64(96 * 1024 * 1024);
    }

    void anOversizedPictureIsRefusedBeforeItIsAllRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setStreamedReply(head, bodyBytes);
        const auto outcome = fetch(QUrl(server.baseUrl() + QStringLiteral("/huge.png")));
        QVERIFY2(
            failureText(outcome).endsWith(QStringLiteral("is larger than 10485760 bytes and was refused")),
            qPrintable(failureText(outcome)));
        QTRY_VERIFY(server.allClosed());
        QVERIFY2(server.bytesWritten() < bodyBytes, qPrintable(QString::number(server.bytesWritten())));
    }

    void aRedirectElsewhereIsNotFollowed()
    {
        RawHttpServer target;
        QVERIFY(target.listen());
        target.setReply(200, "image/png", png());
        RawHttpServer redirecting;
        QVERIFY(redirecting.listen());
        // 0.0.0.0 reaches this machine but is no loopback name.
        const QByteArray elsewhere = QString(target.baseUrl())
                                         .replace(QStringLiteral("127.0.0.1"), QStringLiteral("0.0.0.0"))
                                         .toLatin1();
        redirecting.setReply(302, "text/plain", {}, "Location: " + elsewhere + "/a.png\r\n");
        const auto outcome = fetch(QUrl(redirecting.baseUrl() + QStringLiteral("/moved.png")));
        QVERIFY2(std::holds_alternative<QString>(outcome), qPrintable(failureText(outcome)));
        QVERIFY(target.received().isEmpty());
    }
};

QTEST_MAIN(TestNetworkImageCache)
#include "tst_network_image_cache.moc"
