/*
 * Exercises the picture pipeline from address to decoded image: which addresses and resolved hosts
 * are accepted, how many bytes are read, which formats and pixel counts are decoded, and what the
 * caches keep. Most cases run a local HTTP server and fetch through the one shared
 * `NetworkImageCache`, getting back either an image or the failure's text; the decoder, JPEG
 * header and address rules are also called directly where no network is needed. Cache, resolver
 * and configuration are process-wide, so `init` resets them before every row. The helpers at the
 * top build the pictures in memory, some of them small in bytes but large once decoded.
 */
#include "core/address_policy.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "live/decode_budget.h"
#include "live/host_resolver.h"
#include "live/jpeg_header.h"
#include "live/network_image_cache.h"
#include "live/picture_decoder.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"

#include <QBuffer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <malloc.h>
#include <zlib.h>

namespace {

// The buffer writes straight into `bytes`, so nothing has to be copied out before returning. A
// failed save leaves the result empty.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Uses four bytes a pixel and one flat colour, so the file stays small while its decoded size is
// easy to predict: 256 x 256 pixels come to 262144 bytes.
QByteArray png(QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return pngOf(image);
}

// A picture of many pixels in few bytes: one bit a pixel, all alike.
QByteArray hugePng(QSize size)
{
    // At one bit a pixel 10000 x 10000 pixels need about 12.5 MB here, where four bytes a pixel
    // would need 400 MB. The uniform rows then compress to a small file.
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    return pngOf(image);
}

// Returns an empty array when this Qt has no writer for the format; callers that loop over formats
// have to check for that before trusting a refusal.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of one pixel: Qt reads GIF but cannot write it.
QByteArray gif()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b");
}

// Compresses in one call: the output is sized by `deflateBound`, so a single `deflate` with
// `Z_FINISH` has room for the whole stream and no loop is needed.
QByteArray gzipped(const QByteArray &bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own wrapper, which is the form an SVGZ file has.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // The bound is larger than what was written, so the array is cut to `total_out`; otherwise
    // uninitialized bytes would trail the stream.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A small SVG of 10 x 10 pixels whose comment holds `blanks` spaces.
QByteArray svg(qsizetype blanks = 0)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><!--" +
           QByteArray(blanks, ' ') + "--><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
}

