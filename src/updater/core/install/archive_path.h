#pragma once

#include <QString>

// The relative path an archive entry name stands for: backslashes count as
// separators, empty and "." segments vanish. A ".." segment, a leading "/"
// and a leading drive letter fail with the format error "Unsafe update path:
// <name>". A name of separators and "." segments alone gives "".
QString normalizeArchivePath(const QString &name);
