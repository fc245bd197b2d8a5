#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

// Runs one measured process (the client probe or the bare window) to its end
// and answers its report, or {"error": text} with the tail of its error
// output. Each run gets a private runtime folder (the client's single-instance
// lock lives there) and the launch stamp the process counts from.
namespace ProbeRun {

QString clientProbe();
QString bareWindow();

QJsonObject run(const QString &program, const QStringList &arguments, const QProcessEnvironment &settings,
                int timeoutMs = 120000);
// The same, calling `cue` once while the process runs, when it prints its cue
// line ("QUORVANE_BENCH_CUE ready": the client probe's moment to send it what
// it measures).
QJsonObject runWithCue(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &settings, int timeoutMs, const std::function<void()> &cue);

} // namespace ProbeRun
