/*
 * Walks a JPEG's marker segments up to the first scan and works out how much coefficient memory
 * decoding will need, without decoding anything. The walk collects the frame's size and sampling,
 * then decides at the scan header whether coefficients are kept; the size estimate rests on those
 * results. Reads past the end give -1, which the checks turn into an empty result.
 */
#include "live/jpeg_header.h"

#include <algorithm>

namespace {

constexpr int blockSide = 8;
constexpr qint64 blockBytes = 64 * 2;

int byteAt(const QByteArray &bytes, qsizetype position)
{
    return position < bytes.size() ? quint8(bytes.at(position)) : -1;
}

int wordAt(const QByteArray &bytes, qsizetype position)
{
    const int high = byteAt(bytes, position);
    const int low = byteAt(bytes, position + 1);
    return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// The range 0xc0 to 0xcf also holds three codes that start no frame: 0xc4 (Huffman tables), 0xc8
// (reserved) and 0xcc (arithmetic conditioning).
bool isFrameMarker(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers that stand alone, without a length.
bool isBareMarker(int marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8);
}

// Both helpers expect non-negative values: 7 rounded up to a multiple of 2 is 8, and 50 divided by
// 8 gives 7.
qint64 roundedUp(qint64 value, qint64 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

qint64 ceilDiv(qint64 value, qint64 divisor)
{
    return (value + divisor - 1) / divisor;
}

// The frame header's fields after its length; false when malformed.
bool readFrame(const QByteArray &bytes, qsizetype at, int length, JpegHeader &header)
{
    const int height = wordAt(bytes, at + 3);
    const int width = wordAt(bytes, at + 5);
    const int count = byteAt(bytes, at + 7);
    // The length counts its own two bytes, so three components need at least 8 + 9 = 17. A cut
    // field reads as -1 and fails here too.
    if (height <= 0 || width <= 0 || count <= 0 || length < 8 + 3 * count)
        return false;
    header.size = QSize(width, height);
    for (int index = 0; index < count; ++index) {
        // Component entries take three bytes from at + 8, with the sampling in the second: 0x21
        // means 2 horizontally and 1 vertically.
        const int sampling = byteAt(bytes, at + 9 + 3 * index);
        JpegHeader::Component component{sampling >> 4, sampling & 0x0f};
        if (component.horizontalSampling < 1 || component.horizontalSampling > 4 ||
            component.verticalSampling < 1 || component.verticalSampling > 4)
            return false;
        header.components << component;
    }
    return true;
}

} // namespace

std::optional<JpegHeader> JpegHeader::read(const QByteArray &bytes)
{
    if (wordAt(bytes, 0) != 0xffd8)
        return std::nullopt;
    JpegHeader header;
    int frameMarker = 0;
    qsizetype position = 2;
    while (position < bytes.size()) {
        if (byteAt(bytes, position) != 0xff)
            return std::nullopt;
        // A marker may be preceded by any number of 0xff fill bytes.
        while (byteAt(bytes, position) == 0xff)
            ++position;
        const int marker = byteAt(bytes, position++);
        if (marker < 0 || marker == 0xd9)
            return std::nullopt;
        if (isBareMarker(marker))
            continue;
        const int length = wordAt(bytes, position);
        // Also catches the -1 of a cut length, and makes sure that the walk moves forward.
        if (length < 2)
            return std::nullopt;
        if (isFrameMarker(marker)) {
            if (frameMarker != 0 || !readFrame(bytes, position, length, header))
                return std::nullopt;
            frameMarker = marker;
        } else if (marker == 0xda) {
            const int scanComponents = byteAt(bytes, position + 2);
            if (frameMarker == 0 || scanComponents < 1)
                return std::nullopt;
            const bool sequential = frameMarker == 0xc0 || frameMarker == 0xc1;
            // A sequential picture whose first scan carries all its components can be decoded as
            // it is read; a first scan with 1 of 3 components means that more scans follow.
            header.keepsCoefficients = !sequential || scanComponents < header.components.size();
            return header;
        }
        position += length;
    }
    return std::nullopt;
}

qint64 JpegHeader::coefficientBytes() const
{
    if (!keepsCoefficients)
        return 0;
    int widest = 1;
    int tallest = 1;
    for (const Component &component : components) {
        widest = std::max(widest, component.horizontalSampling);
        tallest = std::max(tallest, component.verticalSampling);
    }
    qint64 total = 0;
    for (const Component &component : components) {
        const qint64 width = ceilDiv(qint64(size.width()) * component.horizontalSampling, widest);
        const qint64 height = ceilDiv(qint64(size.height()) * component.verticalSampling, tallest);
        // For 100x100 with luma 2x2 and two chroma components 1x1, luma is 13 blocks wide, padded
        // to 14, and each chroma is 7. That gives (14 * 14 + 2 * 7 * 7) * 128 = 37,632 bytes.
        const qint64 across = roundedUp(ceilDiv(width, blockSide), component.horizontalSampling);
        const qint64 down = roundedUp(ceilDiv(height, blockSide), component.verticalSampling);
        total += across * down * blockBytes;
    }
    return total;
}
