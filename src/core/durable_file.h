#pragma once

#include <QByteArray>
#include <QString>

// Files written so that they survive a crash or a power loss: the bytes are
// flushed to the disk before the call returns, and a folder's entries (a new
// name or a rename in it) can be flushed too.
class DurableFile {
public:
    enum class Outcome { written, notOpened, notWritten };

    // Opens `path` write-only, never through a symbolic link, with mode 0600
    // and `createFlags` (O_CREAT | O_EXCL for a file that must be new,
    // O_CREAT | O_TRUNC to replace one), writes all of `bytes`, flushes and
    // closes it.
    static Outcome write(const QString &path, const QByteArray &bytes, int createFlags);

    // Flushes the folder's own entries; a folder that cannot be opened is left
    // as it is, the way a file system without that guarantee behaves.
    static void syncFolder(const QString &folder);

    // Renames within one folder, or removes a file, and flushes the folder's
    // entries so the change survives a power loss. False when the rename or
    // the removal failed (errno tells why).
    static bool rename(const QString &from, const QString &to);
    static bool remove(const QString &path);
};
