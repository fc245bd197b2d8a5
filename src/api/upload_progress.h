#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The percentage of an upload: bytes sent over bytes in all, rounded and kept
// within 0 to 100; none when the transport does not know the total (0 or less).
std::optional<int> uploadPercentage(qint64 sent, qint64 total);

// A byte count in KiB as a real number, as the upload's debug line shows it: "1.0", "2.5".
QString kibibytes(qint64 bytes);
