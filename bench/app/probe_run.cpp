/*
 * Starts a program with a prepared environment and waits in a local event loop until it finishes,
 * fails or runs out of time. Its standard output is gathered meanwhile, which is where the cue is
 * spotted and the report is found afterwards. run is the same path with an empty cue.
 */
#include "probe_run.h"

#include "launch_clock.h"
#include "probe_report.h"

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

QString ProbeRun::clientProbe()
{
    return QStringLiteral(QUORVANE_BENCH_CLIENT_PROBE);
}

QString ProbeRun::bareWindow()
{
    return QStringLiteral(QUORVANE_BENCH_BARE_WINDOW);
}

QJsonObject ProbeRun::run(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &settings, int timeoutMs)
{
    return runWithCue(program, arguments, settings, timeoutMs, {});
}

QJsonObject ProbeRun::runWithCue(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &settings, int timeoutMs,
                                 const std::function<void()> &cue)
{
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(settings);
    // Set after the caller's settings, so the private folder wins over theirs. The folder is
    // declared before the process and therefore outlives it.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    LaunchClock::stamp(environment);
    process.setProcessEnvironment(environment);
    QByteArray output;
    // Without a cue function this starts as true, so the empty function is never called.
    bool cued = !cue;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += process.readAllStandardOutput();
        // The search covers all output so far, so a cue line split over two reads is still found.
        if (!cued && output.contains(QByteArrayLiteral("QUORVANE_BENCH_CUE ready"))) {
            // Set before the call, so output handled while the cue runs cannot trigger it twice.
            cued = true;
            cue();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start emits no finished signal; without this the loop would wait for
    // the whole timeout.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // QUORVANE_BENCH_WRAPPER runs each measured process under a tool of its
    // own, split at spaces ("heaptrack -o /tmp/flood" writes a heap profile).
    QStringList wrapper = qEnvironmentVariable("QUORVANE_BENCH_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    if (wrapper.isEmpty()) {
        process.start(program, arguments);
    } else {
        // With "heaptrack -o /tmp/flood", heaptrack is started with -o, /tmp/flood, the program
        // and then the program's own arguments.
        const QString tool = wrapper.takeFirst();
        process.start(tool, wrapper + QStringList{program} + arguments);
    }
    loop.exec();
    const bool finished = process.state() == QProcess::NotRunning;
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // Collects what the handler has not read yet, including output written just before a kill.
    output += process.readAllStandardOutput();
    const QJsonObject report = ProbeReport::find(output);
    // A report counts even if the process had to be killed or ended with an error code.
    if (!report.isEmpty())
        return report;
    const QString errors = QString::fromUtf8(process.readAllStandardError().right(2000));
    return {{QStringLiteral("error"),
             (finished ? QStringLiteral("no report from ") : QStringLiteral("timed out: ")) + program +
                 QLatin1Char('\n') + errors}};
}
