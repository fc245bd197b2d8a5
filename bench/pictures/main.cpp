// Pictures that decode large, as a page and a notification ask for them, and
// a flood of friend requests whose senders have pictures. Each case runs in a
// fresh process of its own (this program with "--case <name> <folder>"), in
// turn, so that what one keeps never counts in another: the pictures come
// from a loopback server into the process's shared image cache exactly as
// the image providers and the notification icons ask for them (the round
// avatar and the framed game pictures ask with no drawn size, an icon at
// 256 x 256), while the RSS is sampled every 10 ms.
//
// - jpeg page: the avatar and the four game pictures of the home, each a
//   progressive JPEG of 8192 x 8192 without colour subsampling (787 KB,
//   written by cjpeg -progressive -sample 1x1), asked for at once;
// - gif page: the same five places with a GIF of 4096 x 4096;
// - largest page: five progressive JPEGs of 2400 x 2400 without colour
//   subsampling, about the most the decode budget lets one picture cost;
// - jpeg icon: the 8192 x 8192 JPEG as an invitation's notification icon;
// - request flood: 2,000 friend requests' icons, each sender's own picture
//   (a 512 x 512 JPEG), asked for at once as the notifications do, and the
//   RSS 20 s after the last.
// Goals: a page peaks under 80 MB of growth and keeps nothing after (under
// 5 MB); the flood keeps under 20 MB. Argument: the runs of each case (default 3).

#include "app/bench_driver.h"
#include "app/process_memory.h"
#include "app/sample_picture.h"
#include "core/configuration.h"
#include "live/network_image_cache.h"
#include "live/notification_icons.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int pagePlaces = 5;
constexpr int floodRequests = 2000;
constexpr int floodSettleMs = 20000;
constexpr int pageSettleMs = 2000;
constexpr double pagePeakGoalMb = 80;
constexpr double pageKeptGoalMb = 5;
constexpr double floodKeptGoalMb = 20;

// A grey picture of `side` pixels as a PPM for cjpeg.
QByteArray ppmOf(int side)
{
    const QByteArray head = "P6\n" + QByteArray::number(side) + ' ' + QByteArray::number(side) + "\n255\n";
    return head + QByteArray(qsizetype(side) * side * 3, char(128));
}

bool writeProgressiveJpeg(int side, const QString &path)
{
    QProcess cjpeg;
    cjpeg.start(QStringLiteral("cjpeg"), {QStringLiteral("-progressive"), QStringLiteral("-sample"),
                                          QStringLiteral("1x1"), QStringLiteral("-outfile"), path});
    if (!cjpeg.waitForStarted())
        return false;
    const QByteArray ppm = ppmOf(side);
    for (qsizetype written = 0; written < ppm.size();) {
        const qint64 chunk =
            cjpeg.write(ppm.constData() + written, std::min<qsizetype>(ppm.size() - written, 1 << 20));
        if (chunk <= 0)
            return false;
        written += chunk;
        cjpeg.waitForBytesWritten(-1);
    }
    cjpeg.closeWriteChannel();
    return cjpeg.waitForFinished(-1) && cjpeg.exitCode() == 0;
}

// One blank frame over a whole screen of `side` pixels.
QByteArray blankGif(int side)
{
    QByteArray bytes("GIF89a");
    const auto word = [&bytes](int value) {
        bytes += char(value & 0xff);
        bytes += char(value >> 8);
    };
    word(side);
    word(side);
    bytes += QByteArray::fromHex("800000000000ffffff");
    bytes += ',';
    word(0);
    word(0);
    word(side);
    word(side);
    bytes += QByteArray::fromHex("0002012c003b");
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- the pictures' server, a process of its own so that its sockets and
// buffers never count in the measured process ----

int serve(QGuiApplication &app, const QString &file)
{
    QFile source(file);
    if (file != QLatin1String("gif") && !source.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray body = file == QLatin1String("gif") ? blankGif(4096) : source.readAll();
    const QByteArray reply =
        "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QObject::connect(&server, &QTcpServer::newConnection, &app, [&server, &reply] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &reply] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(reply);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    BenchDriver::out() << server.serverPort() << "\n";
    BenchDriver::out().flush();
    return app.exec();
}

// ---- the measured process ----

struct Sampler {
    qint64 baseKb = ProcessMemory::residentKb();
    qint64 peakKb = baseKb;
    QTimer timer;

    Sampler()
    {
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { peakKb = std::max(peakKb, ProcessMemory::residentKb()); });
        timer.start(10);
    }
};

QCoro::Task<bool> awaitPicture(QUrl url, QSize drawn)
{
    try {
        co_await NetworkImageCache::instance().image(url, drawn);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> awaitIcon(QUrl url)
{
    co_return (co_await NotificationIcons::getRoundedLinuxIconData(url)).has_value();
}

QCoro::Task<QJsonObject> measure(QString name, QString baseUrl)
{
    const bool flood = name == QLatin1String("request-flood");
    // The decoders' libraries load before the level is taken.
    co_await awaitPicture(QUrl(baseUrl + QStringLiteral("/warm")), QSize(8, 8));
    NetworkImageCache::instance().clear();
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));

    Sampler sampler;
    QElapsedTimer clock;
    clock.start();
    // Each ask ends on its own, as the notifications' and the views' do; none
    // is kept until the others have ended.
    QObject asker;
    int pending = 0;
    int shown = 0;
    const int count = flood ? floodRequests : name == QLatin1String("jpeg-icon") ? 1 : pagePlaces;
    for (int index = 0; index < count; ++index) {
        const QUrl url(baseUrl + QStringLiteral("/picture-%1").arg(index));
        ++pending;
        const auto ended = [&pending, &shown](bool ok) {
            --pending;
            shown += ok ? 1 : 0;
        };
        if (flood || name == QLatin1String("jpeg-icon"))
            QCoro::connect(awaitIcon(url), &asker, ended);
        else
            QCoro::connect(awaitPicture(url, QSize()), &asker, ended);
    }
    while (pending > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    const qint64 doneMs = clock.elapsed();
    co_await QCoro::sleepFor(std::chrono::milliseconds(flood ? floodSettleMs : pageSettleMs));
    const qint64 keptKb = ProcessMemory::residentKb() - sampler.baseKb;
    co_return QJsonObject{{QStringLiteral("shown"), shown},
                          {QStringLiteral("asked"), count},
                          {QStringLiteral("doneMs"), doneMs},
                          {QStringLiteral("peakKb"), sampler.peakKb - sampler.baseKb},
                          {QStringLiteral("keptKb"), keptKb}};
}

int runCase(QGuiApplication &app, const QString &name, const QString &folder)
{
    Configuration::instance().loadFromText(QStringLiteral("API_URL=http://127.0.0.1:3917\n"));
    const QString picture = name == QLatin1String("gif-page")        ? QStringLiteral("gif")
                            : name == QLatin1String("request-flood") ? folder + QStringLiteral("/avatar.jpg")
                            : name == QLatin1String("largest-page")  ? folder + QStringLiteral("/largest.jpg")
                                                                     : folder + QStringLiteral("/large.jpg");
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), picture});
    if (!server.waitForReadyRead(10000))
        return 2;
    const QString baseUrl =
        QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(server.readLine().trimmed());
    QJsonObject figures;
    QCoro::connect(measure(name, baseUrl), &app, [&](QJsonObject result) {
        figures = std::move(result);
        app.quit();
    });
    app.exec();
    server.kill();
    server.waitForFinished();
    BenchDriver::out() << QJsonDocument(figures).toJson(QJsonDocument::Compact) << "\n";
    return 0;
}

