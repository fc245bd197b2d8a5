/*
 * Holds one JSON value as a type tag plus a storage field per kind. A constructor or factory sets
 * the tag, and the typed readers test it before they hand out a field, so a wrong type ends in a
 * TypeError and not in a default. Arrays and objects share m_values; an object also fills m_keys,
 * where the key at a position belongs to the value at the same position. Code that adds a member
 * must therefore extend both lists together.
 */
#include "updater/core/json/update_json_value.h"

#include "core/failures.h"
#include "updater/core/json/canonical_json.h"

UpdateJsonValue::UpdateJsonValue(bool value)
    : m_type(Type::Bool)
    , m_bool(value)
{
}

UpdateJsonValue::UpdateJsonValue(int value)
    : m_type(Type::Integer)
    , m_integer(value)
{
}

UpdateJsonValue::UpdateJsonValue(qint64 value)
    : m_type(Type::Integer)
    , m_integer(value)
{
}

UpdateJsonValue::UpdateJsonValue(QString value)
    : m_type(Type::Text)
    , m_text(std::move(value))
{
}

// Without this overload a string literal would pick the bool constructor, since a pointer converts
// to bool by a built-in conversion that C++ prefers over one to QString.
UpdateJsonValue::UpdateJsonValue(const char *value)
    : m_type(Type::Text)
    , m_text(QString::fromUtf8(value))
{
}

UpdateJsonValue UpdateJsonValue::fraction(double value, QString lexeme)
{
    UpdateJsonValue result(Type::Fraction);
    result.m_fraction = value;
    // Shares m_text with real texts: textForm can give back 1.50 as written, while equality looks
    // at the number.
    result.m_text = std::move(lexeme);
    return result;
}

UpdateJsonValue UpdateJsonValue::array(std::vector<UpdateJsonValue> elements)
{
    UpdateJsonValue result(Type::Array);
    result.m_values = std::move(elements);
    return result;
}

UpdateJsonValue UpdateJsonValue::object()
{
    return UpdateJsonValue(Type::Object);
}

namespace {

// The names from typeName carry their article, so the message reads "length must be an integer,
// not a string".
[[noreturn]] void throwTypeError(const QString &what, const QString &expected, UpdateJsonValue::Type actual)
{
    throw TypeError(
        QStringLiteral("%1 must be %2, not %3").arg(what, expected, UpdateJsonValue::typeName(actual)));
}

} // namespace

bool UpdateJsonValue::toBool(const QString &what) const
{
    if (m_type != Type::Bool)
        throwTypeError(what, QStringLiteral("a boolean"), m_type);
    return m_bool;
}

qint64 UpdateJsonValue::toInteger(const QString &what) const
{
    // Just the tag counts: a fraction is refused even when its number is whole.
    if (m_type != Type::Integer)
        throwTypeError(what, QStringLiteral("an integer"), m_type);
    return m_integer;
}

// The reference points into this value and must not outlive it; the same holds for toArray and
// toObject.
const QString &UpdateJsonValue::toText(const QString &what) const
{
    if (m_type != Type::Text)
        throwTypeError(what, QStringLiteral("a string"), m_type);
    return m_text;
}

const std::vector<UpdateJsonValue> &UpdateJsonValue::toArray(const QString &what) const
{
    if (m_type != Type::Array)
        throwTypeError(what, QStringLiteral("a list"), m_type);
    return m_values;
}

const UpdateJsonValue &UpdateJsonValue::toObject(const QString &what) const
{
    if (m_type != Type::Object)
        throwTypeError(what, QStringLiteral("an object"), m_type);
    return *this;
}

// Linear scan that gives the first match, or -1. If appendMember added a key twice, the later
// value is not found by key.
int UpdateJsonValue::indexOf(const QString &key) const
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return int(i);
    }
    return -1;
}

bool UpdateJsonValue::contains(const QString &key) const
{
    return indexOf(key) >= 0;
}

UpdateJsonValue UpdateJsonValue::member(const QString &key) const
{
    const int index = indexOf(key);
    // A missing key and a stored null look the same here; contains tells them apart.
    return index < 0 ? UpdateJsonValue() : m_values[size_t(index)];
}

UpdateJsonValue &UpdateJsonValue::insert(const QString &key, UpdateJsonValue value)
{
    const int index = indexOf(key);
    if (index >= 0) {
        // The key keeps its place: setting "a" again in an object with a, b leaves a first.
        m_values[size_t(index)] = std::move(value);
    } else {
        m_keys.push_back(key);
        m_values.push_back(std::move(value));
    }
    return *this;
}

UpdateJsonValue &UpdateJsonValue::appendMember(QString key, UpdateJsonValue value)
{
    m_keys.push_back(std::move(key));
    m_values.push_back(std::move(value));
    return *this;
}

UpdateJsonValue &UpdateJsonValue::append(UpdateJsonValue element)
{
    // Leaves m_keys alone, so this is for arrays; on an object the two lists would no longer line
    // up.
    m_values.push_back(std::move(element));
    return *this;
}

QString UpdateJsonValue::textForm() const
{
    switch (m_type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer:
        return QString::number(m_integer);
    case Type::Fraction:
    case Type::Text:
        return m_text;
    case Type::Array:
    case Type::Object:
        return CanonicalJson::encode(*this);
    }
    return {};
}

bool UpdateJsonValue::operator==(const UpdateJsonValue &other) const
{
    // The tag is compared first, so the integer 1 and the fraction 1.0 differ.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
        return m_bool == other.m_bool;
    case Type::Integer:
        return m_integer == other.m_integer;
    case Type::Fraction:
        return m_fraction == other.m_fraction;
    case Type::Text:
        return m_text == other.m_text;
    case Type::Array:
        return m_values == other.m_values;
    case Type::Object:
        // Member order counts: objects with the same members in another order are unequal.
        return m_keys == other.m_keys && m_values == other.m_values;
    }
    return false;
}

QString UpdateJsonValue::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return QStringLiteral("a boolean");
    case Type::Integer:
        return QStringLiteral("an integer");
    case Type::Fraction:
        return QStringLiteral("a fraction");
    case Type::Text:
        return QStringLiteral("a string");
    case Type::Array:
        return QStringLiteral("a list");
    case Type::Object:
        return QStringLiteral("an object");
    }
    return {};
}
