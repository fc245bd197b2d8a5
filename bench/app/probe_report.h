#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

class QQuickWindow;

// The one line a measured process prints for its starter, and the reading of
// it: "QUORVANE_BENCH {json}" on standard output. Other output of the process
// (the client's own debug lines) is left alone.
namespace ProbeReport {

void print(const QJsonObject &figures);
// Prints the figures with the graphics API that draws `window`, and `error`
// if there is one, then ends the measured process: 0 without an error, 1 with.
void end(QJsonObject figures, const QQuickWindow *window, const QString &error);
// The figures of the first report line in `output`; empty without one.
QJsonObject find(const QByteArray &output);

} // namespace ProbeReport
