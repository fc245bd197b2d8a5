#pragma once

#include <QtGlobal>

// What a write reports: the rows it changed (sqlite3_changes, summed over a
// batch) and the row id of the last inserted row.
struct WriteResult {
    qint64 changes = 0;
    qint64 lastInsertRowId = 0;
};
