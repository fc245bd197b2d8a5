#pragma once

#include <QByteArray>
#include <QString>

// Writes the shipped programs into the user's application-support folder
// without ever following a planted link or leaving a half-written file in place.
class BinaryExtractor {
public:
    // Makes `target` hold exactly the bytes of `source`, executable by its owner
    // only. A missing target, one whose SHA-256 differs and a link in its place
    // are replaced: the bytes go to a fresh file created exclusively in the same
    // folder, its mode is set and checked, it is flushed to disk and renamed
    // over the target. Answers whether it wrote; throws Exception on failure.
    static bool install(const QString &source, const QString &target);
    // Creates the folder (mode 0700) when missing; refuses a link, something
    // else than a folder and a folder of another user, and sets 0700 on it.
    static void ensurePrivateFolder(const QString &path);
    // The SHA-256 of a regular file read without following a link; empty when
    // it cannot be read.
    static QByteArray digestOf(const QString &path);
};