// Goes through `QImageWriter` because `QImage::save` has no switch for progressive scans, and the
// tests need the same pixels in both kinds of JPEG.
QByteArray jpeg(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A GIF of one blank frame over the whole of a large screen, in a few bytes:
// its image data is a clear code and the end code alone.
QByteArray blankGif(QSize size)
{
    QByteArray bytes("GIF89a");
    // GIF stores its numbers low byte first: 2000 is 0x07d0 and is written as d0 07. Two bytes
    // hold values up to 65535.
    const auto word = [&bytes](int value) {
        bytes += char(value & 0xff);
        bytes += char(value >> 8);
    };
    word(size.width());
    word(size.height());
    bytes += QByteArray::fromHex("800000"
                                 "000000"
                                 "ffffff");
    bytes += ',';
    word(0);
    word(0);
    // The frame repeats the screen's size, so the one frame covers the whole screen and a reader
    // has to provide for all its pixels although almost no data follows.
    word(size.width());
    word(size.height());
    bytes += QByteArray::fromHex("00"
                                 "02"
                                 "01"
                                 "2c"
                                 "00"
                                 "3b");
    return bytes;
}

QImage sample()
{
    QImage image(QSize(12, 10), QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// The system's resolver behind a table of names the test chose.
class TableResolver : public HostResolver {
public:
    // Takes the table by value and moves it in, so a caller can pass a temporary.
    explicit TableResolver(QHash<QString, QList<QHostAddress>> table)
        : m_table(std::move(table))
    {
    }

    // Tests for the name with `contains` rather than for a non-empty value, so a name listed with
    // no addresses is answered with an empty list. That is how a failed lookup is played; falling
    // through would ask the system instead. Names outside the table still get the system's answer.
    QCoro::Task<QList<QHostAddress>> addresses(QString name) override
    {
        if (m_table.contains(name))
            co_return m_table.value(name);
        co_return co_await HostResolver::addresses(name);
    }

private:
    QHash<QString, QList<QHostAddress>> m_table;
};

// Awaits the picture as the screens and notifications do: inside a task.
QCoro::Task<std::variant<QImage, QString>> awaitPicture(QUrl url, QSize drawn)
{
    // The parameters are taken by value because the coroutine outlives the call that starts it:
    // the flood test lets its local address go out of scope while the task is still waiting. A
    // failure becomes the variant's string here, so callers never have to catch an `Exception`.
    try {
        co_return co_await NetworkImageCache::instance().image(url, drawn);
    } catch (const Exception &error) {
        co_return error.message();
    }
}

// The picture at the address, or the failure's message.
std::variant<QImage, QString> fetch(const QUrl &url, QSize drawn = {})
{
    // Turns the task into a plain value, so a test can read as a straight sequence of fetch and
    // check.
    return QTASK_VALUE(awaitPicture(url, drawn));
}

// Works for both outcomes, so it can serve as the message of a check that expected a picture and
// as the text of one that expected a failure. For a loaded picture it gives a sentence matching
// none of the expected errors, so those checks fail readably instead of throwing from `std::get`.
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
    // Shared by the tests that need only a plain reply. A test that changes the reply has to put
    // the small PNG back, since `init` does not.
    RawHttpServer m_server;

private slots:
    // Runs once, before any data function or row, so the server's address is already known when
    // rows are built from it. A failed check here stops the whole class.
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QVERIFY(m_server.listen());
        m_server.setReply(200, "image/png", png());
    }

    // Runs before each row, not just before each test. Without the clearing, a picture cached by
    // an earlier row could answer for the same address and the row would pass without a request.
    // The resolver is put back because one test swaps in a table, and the loopback service is set
    // because plain http is accepted only alongside one. The picture servers need not listen on
    // that service's port.
    void init()
    {
        NetworkImageCache::instance().clear();
        NetworkImageCache::instance().setResolver(std::make_unique<HostResolver>());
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
        // A final dot only marks the name as fully qualified, so it has to be treated as
        // `localhost` itself: accepted here, and refused among the hosts further down where the
        // service is remote.
        QTest::newRow("http, localhost.") << standIn << "http://localhost.:3917/a.png" << true;
        QTest::newRow("http, a localhost subdomain") << standIn << "http://foo.localhost:3917/a.png" << true;
        QTest::newRow("https, a private network address") << standIn << "https://192.168.1.1/a.png" << false;
        QTest::newRow("file") << standIn << "file:///etc/hostname" << false;
        QTest::newRow("data") << standIn << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::newRow("qrc") << standIn << "qrc:/qt/qml/Quorvane/Components/a.png" << false;
        QTest::newRow("wss") << standIn << "wss://media.example.com/a.png" << false;
        QTest::newRow("no scheme") << standIn << "//media.example.com/a.png" << false;
        QTest::newRow("https without host") << standIn << "https:///a.png" << false;
        QTest::newRow("remote service, https") << remote << "https://media.example.com/a.png" << true;
        // With a remote service https does not excuse a loopback host; the scheme and the host are
        // judged separately.
        QTest::newRow("remote service, https on loopback") << remote << "https://127.0.0.1/a.png" << false;
        QTest::newRow("remote service, http, 127.0.0.1") << remote << "http://127.0.0.1:631/a.png" << false;
        QTest::newRow("remote service, http, localhost") << remote << "http://localhost:631/a.png" << false;
        QTest::newRow("remote service, http, [::1]") << remote << "http://[::1]:631/a.png" << false;
        QTest::newRow("remote service, https, 0.0.0.0") << remote << "https://0.0.0.0/a.png" << false;
        QTest::newRow("remote service, https, 0.1.2.3") << remote << "https://0.1.2.3/a.png" << false;
        QTest::newRow("remote service, https, [::]") << remote << "https://[::]/a.png" << false;
        // An IPv4 address can be wrapped in an IPv6 one, so the rule must look at the address
        // inside and not only at the IPv6 loopback.
        QTest::newRow("remote service, https, mapped 127.0.0.1")
            << remote << "https://[::ffff:127.0.0.1]/a.png" << false;
        QTest::newRow("remote service, https, mapped 0.0.0.0")
            << remote << "https://[::ffff:0.0.0.0]/a.png" << false;
        QTest::newRow("remote service, https, an address elsewhere")
            << remote << "https://93.184.216.34/a.png" << true;
        QTest::newRow("remote service, https, an IPv6 address elsewhere")
            << remote << "https://[2606:2800:220:1:248:1893:25c8:1946]/a.png" << true;
        QTest::newRow("remote service, https, 172.32.0.1") << remote << "https://172.32.0.1/a.png" << true;
        QTest::newRow("remote service, https, 100.128.0.1") << remote << "https://100.128.0.1/a.png" << true;
        // The host name is read at run time, so this row checks a different address on each
        // machine.
        QTest::newRow("remote service, https, this host's name")
            << remote << QStringLiteral("https://%1/a.png").arg(QSysInfo::machineHostName()) << false;
        const QStringList inside = {"localhost.",
                                    "LocalHost",
                                    "foo.localhost",
                                    "foo.localhost.",
                                    "ip6-localhost",
                                    "ip6-loopback",
                                    "127.0.1.1",
                                    "10.0.0.1",
                                    "172.16.0.1",
                                    "172.31.255.255",
                                    "192.168.1.1",
                                    "169.254.169.254",
                                    "100.64.0.1",
                                    "100.127.255.254",
                                    "224.0.0.251",
                                    "239.255.255.250",
                                    "240.0.0.1",
                                    "255.255.255.255",
                                    "[fe80::1]",
                                    "[febf::1]",
                                    "[fec0::1]",
                                    "[fc00::1]",
                                    "[fd12:3456::1]",
                                    "[ff02::1]",
                                    "[::ffff:10.0.0.1]",
                                    "[::ffff:192.168.1.1]",
                                    "[::ffff:169.254.169.254]",
                                    "[::10.0.0.1]",
                                    "[64:ff9b::a00:1]",
                                    "[::ffff:100.64.0.1]"};
        for (const QString &host : inside) {
            QTest::addRow("remote service, https, %s", qPrintable(host))
                << remote << QStringLiteral("https://%1/a.png").arg(host) << false;
        }
        // An empty service must not count as a loopback one; without this row a missing setting
        // could quietly open plain http to local ports.
        QTest::newRow("no service configured, http, 127.0.0.1")
            << QString() << "http://127.0.0.1:631/a.png" << false;
    }

    void onlyHttpsOrLoopbackHttpIsAPictureAddress()
    {
        QFETCH(QString, service);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // Replaces the service set by `init` for this row only. The rule is then asked directly,
        // so the row needs neither a server nor a lookup.
        Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\n").arg(service));
        QCOMPARE(AddressPolicy::isPictureAddress(QUrl(address)), allowed);
    }

    // The file and data rows hold a real, decodable PNG. If such an address were followed the
    // picture would load, so a refusal can come only from the address.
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
        // The copy is needed because `replace` changes its string in place. The port stays, so
        // both http rows reach the same server under different names.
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
            // Checks the reason as well as the failure, so a missing file or an unreadable picture
            // cannot pass for a refusal by address.
            QVERIFY2(failureText(outcome).contains(QStringLiteral("only https addresses")),
                     qPrintable(failureText(outcome)));
        }
    }

    void anOversizedPictureIsRefusedBeforeItIsAllRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("bodyBytes");
        const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
        // The announced length is 20 x 1024 x 1024 = 20971520 bytes, twice the limit of 10485760,
        // so the header alone is enough to refuse it.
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
        // The count of written bytes is final only once the connections have closed, so the test
        // waits for that before reading it.
        QTRY_VERIFY(server.allClosed());
        // Fewer bytes than the body show that the client dropped the connection early, rather than
        // reading everything and then complaining.
        QVERIFY2(server.bytesWritten() < bodyBytes, qPrintable(QString::number(server.bytesWritten())));
    }

    void aRedirectElsewhereIsNotFollowed()
    {
        RawHttpServer target;
        QVERIFY(target.listen());
        // The target would answer with a good picture, so following the redirect would make the
        // fetch succeed and the test fail.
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
        // A failed fetch alone would not prove enough; the target must not have seen any request.
        QVERIFY(target.received().isEmpty());
    }

    // The name's addresses decide: one inside the machine or its network
    // refuses the picture before any connection; loopback is taken only while
    // the service runs there.
    void aNameIsJudgedByTheAddressesItResolvesTo_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("loads");
        const QString standIn = QStringLiteral("http://127.0.0.1:3917");
        const QString remote = QStringLiteral("https://api.example.com");
        const QString media = QStringLiteral("https://media.example.com");
        QTest::newRow("remote service, a name on loopback")
            << remote << media << QStringList{"127.0.0.1"} << false;
        QTest::newRow("remote service, a name on IPv6 loopback")
            << remote << media << QStringList{"::1"} << false;
        QTest::newRow("remote service, a name in the network")
            << remote << media << QStringList{"10.0.0.1"} << false;
        QTest::newRow("remote service, a name on mapped loopback")
            << remote << media << QStringList{"::ffff:127.0.0.1"} << false;
        // The outside address comes first on purpose: a check of the first address alone would
        // accept this name.
        QTest::newRow("remote service, a name also in the network")
            << remote << media << QStringList{"93.184.216.34", "192.168.1.1"} << false;
        QTest::newRow("remote service, a name of no address") << remote << media << QStringList{} << false;
        // A loopback service admits loopback addresses only, not the rest of the local network.
        QTest::newRow("stand-in, a name in the network")
            << standIn << media << QStringList{"192.168.1.1"} << false;
        // The system knows no such name: the picture can come only from the
        // address the client resolved and checked.
        QTest::newRow("stand-in, a name on loopback")
            << standIn << "http://avatars.localhost" << QStringList{"127.0.0.1"} << true;
    }

    void aNameIsJudgedByTheAddressesItResolvesTo()
    {
        QFETCH(QString, service);
        QFETCH(QString, address);
        QFETCH(QStringList, addresses);
        QFETCH(bool, loads);
        Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\n").arg(service));
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(200, "image/png", png());
        QUrl picture(address + QStringLiteral("/a.png"));
        // Gives the address the live server's port, so a connection that should not have been made
        // would arrive there and show up in `received`.
        picture.setPort(QUrl(server.baseUrl()).port());
        QList<QHostAddress> table;
        for (const QString &each : addresses)
            table << QHostAddress(each);
        // The table is keyed by the host as `QUrl` gives it, so it matches what is looked up. A
        // mismatch would send the lookup to the system's resolver and the row would test something
        // else.
        NetworkImageCache::instance().setResolver(
            std::make_unique<TableResolver>(QHash<QString, QList<QHostAddress>>{{picture.host(), table}}));
        const auto outcome = fetch(picture);
        if (loads) {
            QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
            // The connection goes to a resolved address, yet the request must still carry the name
            // and port from the URL, as servers choose a site by them.
            QCOMPARE(server.rawHeader("Host"), std::optional<QByteArray>(picture.authority().toLatin1()));
        } else {
            QVERIFY(std::holds_alternative<QString>(outcome));
            QVERIFY2(failureText(outcome).contains(addresses.isEmpty()
                                                       ? QStringLiteral("could not be resolved")
                                                       : QStringLiteral("resolves to")),
                     qPrintable(failureText(outcome)));
            // Refused names must leave the server untouched, which shows that the check comes
            // before the connection.
            QVERIFY(server.received().isEmpty());
        }
    }

    void aRedirectToTheSameOriginIsFollowed()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        // This path alone gets the redirect; the general reply set next answers the path it leads
        // to.
        server.setReplyFor("/moved.png", 302, "text/plain", {}, "Location: /a.png\r\n");
        server.setReply(200, "image/png", png());
        const auto outcome = fetch(QUrl(server.baseUrl() + QStringLiteral("/moved.png")));
        QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
        // One request for the moved path and one for the picture. A single request would mean the
        // redirect was not followed.
        QCOMPARE(server.received().size(), 2);
    }

    // The smaller ratio of drawn to declared side wins and the shape is kept: 400 x 200 into 100 x
    // 100 gives ratios 1/4 and 1/2, so 100 x 50. A zero side sets no limit: width 50 alone gives
    // 1/8, so 50 x 25. With no size at all the longer side is held to 1024, which turns 3000 x
    // 1500 into 1024 x 512.
    void aPictureIsDecodedAtTheSizeItIsDrawn_data()
    {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("scaled down, wide") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("scaled down, tall") << QSize(200, 400) << QSize(100, 100) << QSize(50, 100);
        QTest::newRow("width only") << QSize(400, 200) << QSize(50, 0) << QSize(50, 25);
        QTest::newRow("height only") << QSize(400, 200) << QSize(0, 40) << QSize(80, 40);
        QTest::newRow("never scaled up") << QSize(40, 20) << QSize(400, 400) << QSize(40, 20);
        QTest::newRow("no size, small") << QSize(300, 200) << QSize() << QSize(300, 200);
        QTest::newRow("no size, large") << QSize(3000, 1500) << QSize() << QSize(1024, 512);
    }

    void aPictureIsDecodedAtTheSizeItIsDrawn()
    {
        QFETCH(QSize, declared);
        QFETCH(QSize, drawn);
        QFETCH(QSize, decoded);
        // Asks the size calculation first and the whole fetch afterwards, so a failure shows
        // whether the arithmetic or the decoding is wrong.
        QCOMPARE(PictureDecoder::targetSize(declared, drawn), decoded);
        m_server.setReply(200, "image/png", png(declared));
        const auto outcome = fetch(QUrl(m_server.baseUrl() + QStringLiteral("/sized.png")), drawn);
        // The shared server gets its usual reply back before the checks, because a failed check
        // returns from the test at once and would leave the large picture for later tests.
        m_server.setReply(200, "image/png", png());
        QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
        QCOMPARE(std::get<QImage>(outcome).size(), decoded);
    }

    // Its header alone refuses the picture, with a line that says why.
    void aPictureDeclaringTooManyPixelsIsRefused()
    {
        QStringList lines;
        // Diverts the debug lines into a local list, which the sink refers to; it has to be
        // replaced again before the list goes out of scope.
        const DebugOutput::Sink previous =
            DebugOutput::setSink([&lines](const QString &line) { lines << line; });
        RawHttpServer server;
        QVERIFY(server.listen());
        // 10000 x 10000 is 100000000 pixels, above the limit of 67108864 (8192 x 8192), while the
        // file is small enough to pass the byte limit. The small drawn size must not rescue it.
        server.setReply(200, "image/png", hugePng(QSize(10000, 10000)));
        const auto outcome = fetch(QUrl(server.baseUrl() + QStringLiteral("/huge.png")), QSize(64, 64));
        DebugOutput::setSink(previous);
        const QString expected = QStringLiteral(
            "its header declares 10000 x 10000 pixels, more than the 67108864 pixels a picture may have");
        QVERIFY2(failureText(outcome).endsWith(expected), qPrintable(failureText(outcome)));
        // Exactly one line: the failure must be reported, but not once by the decoder and again by
        // the cache.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(expected), qPrintable(lines.first()));
    }

    // The network brings PNG, JPEG, WebP and GIF, told apart by their first
    // bytes; every other format a decoder of this system tells by content
    // (BMP, TIFF, ICO, ICNS, the netpbm and X formats, SVG) shows the placeholder with one
    // line, whatever the address's suffix and the reply's content type say.
    void onlyRasterFormatsOfTheNetworkAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        const QImage image = sample();
        QTest::newRow("PNG") << encoded(image, "PNG") << true;
        QTest::newRow("JPEG") << encoded(image, "JPEG") << true;
        QTest::newRow("WebP") << encoded(image, "WEBP") << true;
        QTest::newRow("GIF") << gif() << true;
        // The row's name is the format's own, so a failure tells directly which decoder was let
        // through.
        for (const char *format :
             {"BMP", "TIFF", "ICO", "CUR", "ICNS", "WBMP", "PBM", "PGM", "PPM", "XBM", "XPM"})
            QTest::newRow(format) << encoded(image, format) << false;
        QTest::newRow("SVG") << svg() << false;
        QTest::newRow("SVGZ") << gzipped(svg()) << false;
    }

    void onlyRasterFormatsOfTheNetworkAreDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        // These two checks keep the refusals meaningful. A format this system could not write
        // would give empty bytes, and one it could not read would be refused anyway; both would
        // look like the expected result.
        QVERIFY2(!bytes.isEmpty(), "this system cannot write the format");
        QVERIFY2(!QImage::fromData(bytes).isNull(), "this system cannot read the format");
        QStringList lines;
        const DebugOutput::Sink previous =
            DebugOutput::setSink([&lines](const QString &line) { lines << line; });
        RawHttpServer server;
        QVERIFY(server.listen());
        // Each format is sent as `image/png` under a `.png` address, so neither the type nor the
        // suffix can be what decides.
        server.setReply(200, "image/png", bytes);
        const auto outcome = fetch(QUrl(server.baseUrl() + QStringLiteral("/avatar.png")), QSize(64, 64));
        DebugOutput::setSink(previous);
        if (decoded) {
            QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
            QVERIFY(lines.isEmpty());
            return;
        }
        const QString expected =
            QStringLiteral("its first bytes are not those of a PNG, JPEG, WebP or GIF picture");
        QVERIFY2(failureText(outcome).endsWith(expected), qPrintable(failureText(outcome)));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(expected), qPrintable(lines.first()));
    }

    // A compressed SVG whose comment inflates to 64 MB is refused by its first
    // bytes, before anything inflates it; a decoder left to judge by content
    // would inflate and parse all of it and draw a small red square.
    void aCompressedSvgIsRefusedUninflated()
    {
        const QByteArray bomb = gzipped(svg(64 * 1024 * 1024));
        // Confirms that the picture really is small while compressed, far below the limit on
        // fetched bytes, so size cannot be the reason for its refusal.
        QVERIFY(bomb.size() < 256 * 1024);
        const PictureDecoder::Outcome outcome = PictureDecoder::decode(bomb, QSize(64, 64));
        QVERIFY(outcome.image.isNull());
        QCOMPARE(outcome.error,
                 QStringLiteral("its first bytes are not those of a PNG, JPEG, WebP or GIF picture"));
    }

    // Bytes of one format behind the first bytes of another are read by the
    // decoder of those first bytes alone, which refuses them.
    void aPictureIsReadByTheDecoderOfItsFirstBytesAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The prefixes contain no zero byte, so building them from C strings keeps them whole.
        QTest::newRow("SVG behind PNG's signature") << QByteArray("\x89PNG\r\n\x1a\n") + svg();
        QTest::newRow("BMP behind JPEG's marker") << QByteArray("\xff\xd8\xff") + encoded(sample(), "BMP");
        QTest::newRow("SVG behind GIF's signature") << QByteArray("GIF89a") + svg();
    }

    void aPictureIsReadByTheDecoderOfItsFirstBytesAlone()
    {
        QFETCH(QByteArray, bytes);
        const PictureDecoder::Outcome outcome = PictureDecoder::decode(bytes, QSize(64, 64));
        QVERIFY(outcome.image.isNull());
        // This message differs from the one for unknown first bytes: the signature was accepted,
        // one decoder was chosen and that decoder failed. The other message would mean the bytes
        // never reached a decoder.
        QVERIFY2(outcome.error.startsWith(QLatin1String("it could not be decoded")),
                 qPrintable(outcome.error));
    }

    // Within the pixel bounds a picture asked for at its full size still
    // cannot make its decoder take more than the budget: it is refused unread.
    void theDecodersAllocationsAreBounded()
    {
        // 25000000 pixels stay under the pixel limit, but at four bytes each they take about 95.4
        // MB, roughly twice the budget. The refusal therefore has to come from the budget.
        QImage image(QSize(5000, 5000), QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QByteArray bytes = encoded(image, "PNG");
        // Frees the source's 100 MB before anything is decoded.
        image = QImage();
        QVERIFY(bytes.size() < NetworkImageCache::maxPictureBytes);
        const PictureDecoder::Outcome outcome = PictureDecoder::decode(bytes, QSize(5000, 5000));
        QVERIFY(outcome.image.isNull());
        QCOMPARE(outcome.error, QStringLiteral("decoding its 5000 x 5000 pixels would take 96 MB, more "
                                               "than the 48 MB pictures may take at once"));
        // The same bytes drawn at 500 x 500 do decode, so a PNG's cost must follow the size asked
        // for and not only the declared one.
        QCOMPARE(PictureDecoder::decode(bytes, QSize(500, 500)).image.size(), QSize(500, 500));
    }

    // A small file can decode large: a progressive JPEG keeps the whole
    // picture's coefficients whatever size it is read at, a GIF is read whole
    // before it is scaled. Such a picture is refused by its header when its
    // decoder would take more than the budget; the same pixels in a baseline
    // JPEG, read at an eighth of their size, are decoded.
    void aPictureIsRefusedByWhatItsDecoderWouldTake_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QString>("error");
        QImage grey(QSize(5200, 5200), QImage::Format_Grayscale8);
        grey.fill(128);
        // One grey component of 5200 x 5200 has 650 x 650 blocks of 64 coefficients at two bytes
        // each: 54080000 bytes, about 51.6 MB. That alone exceeds 48 MB, so drawing it small does
        // not help.
        QTest::newRow("progressive JPEG, drawn small")
            << jpeg(grey, true) << QSize(64, 64)
            << QStringLiteral("decoding its 5200 x 5200 pixels would take 54 MB, more than the 48 MB "
                              "pictures may take at once");
        QTest::newRow("baseline JPEG, drawn small") << jpeg(grey, false) << QSize(64, 64) << QString();
        // 129 MB is a little over eight bytes for each of the 16777216 pixels. At that rate the
        // 2000 x 2000 GIF below takes about 31 MB and fits.
        QTest::newRow("GIF of 4096 x 4096")
            << blankGif(QSize(4096, 4096)) << QSize(64, 64)
            << QStringLiteral("decoding its 4096 x 4096 pixels would take 129 MB, more than the 48 MB "
                              "pictures may take at once");
        QTest::newRow("GIF of 2000 x 2000") << blankGif(QSize(2000, 2000)) << QSize(64, 64) << QString();
    }

    void aPictureIsRefusedByWhatItsDecoderWouldTake()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, drawn);
        QFETCH(QString, error);
        // Rules out the file's own size as the reason for a refusal.
        QVERIFY(bytes.size() < 1024 * 1024);
        const PictureDecoder::Outcome outcome = PictureDecoder::decode(bytes, drawn);
        QCOMPARE(outcome.error, error);
        // Ties the two results together: there is no image exactly when an error is expected, so a
        // row with an empty error must also yield a picture.
        QCOMPARE(outcome.image.isNull(), !error.isEmpty());
    }

    // The cost counts the whole picture's coefficients of each component at
    // its sampling, padded to whole units, the way libjpeg keeps them.
    void aProgressiveJpegCountsItsCoefficients_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("sampling");
        QTest::addColumn<qint64>("bytes");
        // A block covers 8 x 8 pixels and keeps 64 coefficients of two bytes, 128 bytes in all.
        // 8192 / 8 gives 1024 blocks a side for each of the three components.
        QTest::newRow("8192 x 8192, 4:4:4")
            << QSize(8192, 8192) << QList<int>{0x11, 0x11, 0x11} << qint64(3) * 1024 * 1024 * 128;
        // A sampling byte holds the horizontal factor in its high half and the vertical in its low
        // half. With 0x22 against 0x11 the two colour components have half the blocks each way,
        // 512 x 512.
        QTest::newRow("8192 x 8192, 4:2:0")
            << QSize(8192, 8192) << QList<int>{0x22, 0x11, 0x11} << qint64(1024 * 1024 + 2 * 512 * 512) * 128;
        // Nine pixels need two blocks a side, the second mostly padding, so 2 x 2 blocks of 128
        // bytes make 512. Dividing without rounding up would give one block.
        QTest::newRow("grey, 9 x 9") << QSize(9, 9) << QList<int>{0x11} << qint64(4) * 128;
    }

    void aProgressiveJpegCountsItsCoefficients()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, sampling);
        QFETCH(qint64, bytes);
        QByteArray frame = QByteArray::fromHex("ffd8ffc2");
        // The length counts its own two bytes, the precision, height, width and component count,
        // which make eight, and three bytes per component. Three components give 17.
        const int length = 8 + 3 * int(sampling.size());
        frame += char(length >> 8);
        frame += char(length & 0xff);
        frame += char(8);
        // JPEG writes the high byte first and the height before the width. Swapped sides would go
        // unnoticed here, as the sizes in the rows are square.
        frame += char(size.height() >> 8);
        frame += char(size.height() & 0xff);
        frame += char(size.width() >> 8);
        frame += char(size.width() & 0xff);
        frame += char(sampling.size());
        for (int index = 0; index < sampling.size(); ++index) {
            frame += char(index + 1);
            frame += char(sampling.at(index));
            frame += char(0);
        }
        frame += QByteArray::fromHex("ffda000801010000003f00");
        const std::optional<JpegHeader> header = JpegHeader::read(frame);
        // Has to come before the header is used, since reading through an empty optional is
        // undefined.
        QVERIFY(header);
        QCOMPARE(header->size, size);
        QVERIFY(header->keepsCoefficients);
        QCOMPARE(header->coefficientBytes(), bytes);
    }

    // However many pictures are decoded at once, what they take together stays
    // within the budget; each still decodes.
    void thePicturesDecodedAtOneTimeShareOneBudget()
    {
        const QByteArray bytes = png(QSize(400, 400));
        const QSize drawn(400, 400);
        const qint64 cost = PictureDecoder::decodeCost("png", bytes, drawn, drawn);
        QVERIFY(cost > 0);
        // Room for two and a half decodes: two can run together and a third has to wait. The extra
        // half makes sure a partial fit is not taken for a free place.
        DecodeBudget budget(cost * 2 + cost / 2);
        const int count = 24;
        // Sized before the threads start and shared with no other list, so each thread writes its
        // own element without the list growing or detaching under the others.
        QList<QSize> decoded(count);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int index = 0; index < count; ++index) {
            // The budget and the results are captured by reference and must outlive the threads;
            // the waiting loop below sees to that. The bytes are captured by value and share one
            // buffer.
            threads.emplace_back(QThread::create([&budget, &decoded, bytes, drawn, index] {
                decoded[index] = PictureDecoder::decode(bytes, drawn, budget).image.size();
            }));
            threads.back()->start();
        }
        for (const std::unique_ptr<QThread> &thread : threads)
            QVERIFY(thread->wait(60000));
        QCOMPARE(decoded, QList<QSize>(count, drawn));
        // A peak of zero would mean the decoder never drew on this budget, and the upper bound
        // checked next would then hold for no reason.
        QVERIFY(budget.peakHeld() > 0);
        QVERIFY2(budget.peakHeld() <= budget.bytes(), qPrintable(QString::number(budget.peakHeld())));
    }

    // A flood of pictures (a notification icon for each of thousands of
    // requests) keeps no more than the caches' bounds: the newest stay, the
    // oldest go and are decoded again when asked for.
    void aFloodOfPicturesKeepsTheNewestWithinTheBound()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(200, "image/png", png(QSize(256, 256)));
        const QSize drawn(256, 256);
        // Sixty pictures of 262144 bytes come to 15728640. This must stay above
        // `decodedCacheBytes`, or nothing is dropped and the last check fails; raise the count if
        // that bound grows.
        const int count = 60;
        const auto address = [&server](int index) {
            return QUrl(server.baseUrl() + QStringLiteral("/avatar-%1.png").arg(index));
        };
        QList<qint64> keys;
        for (int index = 0; index < count; ++index) {
            const auto outcome = fetch(address(index), drawn);
            QVERIFY2(std::holds_alternative<QImage>(outcome), qPrintable(failureText(outcome)));
            // Keeps the key and not the image. Copies of an image share its key while a fresh
            // decode gets a new one, so comparing keys tells a cached picture from one decoded
            // again.
            keys << std::get<QImage>(outcome).cacheKey();
        }
        NetworkImageCache &cache = NetworkImageCache::instance();
        QVERIFY(cache.decodedBytes() > 0);
        QVERIFY2(cache.decodedBytes() <= NetworkImageCache::decodedCacheBytes,
                 qPrintable(QString::number(cache.decodedBytes())));
        QVERIFY(cache.fetchedBytes() <= NetworkImageCache::fetchedCacheBytes);
        const auto newest = fetch(address(count - 1), drawn);
        QVERIFY(std::holds_alternative<QImage>(newest));
        // The same key means the newest picture came out of the cache without another decode.
        QCOMPARE(std::get<QImage>(newest).cacheKey(), keys.last());
        const auto oldest = fetch(address(0), drawn);
        QVERIFY(std::holds_alternative<QImage>(oldest));
        // A new key for the same address shows that the oldest picture had been dropped, not
        // merely that it can still be loaded.
        QVERIFY(std::get<QImage>(oldest).cacheKey() != keys.first());
    }

    // Pictures asked for all at once, as a flood of requests' icons asks, are
    // let go as each ask ends: when the last has ended, the heap holds the
    // caches' bounds and no decoded picture per ask.
    void aFloodOfPicturesHoldsNoneOnceEachAskHasEnded()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(200, "image/png", png(QSize(256, 256)));
        const int count = 150;
        const qint64 decodedEach = qint64(256) * 256 * 4;
        // The heap in use before the asks, so that what the server and earlier tests hold is not
        // counted against them.
        const qint64 before = qint64(mallinfo2().uordblks);
        QObject asker;
        int ended = 0;
        int shown = 0;
        qint64 heldAtTheEnd = 0;
        for (int index = 0; index < count; ++index) {
            const QUrl address(server.baseUrl() + QStringLiteral("/icon-%1.png").arg(index));
            // Starts every ask without waiting for the one before, so many are under way together.
            // Awaiting each in turn would hide pictures held by unfinished tasks.
            QCoro::connect(awaitPicture(address, QSize(256, 256)), &asker,
                           [&](const std::variant<QImage, QString> &outcome) {
                               shown += std::holds_alternative<QImage>(outcome) ? 1 : 0;
                               // Measured inside the last callback, at the moment the final ask
                               // ends and before the event loop can tidy up anything later.
                               if (++ended == count)
                                   heldAtTheEnd = qint64(mallinfo2().uordblks) - before;
                           });
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended, count, 60000);
        QCOMPARE(shown, count);
        // Both caches may be full, and 16 decoded pictures (4194304 bytes) are allowed for
        // whatever else is on the heap. Keeping one picture per ask would add 150 x 262144 =
        // 39321600 bytes, so the bound has to stay well below that for the test to notice.
        const qint64 bound =
            NetworkImageCache::decodedCacheBytes + NetworkImageCache::fetchedCacheBytes + 16 * decodedEach;
        QVERIFY2(heldAtTheEnd < bound, qPrintable(QStringLiteral("%1 bytes held, %2 pictures' worth")
                                                      .arg(heldAtTheEnd)
                                                      .arg(heldAtTheEnd / decodedEach)));
    }

    // A picture shown again, or at another size, is not fetched again; the same
    // size is not decoded again either (the cached picture is the same).
    void aPictureShownAgainComesFromTheCache()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        server.setReply(200, "image/png", png(QSize(200, 200)));
        const QUrl address(server.baseUrl() + QStringLiteral("/avatar.png"));
        const auto first = fetch(address, QSize(40, 40));
        QVERIFY2(std::holds_alternative<QImage>(first), qPrintable(failureText(first)));
        const auto again = fetch(address, QSize(40, 40));
        QVERIFY2(std::holds_alternative<QImage>(again), qPrintable(failureText(again)));
        // Equal keys show that the second ask got the very same pixels, not an equal picture
        // decoded anew.
        QCOMPARE(std::get<QImage>(again).cacheKey(), std::get<QImage>(first).cacheKey());
        // A new size needs a new decode, made from the bytes already fetched; the count of
        // requests at the end proves that no second download took place.
        const auto larger = fetch(address, QSize(100, 100));
        QVERIFY2(std::holds_alternative<QImage>(larger), qPrintable(failureText(larger)));
        QCOMPARE(std::get<QImage>(larger).size(), QSize(100, 100));
        QCOMPARE(server.received().size(), 1);
    }
};

// Supplies `main` with an application object and runs the private slots. The include after it
// brings in the code moc generates for the class, which is needed because the class is defined in
// a source file and not in a header.
QTEST_MAIN(TestNetworkImageCache)
#include "tst_network_image_cache.moc"
