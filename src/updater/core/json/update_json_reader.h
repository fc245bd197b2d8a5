#pragma once

#include "updater/core/json/update_json_value.h"

#include <QByteArray>

// Strict decoder of one JSON text (RFC 8259) in UTF-8 into an UpdateJsonValue.
// Refuses, with a format error: malformed UTF-8, duplicate keys in one object,
// integers outside 64 bits, nesting deeper than 64 levels, and anything but
// white space after the value. \u escapes are kept as code units, so a lone
// surrogate survives and a surrogate pair becomes its character.
class UpdateJsonReader {
public:
    static UpdateJsonValue parse(const QByteArray &text);

private:
    explicit UpdateJsonReader(const QByteArray &text)
        : m_text(text)
    {
    }

    UpdateJsonValue readValue(int depth);
    UpdateJsonValue readObject(int depth);
    UpdateJsonValue readArray(int depth);
    UpdateJsonValue readNumber();
    QString readString();
    void readWord(const char *word);
    uint readCodePoint();
    ushort readHexQuad();
    void skipWhiteSpace();
    bool atEnd() const { return m_position >= m_text.size(); }
    char peek() const { return m_text.at(m_position); }
    void expect(char expected);
    [[noreturn]] void fail(const QString &problem) const;

    const QByteArray &m_text;
    qsizetype m_position = 0;
};
