#pragma once

#include <QString>

// A folder that only its owner can enter: other users can neither read what
// the client keeps there nor plant a folder or a link in its place first.
class PrivateFolder {
public:
    // Creates the folder with mode 0700, or accepts an existing one only when it
    // is a real folder (not a link) of this user, which it then makes private.
    // False, with the reason in `error`, when the folder cannot be trusted.
    static bool ensure(const QString &path, QString *error);
};
