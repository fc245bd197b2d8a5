#pragma once

#include <QString>
#include <vector>

// One value of the updater's JSON documents. Unlike QJsonValue it keeps
// integers (64-bit) apart from fractions, keeps object members in document
// order, and holds texts as UTF-16 code units, lone surrogates included, so
// that the canonical signature text can be rebuilt exactly.
class UpdateJsonValue {
public:
    enum class Type { Null, Bool, Integer, Fraction, Text, Array, Object };

    UpdateJsonValue() = default;
    UpdateJsonValue(bool value);
    UpdateJsonValue(int value);
    UpdateJsonValue(qint64 value);
    UpdateJsonValue(QString value);
    UpdateJsonValue(const char *value);

    // A fraction keeps the number as it was written.
    static UpdateJsonValue fraction(double value, QString lexeme);
    static UpdateJsonValue array(std::vector<UpdateJsonValue> elements = {});
    static UpdateJsonValue object();

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isInteger() const { return m_type == Type::Integer; }
    bool isText() const { return m_type == Type::Text; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }

    // Typed access; a value of another type throws TypeError naming `what`.
    bool toBool(const QString &what) const;
    qint64 toInteger(const QString &what) const;
    const QString &toText(const QString &what) const;
    const std::vector<UpdateJsonValue> &toArray(const QString &what) const;
    // Checks that the value is an object and returns it.
    const UpdateJsonValue &toObject(const QString &what) const;

    // Fractions only: the number and the text it was read from.
    double fractionValue() const { return m_fraction; }
    const QString &fractionLexeme() const { return m_text; }

    // Object members, in document order. `member` gives null for a missing key.
    const std::vector<QString> &keys() const { return m_keys; }
    const std::vector<UpdateJsonValue> &values() const { return m_values; }
    bool contains(const QString &key) const;
    UpdateJsonValue member(const QString &key) const;
    // Appends a member, or replaces the value of an existing one in place.
    UpdateJsonValue &insert(const QString &key, UpdateJsonValue value);
    // Appends a member without looking for the key: the caller knows that the
    // object does not hold it yet (large objects would cost a scan per key).
    UpdateJsonValue &appendMember(QString key, UpdateJsonValue value);
    UpdateJsonValue &append(UpdateJsonValue element);

    // The value's plain text form: a text as it is, numbers and words as
    // written, null as "null", arrays and objects as their canonical text.
    QString textForm() const;

    bool operator==(const UpdateJsonValue &other) const;

    static QString typeName(Type type);

private:
    explicit UpdateJsonValue(Type type)
        : m_type(type)
    {
    }
    int indexOf(const QString &key) const;

    Type m_type = Type::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_fraction = 0;
    QString m_text;
    std::vector<QString> m_keys;
    std::vector<UpdateJsonValue> m_values;
};
