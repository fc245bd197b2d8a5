/*
 * Decodes JSON by recursive descent over the bytes, with one shared position that moves forward.
 * readValue picks a reader by the first byte, and the object and array readers call it again for
 * their contents. A reader starts on the first byte of its item and, on success, leaves the
 * position just after the last one; white space is skipped by parse and the containers, not by the
 * readers of single values. Any failure throws, so no partial value is returned.
 */
#include "updater/core/json/update_json_reader.h"

#include "updater/core/errors/update_format_error.h"

#include <QSet>
#include <cctype>

namespace {

// This bounds the recursion and with it the stack that hostile or broken input can use. parse
// starts at depth 0 and each bracket adds one, so 64 nested arrays are read and the 65th fails.
constexpr int maximumDepth = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

UpdateJsonValue UpdateJsonReader::parse(const QByteArray &text)
{
    UpdateJsonReader reader(text);
    reader.skipWhiteSpace();
    UpdateJsonValue value = reader.readValue(0);
    reader.skipWhiteSpace();
    // For "1 2" the value 1 is read, then the 2 is refused at offset 2.
    if (!reader.atEnd())
        reader.fail(QStringLiteral("Unexpected text after the JSON value"));
    return value;
}

// The offset counts bytes from 0, not characters, and is wherever the position stands at the time.
// Readers therefore move the position only after a check has passed if the error is to point at
// the start of the bad part.
void UpdateJsonReader::fail(const QString &problem) const
{
    throw UpdateFormatError(QStringLiteral("%1 at offset %2.").arg(problem).arg(m_position));
}

void UpdateJsonReader::skipWhiteSpace()
{
    while (!atEnd()) {
        const char c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_position;
    }
}

void UpdateJsonReader::expect(char expected)
{
    // The end test must come first, because peek needs a position inside the text.
    if (atEnd() || peek() != expected)
        fail(QStringLiteral("Expected '%1'").arg(QLatin1Char(expected)));
    ++m_position;
}

UpdateJsonValue UpdateJsonReader::readValue(int depth)
{
    if (atEnd())
        fail(QStringLiteral("Unexpected end of JSON text"));
    switch (peek()) {
    case '{':
        return readObject(depth + 1);
    case '[':
        return readArray(depth + 1);
    case '"':
        return UpdateJsonValue(readString());
    case 't':
        readWord("true");
        return UpdateJsonValue(true);
    case 'f':
        readWord("false");
        return UpdateJsonValue(false);
    case 'n':
        readWord("null");
        return UpdateJsonValue();
    // Any other byte goes to readNumber, which reports "Unexpected character" unless it finds a
    // minus or a digit.
    default:
        return readNumber();
    }
}

UpdateJsonValue UpdateJsonReader::readObject(int depth)
{
    // The depth is tested before any member is read, so the recursion stops here and not one level
    // further down.
    if (depth > maximumDepth)
        fail(QStringLiteral("JSON nesting is too deep"));
    expect('{');
    UpdateJsonValue object = UpdateJsonValue::object();
    skipWhiteSpace();
    // Only an object with no members may close here. After a comma the loop insists on a key, so
    // {"a":1,} is refused.
    if (!atEnd() && peek() == '}') {
        ++m_position;
        return object;
    }
    QSet<QString> seenKeys;
    while (true) {
        skipWhiteSpace();
        if (atEnd() || peek() != '"')
            fail(QStringLiteral("Expected an object key"));
        QString key = readString();
        const qsizetype before = seenKeys.size();
        seenKeys.insert(key);
        if (seenKeys.size() == before)
            fail(QStringLiteral("Duplicate JSON object key \"%1\"").arg(key));
        skipWhiteSpace();
        expect(':');
        skipWhiteSpace();
        object.appendMember(std::move(key), readValue(depth));
        skipWhiteSpace();
        if (!atEnd() && peek() == ',') {
            ++m_position;
            continue;
        }
        expect('}');
        return object;
    }
}

UpdateJsonValue UpdateJsonReader::readArray(int depth)
{
    if (depth > maximumDepth)
        fail(QStringLiteral("JSON nesting is too deep"));
    expect('[');
    UpdateJsonValue array = UpdateJsonValue::array();
    skipWhiteSpace();
    if (!atEnd() && peek() == ']') {
        ++m_position;
        return array;
    }
    while (true) {
        skipWhiteSpace();
        // After a comma a value must follow: in [1,] the closing bracket reaches readNumber and
        // fails there.
        array.append(readValue(depth));
        skipWhiteSpace();
        if (!atEnd() && peek() == ',') {
            ++m_position;
            continue;
        }
        expect(']');
        return array;
    }
}

// mid returns fewer bytes near the end of the text, so a cut-off "tru" simply compares unequal.
// Only the word itself is tested: in "truex" the x is left for the caller, which refuses it.
void UpdateJsonReader::readWord(const char *word)
{
    const qsizetype length = qsizetype(qstrlen(word));
    if (m_text.mid(m_position, length) != QByteArray(word))
        fail(QStringLiteral("Unexpected character"));
    m_position += length;
}

// The grammar is checked by hand before any conversion, since Qt's number parsing also takes forms
// that JSON forbids, such as "+1" or ".5".
UpdateJsonValue UpdateJsonReader::readNumber()
{
    const qsizetype start = m_position;
    bool fractional = false;
    if (!atEnd() && peek() == '-')
        ++m_position;
    if (atEnd() || !isDigit(peek()))
        fail(QStringLiteral("Unexpected character"));
    // A leading zero ends the integer part, so "012" is read as 0 and the remaining "12" is
    // refused by the caller.
    if (peek() == '0') {
        ++m_position;
    } else {
        while (!atEnd() && isDigit(peek()))
            ++m_position;
    }
    // The notation decides the kind, not the value: 1.0 and 1e2 become fractions although they are
    // whole numbers.
    if (!atEnd() && peek() == '.') {
        fractional = true;
        ++m_position;
        if (atEnd() || !isDigit(peek()))
            fail(QStringLiteral("Expected a digit after the decimal point"));
        while (!atEnd() && isDigit(peek()))
            ++m_position;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
        fractional = true;
        ++m_position;
        if (!atEnd() && (peek() == '+' || peek() == '-'))
            ++m_position;
        if (atEnd() || !isDigit(peek()))
            fail(QStringLiteral("Expected a digit in the exponent"));
        while (!atEnd() && isDigit(peek()))
            ++m_position;
    }
    const QByteArray lexeme = m_text.mid(start, m_position - start);
    if (fractional) {
        bool ok = false;
        // A number too large for a double, such as 1e999, clears ok and is refused. The original
        // digits are passed on with the value, because a double alone cannot tell 1.50 from 1.5.
        const double value = lexeme.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("Number out of range"));
        return UpdateJsonValue::fraction(value, QString::fromLatin1(lexeme));
    }
    bool ok = false;
    // -9223372036854775808 still fits, while 9223372036854775808 is refused and not rounded to a
    // double. "-0" becomes plain 0.
    const qint64 value = lexeme.toLongLong(&ok);
    if (!ok)
        fail(QStringLiteral("Integer does not fit in 64 bits"));
    return UpdateJsonValue(value);
}

