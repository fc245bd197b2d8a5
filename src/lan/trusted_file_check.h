#pragma once

#include <QString>

#include <sys/types.h>

// Whether a program may be handed to the helper daemon, which runs it with
// administrator rights: the file is a regular file, not a link, owned by the
// trusted owner or root and writable by nobody else, and so is every folder
// above it (a root-owned folder with the sticky bit, such as /tmp, may be
// writable by all). Otherwise any program of the user could swap the file.
class TrustedFileCheck {
public:
    static bool isTrusted(const QString &path, uid_t owner);
    // The reason the path is not trusted; empty when it is.
    static QString refusal(const QString &path, uid_t owner);
};
