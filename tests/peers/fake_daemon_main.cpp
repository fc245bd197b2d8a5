// The fake helper daemon as a program of its own, for the fake pkexec to start:
//   fake_quorvane_daemon --port N --record FILE
// It answers Ping "ok" and Connect with success, reports "Connecting" and then
// "Connected" with the address 100.64.0.7 and two peers on the first status
// stream, and rewrites FILE with every request received (one JSON object per
// line) until it is terminated.
#include "peers/fake_daemon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

namespace {

QByteArray recordLines(const QList<FakeDaemon::Request> &requests)
{
    QByteArray lines;
    for (const FakeDaemon::Request &request : requests) {
        const QJsonObject line{
            {"method", request.method},
            {"executablePath", QString::fromStdString(request.connect.executablepath())},
            {"configPath", QString::fromStdString(request.connect.configpath())},
            {"setupKey", QString::fromStdString(request.connect.setupkey())},
            {"managementUrl", QString::fromStdString(request.connect.managementurl())},
        };
        lines += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("port"), QStringLiteral("port to listen on"), QStringLiteral("port")});
    parser.addOption(
        {QStringLiteral("record"), QStringLiteral("file of received requests"), QStringLiteral("file")});
    parser.process(app);

    FakeDaemon daemon;
    if (!daemon.start(parser.value(QStringLiteral("port")).toInt()))
        return 1;
    const QString recordPath = parser.value(QStringLiteral("record"));
    bool reported = false;
    qsizetype written = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const QList<FakeDaemon::Request> requests = daemon.requests();
        if (requests.size() != written) {
            QSaveFile file(recordPath);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(recordLines(requests));
                file.commit();
            }
            written = requests.size();
        }
        if (!reported && daemon.openStreams() > 0) {
            reported = true;
            daemon.sendStatus(QStringLiteral("Connecting"));
            daemon.sendStatus(QStringLiteral("Connected"), QStringLiteral("100.64.0.7"), 2);
        }
    });
    tick.start(20);
    return QCoreApplication::exec();
}
