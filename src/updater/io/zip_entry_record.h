#pragma once

#include <QByteArray>
#include <QString>

// One archive entry as the preflight proved it: central and local headers
// agree, its data lies inside the file, and its name is safe. Extraction
// decodes exactly these records, so both read the same bytes.
struct ZipEntryRecord {
    QByteArray nameBytes;
    QString name;
    // The normalised relative path; empty for an entry that is skipped.
    QString path;
    quint16 versionMadeBy = 0;
    quint16 flags = 0;
    quint16 compressionMethod = 0;
    quint32 crc32 = 0;
    quint32 externalAttributes = 0;
    qint64 compressedSize = 0;
    qint64 uncompressedSize = 0;
    qint64 localHeaderOffset = 0;
    qint64 dataOffset = 0;
    bool zip64Descriptor = false;
    bool directory = false;

    // The Unix mode for entries made on Unix (high 16 bits of the external
    // attributes), else 0.
    quint32 unixMode() const { return (versionMadeBy >> 8) == 3 ? externalAttributes >> 16 : 0; }
};
