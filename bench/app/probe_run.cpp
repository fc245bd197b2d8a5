#include "probe_run.h"

#include "launch_clock.h"
#include "probe_report.h"

#include <QProcess>
#include <QTemporaryDir>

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
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(settings);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess process;
    LaunchClock::stamp(environment);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QJsonObject report = ProbeReport::find(process.readAllStandardOutput());
    if (!report.isEmpty())
        return report;
    const QString errors = QString::fromUtf8(process.readAllStandardError().right(2000));
    return {{QStringLiteral("error"),
             (finished ? QStringLiteral("no report from ") : QStringLiteral("timed out: ")) + program +
                 QLatin1Char('\n') + errors}};
}
