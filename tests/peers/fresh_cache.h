#pragma once

#include "cache/sql/database_connection.h"
#include "core/app_paths.h"

#include <QFile>

// Removes this program's cache file, with its journal, before the program
// opens it. The file outlives the program: without this, a later run in the
// same session (ctest's retry, a repeat) would find the rows or the dropped
// table that this run left behind.
inline bool removeCacheFile()
{
    const QString path =
        DatabaseConnection::filePath(AppPaths::applicationSupportDirectory(), QStringLiteral("quorvane"));
    bool removed = true;
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removed = (!QFile::exists(path + suffix) || QFile::remove(path + suffix)) && removed;
    return removed;
}