// ---- the driver ----

double mb(qint64 kb)
{
    return double(kb) / 1024;
}

QString figureMb(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && QByteArray(argv[1]) == "--serve") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return serve(app, QString::fromLocal8Bit(argv[2]));
    }
    if (argc >= 4 && QByteArray(argv[1]) == "--case") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return runCase(app, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    QTemporaryDir folder;
    if (!writeProgressiveJpeg(8192, folder.filePath(QStringLiteral("large.jpg"))) ||
        !writeProgressiveJpeg(2400, folder.filePath(QStringLiteral("largest.jpg"))) ||
        !writeFile(folder.filePath(QStringLiteral("avatar.jpg")), SamplePicture::profileJpeg())) {
        BenchDriver::out() << "could not write the pictures (is cjpeg installed? scripts/install-deps.sh)\n";
        return 2;
    }
    BenchDriver::out() << "progressive JPEG of 8192 x 8192, 1x1: "
                       << QFileInfo(folder.filePath("large.jpg")).size()
                       << " bytes; of 2400 x 2400: " << QFileInfo(folder.filePath("largest.jpg")).size()
                       << " bytes; GIF of 4096 x 4096: " << blankGif(4096).size()
                       << " bytes; avatar: " << QFileInfo(folder.filePath("avatar.jpg")).size() << " bytes\n";
    for (const QString &name :
         {QStringLiteral("jpeg-page"), QStringLiteral("gif-page"), QStringLiteral("largest-page"),
          QStringLiteral("jpeg-icon"), QStringLiteral("request-flood")}) {
        std::vector<double> peaks;
        std::vector<double> kept;
        QString shown;
        qint64 slowest = 0;
        for (int run = 0; run < runs; ++run) {
            QProcess measured;
            measured.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            measured.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--case"), name, folder.path()});
            measured.waitForFinished(-1);
            const QJsonObject figures =
                QJsonDocument::fromJson(measured.readAllStandardOutput().trimmed().split('\n').last())
                    .object();
            peaks.push_back(mb(figures.value(QStringLiteral("peakKb")).toInteger()));
            kept.push_back(mb(figures.value(QStringLiteral("keptKb")).toInteger()));
            shown = QStringLiteral("%1 of %2 shown")
                        .arg(figures.value(QStringLiteral("shown")).toInt())
                        .arg(figures.value(QStringLiteral("asked")).toInt());
            slowest = std::max(slowest, figures.value(QStringLiteral("doneMs")).toInteger());
        }
        const auto [lowPeak, highPeak] = std::minmax_element(peaks.begin(), peaks.end());
        const auto [lowKept, highKept] = std::minmax_element(kept.begin(), kept.end());
        const bool isFlood = name == QLatin1String("request-flood");
        BenchDriver::out() << name << ": " << shown << ", all done within " << slowest
                           << " ms; RSS growth peak " << figureMb(*lowPeak) << " to " << figureMb(*highPeak)
                           << ", kept " << (isFlood ? "20 s" : "2 s") << " after " << figureMb(*lowKept)
                           << " to " << figureMb(*highKept);
        if (isFlood)
            BenchDriver::out() << " (goal under " << floodKeptGoalMb
                               << " MB kept: " << (*highKept < floodKeptGoalMb ? "met" : "missed") << ")\n";
        else
            BenchDriver::out() << " (goal peak under " << pagePeakGoalMb
                               << " MB: " << (*highPeak < pagePeakGoalMb ? "met" : "missed")
                               << "; kept under " << pageKeptGoalMb
                               << " MB: " << (*highKept < pageKeptGoalMb ? "met" : "missed") << ")\n";
        BenchDriver::out().flush();
    }
    return 0;
}
