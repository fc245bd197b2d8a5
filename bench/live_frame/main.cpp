// One live frame of a size the service never sends. A peer process (this
// program with "--peer <frames> <characters>") plays a hostile service on a
// loopback WebSocket: it opens the Engine.IO link and the namespace, then
// sends one Socket.IO event of that many characters a second, on whichever
// link the client holds (a refused frame closes the link and the client
// comes back). The measured process is the real SocketIoClient on its GUI
// thread, whose longest event-loop stall (a 5 ms timer's longest gap) and
// RSS peak are taken from the first frame until 2 s after the last.
// Cases: one message of 1,000,000 characters (the service's own limit on a
// message), one frame of 15 MiB, five of 15 MiB a second apart.
// Goal: no stall over 200 ms. Argument: the runs of each case (default 3).

#include "app/bench_driver.h"
#include "app/process_memory.h"
#include "core/logger.h"
#include "live/socket_io_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr qint64 stallGoalMs = 200;

// ---- the hostile service ----

int runPeer(QCoreApplication &app, int frames, int characters)
{
    // Port 0 lets the system pick a free port. It is printed as the first line of output, where
    // measure() reads it to build the client's address.
    QWebSocketServer server(QStringLiteral("hostile service"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    // The newest link and whether its namespace is open. A new connection replaces the link and
    // clears `ready`, so nothing is sent on it before its handshake is done.
    QWebSocket *current = nullptr;
    bool ready = false;
    QObject::connect(&server, &QWebSocketServer::newConnection, &app, [&] {
        while (QWebSocket *socket = server.nextPendingConnection()) {
            current = socket;
            ready = false;
            // The Engine.IO open packet, sent at once on connection. It announces a payload limit
            // of 1,000,000, which the 15 MiB cases then ignore.
            socket->sendTextMessage(QStringLiteral(
                R"(0{"sid":"s","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})"));
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [&, socket](const QString &frame) {
                                 // The client's request to open the namespace, answered with a
                                 // session id. The comparison with `current` keeps a late request
                                 // on a replaced link from marking the new one as ready.
                                 if (frame.startsWith(QLatin1String("40")) && socket == current) {
                                     socket->sendTextMessage(QStringLiteral(R"(40{"sid":"n"})"));
                                     ready = true;
                                 }
                             });
        }
    });
    BenchDriver::out() << server.serverPort() << "\n";
    BenchDriver::out().flush();
    // Built once, so the timer only has to send it. The event's wrapping adds 21 characters:
    // 1,000,000 asked for make a message of 1,000,021.
    const QString message = QStringLiteral(R"(42["chat:message","%1"])").arg(QString(characters, u'w'));
    int sent = 0;
    QTimer every;
    QObject::connect(&every, &QTimer::timeout, &app, [&] {
        // The check comes before sending, so the process quits one tick after the last frame and
        // the event loop has a second to write that frame out.
        if (sent == frames) {
            app.quit();
            return;
        }
        // A tick without an open namespace is not counted in `sent`; the frame waits for a later
        // tick.
        if (!ready)
            return;
        // QWebSocket splits a long message into several frames by default. A frame size above the
        // message's length keeps it whole, and as the text is plain ASCII its length in characters
        // is also its length in bytes.
        current->setOutgoingFrameSize(quint64(message.size()) + 16);
        current->sendTextMessage(message);
        ++sent;
        // Tells measure() that a frame has gone out; its first such line starts the counting
        // there.
        BenchDriver::out() << "sent\n";
        BenchDriver::out().flush();
    });
    QTimer::singleShot(1000, &app, [&every] { every.start(1000); });
    return app.exec();
}

// ---- the measured client ----

struct Figures {
    qint64 worstMs = 0;
    // Growth over the resident memory before the first frame, not the absolute size.
    qint64 peakKb = 0;
    int events = 0;
    int disconnects = 0;
};

Figures measure(QCoreApplication &app, int frames, int characters)
{
    QProcess peer;
    // Errors go straight to the terminal, so standard output carries nothing but the port and the
    // "sent" lines.
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--peer"), QString::number(frames), QString::number(characters)});
    peer.waitForReadyRead(10000);
    const int port = peer.readLine().trimmed().toInt();
    SocketIoClientOptions options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // Short beside the second between two frames, so that a client whose link was closed can be
    // back for the next one.
    options.reconnectionDelay = 50ms;
    options.reconnectionDelayMax = 100ms;
    SocketIoClient client(options, std::make_shared<Logger>(QStringLiteral("bench")));
    Figures figures;
    QObject::connect(&client, &SocketIoClient::eventReceived, &app, [&figures] { ++figures.events; });
    bool peerGone = false;
    QObject::connect(&client, &SocketIoClient::disconnected, &app, [&figures, &peerGone] {
        if (!peerGone)
            ++figures.disconnects;
    });
    const qint64 baseKb = ProcessMemory::residentKb();
    bool counting = false;
    QElapsedTimer sinceTick;
    QTimer tick;
    // While the event loop is blocked no tick can fire, so the next one sees the whole stall as
    // its gap: 180 ms of blocking shows as at least 180 ms. An idle loop still gives about 5 ms,
    // never a true zero. The clock restarts before counting begins too, which keeps the start-up
    // time out of the first counted gap.
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        if (counting) {
            figures.worstMs = std::max(figures.worstMs, sinceTick.elapsed());
            figures.peakKb = std::max(figures.peakKb, ProcessMemory::residentKb() - baseKb);
        }
        sinceTick.restart();
    });
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, &app, [&] {
        // What was written does not matter, as the port line has already been read; reading just
        // empties the buffer.
        peer.readAllStandardOutput();
        counting = true;
    });
    QObject::connect(&peer, &QProcess::finished, &app, [&app, &peerGone] {
        peerGone = true;
        // The loop runs on for 2 s so that work the last frame left behind still counts towards
        // the stall and the peak.
        QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    });
    sinceTick.start();
    tick.start(5);
    app.exec();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same executable plays three parts: the service, one measured client, and, without either
    // flag, the driver that starts a client for each run. The client in turn starts its own
    // service.
    if (argc >= 4 && QByteArray(argv[1]) == "--peer")
        return runPeer(app, QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    if (argc >= 4 && QByteArray(argv[1]) == "--client") {
        const Figures figures = measure(app, QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
        // Four numbers parted by spaces; the driver reads them back by position, so their order
        // must match the indexes used there.
        BenchDriver::out() << figures.worstMs << ' ' << figures.peakKb << ' ' << figures.events << ' '
                           << figures.disconnects << "\n";
        return 0;
    }
    // At least one run, even when the argument is not a number and parses as 0: the minimum and
    // maximum below need a value to point to.
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    struct Case {
        const char *label;
        int frames;
        int characters;
    };
    for (const Case &measured : {Case{"one message of 1,000,000 characters", 1, 1000000},
                                 Case{"one frame of 15 MiB", 1, 15 * 1024 * 1024},
                                 Case{"five frames of 15 MiB, one a second", 5, 15 * 1024 * 1024}}) {
        std::vector<qint64> stalls;
        std::vector<qint64> peaks;
        QString delivered;
        for (int run = 0; run < runs; ++run) {
            // A fresh process for each run, so that memory kept from an earlier case cannot raise
            // the baseline and hide growth.
            QProcess client;
            client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            client.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--client"), QString::number(measured.frames),
                          QString::number(measured.characters)});
            client.waitForFinished(-1);
            const QList<QByteArray> fields = client.readAllStandardOutput().trimmed().split(' ');
            stalls.push_back(fields.value(0).toLongLong());
            peaks.push_back(fields.value(1).toLongLong());
            delivered = QStringLiteral("%1 of %2 delivered, the link closed %3 times (its end included)")
                            .arg(QString::fromLatin1(fields.value(2)))
                            .arg(measured.frames)
                            .arg(QString::fromLatin1(fields.value(3)));
        }
        const auto [lowStall, highStall] = std::minmax_element(stalls.begin(), stalls.end());
        const auto [lowPeak, highPeak] = std::minmax_element(peaks.begin(), peaks.end());
        // The highest stall of the runs decides: 150, 180 and 210 ms print as 150 to 210 and miss
        // the goal of 200.
        BenchDriver::out() << measured.label << ": " << delivered << "; worst stall " << *lowStall << " to "
                           << *highStall << " ms (goal at most " << stallGoalMs
                           << " ms: " << (*highStall <= stallGoalMs ? "met" : "missed")
                           << "); RSS peak growth " << QString::number(*lowPeak / 1024.0, 'f', 1) << " to "
                           << QString::number(*highPeak / 1024.0, 'f', 1) << " MB\n";
        BenchDriver::out().flush();
    }
    return 0;
}
