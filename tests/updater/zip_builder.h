/*
 * Collects entries and serialises them into a ZIP archive in memory: local headers with data
 * first, then the central directory, then the end records. Tests add entries, adjust the returned
 * references or the archive-wide fields, and then build or save. Overrides change what the headers
 * declare while the data stays as it is, which is how contradictory archives arise. Building
 * leaves the builder unchanged, so it can be repeated after further adjustments.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <optional>
#include <zlib.h>

// Writes ZIP archives byte by byte, so tests can build both ordinary and
// deliberately broken ones.
class ZipBuilder {
public:
    struct Entry {
        QByteArray name;
        QByteArray content;
        quint16 method = 8;
        quint16 flags = 0;
        quint16 versionMadeBy = 0x0314;
        quint32 unixMode = 0100644;
        // Overrides of what the headers declare.
        std::optional<qint64> declaredSize;
        std::optional<quint32> declaredCrc;
        std::optional<QByteArray> localName;
        std::optional<qint64> localOffset;
        // Data descriptor after the data (flag bit 3), with or without signature.
        bool descriptor = false;
        bool descriptorSignature = true;
        std::optional<quint32> descriptorCrc;
        // Data stored as is, whatever the method says.
        std::optional<QByteArray> rawData;
    };

    // The returned reference points into the list, so set the entry's fields before the next add,
    // which may move the storage. A name ending in a slash gets a directory mode.
    Entry &add(const QByteArray &name, const QByteArray &content = {})
    {
        Entry entry;
        entry.name = name;
        entry.content = content;
        if (name.endsWith('/'))
            entry.unixMode = 040755;
        m_entries.append(entry);
        return m_entries.last();
    }

    std::optional<qint64> declaredEntryCount;
    bool forceZip64End = false;
    QByteArray trailing;
    QByteArray comment;

    static QByteArray deflateRaw(const QByteArray &data)
    {
        z_stream stream{};
        // Negative window bits give a bare deflate stream without zlib header and checksum, as ZIP
        // method 8 requires.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        // Room for the worst case lets a single Z_FINISH call complete the stream; the buffer is
        // cut to the real length afterwards.
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
        return out;
    }

    QByteArray build() const
    {
        QByteArray body;
        QByteArray central;
        for (const Entry &e : m_entries) {
            const QByteArray data =
                e.rawData ? *e.rawData : (e.method == 8 ? deflateRaw(e.content) : e.content);
            // The checksum covers the uncompressed content, even when rawData replaces the stored
            // bytes.
            const quint32 crc = e.declaredCrc.value_or(quint32(
                crc32(0, reinterpret_cast<const Bytef *>(e.content.constData()), uInt(e.content.size()))));
            const qint64 size = e.declaredSize.value_or(e.content.size());
            // 0xFFFFFFFF itself counts as wide, because in a 32-bit size field that value means
            // the real size is in the ZIP64 extra field.
            const bool wide = size >= 0xFFFFFFFFLL;
            // Taken before this entry is appended, so it is where the local header will start.
            const qint64 offset = e.localOffset.value_or(body.size());
            QByteArray extra;
            if (wide) {
                // ZIP64 extra field: id 1, then 16 bytes of payload, with the uncompressed size
                // before the compressed one.
                put16(extra, 1);
                put16(extra, 16);
                put64(extra, size);
                put64(extra, data.size());
            }
            const QByteArray localName = e.localName.value_or(e.name);
            // An entry with its own localOffset writes no local header or data. Its central record
            // just points at that offset, so two entries can share one local header.
            if (!e.localOffset) {
                put32(body, 0x04034b50);
                put16(body, 20);
                put16(body, e.flags | (e.descriptor ? 0x0008 : 0));
                put16(body, e.method);
                put32(body, 0);
                // With a descriptor, the checksum and sizes are zero here and follow the data
                // instead; the central record still carries them.
                put32(body, e.descriptor ? 0 : crc);
                put32(body, e.descriptor ? 0 : (wide ? 0xFFFFFFFF : quint32(data.size())));
                put32(body, e.descriptor ? 0 : (wide ? 0xFFFFFFFF : quint32(size)));
                put16(body, quint16(localName.size()));
                put16(body, quint16(extra.size()));
                body += localName + extra + data;
                if (e.descriptor) {
                    if (e.descriptorSignature)
                        put32(body, 0x08074b50);
                    put32(body, e.descriptorCrc.value_or(crc));
                    put32(body, quint32(data.size()));
                    put32(body, quint32(size));
                }
            }
            put32(central, 0x02014b50);
            put16(central, e.versionMadeBy);
            put16(central, 20);
            put16(central, e.flags | (e.descriptor ? 0x0008 : 0));
            put16(central, e.method);
            put32(central, 0);
            put32(central, crc);
            put32(central, wide ? 0xFFFFFFFF : quint32(data.size()));
            put32(central, wide ? 0xFFFFFFFF : quint32(size));
            put16(central, quint16(e.name.size()));
            put16(central, quint16(extra.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            // The Unix mode sits in the upper 16 bits of the external attributes: 0100644 is
            // 0x81A4 and becomes 0x81A40000.
            put32(central, e.unixMode << 16);
            put32(central, quint32(offset));
            central += e.name + extra;
        }
        QByteArray out = body + central;
        const qint64 count = declaredEntryCount.value_or(m_entries.size());
        const qint64 directoryOffset = body.size();
        // A count of 65535 already needs ZIP64, since 0xFFFF in the 16-bit field is the marker for
        // it. A declared count can trigger this with few real entries.
        const bool zip64 = forceZip64End || count >= 0xFFFF;
        if (zip64) {
            const qint64 recordOffset = out.size();
            put32(out, 0x06064b50);
            // The record size leaves out the signature and this field itself: 2 + 2 + 4 + 4 + 4 ×
            // 8 = 44.
            put64(out, 44);
            put16(out, 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, count);
            put64(out, count);
            put64(out, central.size());
            put64(out, directoryOffset);
            // The locator leads a reader from the end record back to the ZIP64 record at
            // recordOffset.
            put32(out, 0x07064b50);
            put32(out, 0);
            put64(out, recordOffset);
            put32(out, 1);
        }
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, zip64 ? 0xFFFF : quint16(count));
        put16(out, zip64 ? 0xFFFF : quint16(count));
        put32(out, zip64 ? 0xFFFFFFFF : quint32(central.size()));
        put32(out, zip64 ? 0xFFFFFFFF : quint32(directoryOffset));
        put16(out, quint16(comment.size()));
        return out + comment + trailing;
    }

    void save(const QString &path) const
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(build());
    }

private:
    static void put16(QByteArray &out, quint32 v)
    {
        // Low byte first, as ZIP demands: 0x0314 is written as 14 03. The wider writers build on
        // this order.
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    static void put32(QByteArray &out, quint32 v)
    {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    }
    static void put64(QByteArray &out, qint64 v)
    {
        // The unsigned cast keeps the bit pattern of a negative override: -1 becomes eight FF
        // bytes.
        put32(out, quint32(quint64(v) & 0xFFFFFFFF));
        put32(out, quint32(quint64(v) >> 32));
    }

    QList<Entry> m_entries;
};
