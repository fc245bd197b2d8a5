// The yardstick: a bare Qt Quick Controls window in the client's style and
// size (Material, dark, 1100 x 800, a heading and a button), started the way
// a minimal Qt Quick application starts, its QML compiled ahead of time into
// a statically linked module as the client's is. It reports its first frame,
// or with QUORVANE_BENCH_PROBE=idle its memory after
// QUORVANE_BENCH_IDLE_SECONDS, as the measured client does, and ends.

#include "frame_watch.h"
#include "graphics_api_name.h"
#include "launch_clock.h"
#include "probe_plan.h"
#include "probe_report.h"
#include "process_memory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(BareWindowPlugin)

namespace {

void reportFigures(QQuickWindow *window, const QString &timeKey, double ms)
{
    QJsonObject figures = ProcessMemory::of().toJson();
    figures.insert(timeKey, ms);
    figures.insert(QStringLiteral("graphicsApi"), graphicsApiName(window));
    figures.insert(QStringLiteral("platform"), QGuiApplication::platformName());
    ProbeReport::print(figures);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/BareWindow/BareWindow.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    const ProbePlan plan = ProbePlan::fromEnvironment();
    FrameWatch watch(window, [] { return true; });
    bool drawn = false;
    QObject::connect(&watch, &FrameWatch::frameDrawn, &app, [&](qint64 swappedNs) {
        if (drawn)
            return;
        drawn = true;
        const double ms = LaunchClock::msFromLaunchTo(swappedNs);
        if (plan.kind == ProbePlan::Kind::idle)
            QTimer::singleShot(plan.idleSeconds * 1000, &app,
                               [window, ms] { reportFigures(window, QStringLiteral("homeMs"), ms); });
        else
            reportFigures(window, QStringLiteral("ms"), ms);
    });
    return app.exec();
}
