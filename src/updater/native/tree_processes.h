#pragma once

#include <QList>
#include <QString>

// The processes a version of the application left running: those in the
// process group the update helper started it in (its children, whatever
// they run) and those whose program lies in its tree (a child that left the
// group). A version that did not start leaves none of them behind when the
// previous one is put back.
class TreeProcesses {
public:
    // Those processes, this one excepted; `group` 0 stands for no group.
    static QList<qint64> of(const QString &directory, qint64 group);
    // Whether one of them runs.
    static bool any(const QString &directory, qint64 group) { return !of(directory, group).isEmpty(); }
    // Ends them: SIGTERM, then SIGKILL for those still running after a grace.
    static void stop(const QString &directory, qint64 group);
};