ushort UpdateJsonReader::readHexQuad()
{
    if (m_position + 4 > m_text.size())
        fail(QStringLiteral("Incomplete \\u escape"));
    bool ok = false;
    const QByteArray digits = m_text.mid(m_position, 4);
    // toUInt with base 16 is more lenient than JSON and would accept "0x1F", so the four bytes are
    // tested one by one first. Four hex digits give at most 0xFFFF, which fits the returned unit.
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            fail(QStringLiteral("Invalid \\u escape"));
    }
    const ushort unit = ushort(digits.toUInt(&ok, 16));
    m_position += 4;
    return unit;
}

// The caller must make sure that a byte is left. The position moves only once the whole sequence
// has passed, so an error points at its lead byte.
uint UpdateJsonReader::readCodePoint()
{
    // Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    const auto byte = [this](qsizetype at) { return static_cast<unsigned char>(m_text.at(at)); };
    const unsigned char lead = byte(m_position);
    int length = 0;
    uint point = 0;
    // The lowest code point that needs this many bytes. The pair C0 AF decodes to 0x2F, which is
    // below 0x80 and is refused as overlong.
    uint minimum = 0;
    if (lead < 0x80) {
        ++m_position;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        // Reached by a continuation byte (0x80 to 0xBF) in lead position and by 0xF8 and above.
        fail(QStringLiteral("Malformed UTF-8"));
    }
    // Tested before the loop, which would otherwise index past the end on a sequence that is cut
    // off.
    if (m_position + length > m_text.size())
        fail(QStringLiteral("Malformed UTF-8"));
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(m_position + i);
        if ((next & 0xC0) != 0x80)
            fail(QStringLiteral("Malformed UTF-8"));
        // Each further byte adds six bits: for E2 82 AC the point goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (next & 0x3F);
    }
    // The upper limit is needed because four bytes can hold values up to 0x1FFFFF.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        fail(QStringLiteral("Malformed UTF-8"));
    m_position += length;
    return point;
}

QString UpdateJsonReader::readString()
{
    expect('"');
    QString text;
    while (true) {
        if (atEnd())
            fail(QStringLiteral("Unterminated string"));
        const char c = peek();
        if (c == '"') {
            ++m_position;
            return text;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // non-ASCII text would be refused as control characters. A raw line break must be written
        // as an escape.
        if (static_cast<unsigned char>(c) < 0x20)
            fail(QStringLiteral("Control character in string"));
        if (c != '\\') {
            const uint point = readCodePoint();
            // QString holds UTF-16, so a point above U+FFFF needs two units: U+1F600 becomes D83D
            // DE00.
            if (QChar::requiresSurrogates(point)) {
                text.append(QChar(QChar::highSurrogate(point)));
                text.append(QChar(QChar::lowSurrogate(point)));
            } else {
                text.append(QChar(char16_t(point)));
            }
            continue;
        }
        ++m_position;
        if (atEnd())
            fail(QStringLiteral("Unterminated escape"));
        const char escape = peek();
        ++m_position;
        switch (escape) {
        case '"':
            text.append(QLatin1Char('"'));
            break;
        case '\\':
            text.append(QLatin1Char('\\'));
            break;
        case '/':
            text.append(QLatin1Char('/'));
            break;
        case 'b':
            text.append(QChar(0x08));
            break;
        case 'f':
            text.append(QChar(0x0C));
            break;
        case 'n':
            text.append(QChar(0x0A));
            break;
        case 'r':
            text.append(QChar(0x0D));
            break;
        case 't':
            text.append(QChar(0x09));
            break;
        case 'u':
            text.append(QChar(char16_t(readHexQuad())));
            break;
        default:
            // The position has already moved past the letter; stepping back makes the offset name
            // the bad letter itself.
            --m_position;
            fail(QStringLiteral("Invalid escape"));
        }
    }
}
