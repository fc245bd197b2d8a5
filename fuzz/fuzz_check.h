#pragma once

// Shared by the fuzz targets. A target returns normally when the reader
// either accepts its input and every promised property holds, or refuses it
// with the reader's own error type. A broken property aborts with a line on
// standard error, and a failure of any other type escapes the target; either
// way libFuzzer keeps the input and the replay test of the normal build fails
// on it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzCheck {

[[noreturn]] inline void fail(const char *property, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

inline void require(bool holds, const char *property, const QString &detail = QString())
{
    if (!holds)
        fail(property, detail);
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzCheck
