#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>

// The one line a measured process prints for its starter, and the reading of
// it: "QUORVANE_BENCH {json}" on standard output. Other output of the process
// (the client's own debug lines) is left alone.
namespace ProbeReport {

void print(const QJsonObject &figures);
// The figures of the first report line in `output`; empty without one.
QJsonObject find(const QByteArray &output);

} // namespace ProbeReport
