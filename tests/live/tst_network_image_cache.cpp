#include "core/failures.h"
#include "live/network_image_cache.h"
#include "peers/raw_http_server.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QTest>

namespace {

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
std::variant<QImage, QString> fetch(const QUrl &url) { return QCoro::waitFor(awaitPicture(url)); }

QString failureText(const std::variant<QImage, QString> &outcome)
{
    return std::holds_alternative<QString>(outcome) ? std::get<QString>(outcome) : QStringLiteral("the picture was loaded");
}

} // namespace

// Which pictures the client fetches, and how much of one it takes.
class TestNetworkImageCache : public QObject {
    Q_OBJECT

private slots:
    void init() { NetworkImageCache::instance().clear(); }

    void anOversizedPictureIsRefusedBeforeItIsAllRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
        QTest::newRow("announced by its length")
            << status + "Content-Length: 20971520\r\nConnection: close\r\n\r\n" << qint64(20 * 1024 * 1024);
        // Without a length the bound is found while reading; the body is longer
        // than the bound and every buffer between the two ends together.
        QTest::newRow("found while reading") << status + "Connection: close\r\n\r\n" << qint64(96 * 1024 * 1024);
    }

    void anOversizedPictureIsRefusedBeforeItIsAllRead()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setStreamedReply(head, bodyBytes);
        const auto outcome = fetch(QUrl(server.baseUrl() + QStringLiteral("/huge.png")));
        QVERIFY2(failureText(outcome).endsWith(QStringLiteral("is larger than 10485760 bytes and was refused")),
                 qPrintable(failureText(outcome)));
        QTRY_VERIFY(server.allClosed());
        QVERIFY2(server.bytesWritten() < bodyBytes, qPrintable(QString::number(server.bytesWritten())));
    }
};

QTEST_MAIN(TestNetworkImageCache)
#include "tst_network_image_cache.moc"
