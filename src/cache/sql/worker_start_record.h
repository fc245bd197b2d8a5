#pragma once

#include "cache/sql/worker_port.h"

#include <QString>
#include <functional>
#include <memory>

// What an opener hands to a new database worker.
struct WorkerStartRecord {
    QString databaseName;
    // The opener's options: the connection is shared across threads, in this directory.
    bool shareAcrossWorkers = true;
    QString databaseDirectory;
    QString filePath;
    // The opener's reply: called by the worker (on its own thread) with its
    // connect port once it serves; false when the opener is gone.
    std::function<bool(std::shared_ptr<WorkerPort> connectPort)> sendConnectPort;
};
