// The strict JSON helpers: a text that is no JSON object is refused with
// TypeError; for every member of one that is, each reader accepts exactly the
// values of its JSON type and refuses the others with TypeError, the optional
// readers read a missing or null member as none, and the object writes a text
// that reads back equal, integers and fractions kept apart.

#include "core/failures.h"
#include "core/strict_json.h"
#include "fuzz_check.h"

#include <QJsonDocument>

#include <algorithm>

using namespace StrictJson;

namespace {

// Whether `read` accepts the value; a refusal must be a TypeError.
template <typename Read> bool accepts(Read read)
{
    try {
        read();
        return true;
    } catch (const TypeError &) {
        return false;
    }
}

bool isStringList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty list passes, as all_of holds for no items: [] counts as a list of texts, ["a", 1]
    // does not.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return item.isString(); });
}

void checkRequired(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Compares both ways, so a reader that takes too much fails just like one that refuses too
    // much; the key is printed as the detail.
    const auto agrees = [&key](bool accepted, bool expected, const char *reader) {
        FuzzCheck::require(accepted == expected, reader, key);
    };
    agrees(accepts([&] { requireString(object, key); }), value.isString(), "requireString reads texts only");
    agrees(accepts([&] { requireBool(object, key); }), value.isBool(), "requireBool reads booleans only");
    agrees(accepts([&] { requireNumber(object, key); }), value.isDouble(),
           "requireNumber reads numbers only");
    agrees(accepts([&] { requireObject(object, key); }), value.isObject(),
           "requireObject reads objects only");
    agrees(accepts([&] { requireArray(object, key); }), value.isArray(), "requireArray reads lists only");
    agrees(accepts([&] { requireStringList(object, key); }), isStringList(value),
           "requireStringList reads lists of texts only");
    // A text that Moment cannot parse must be refused with TypeError too, so being a string is not
    // enough here.
    agrees(accepts([&] { requireDate(object, key); }), value.isString() && Moment::parse(value.toString()),
           "requireDate reads date texts only");
    if (accepts([&] { requireInt(object, key); })) {
        // The kind is tested before the number because toInteger falls back to 0 for a fraction: a
        // reader that took 1.5 and returned 0 would otherwise agree with it.
        FuzzCheck::require(isInteger(value) && requireInt(object, key) == value.toInteger(),
                           "requireInt reads integers as they are", key);
    } else {
        FuzzCheck::require(!isInteger(value), "requireInt reads every integer", key);
    }
}

void checkOptional(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Looking up a missing key gives an undefined value, so a missing member and an explicit null
    // are one case here.
    const bool absent = value.isUndefined() || value.isNull();
    // True only when the reader returns normally and has no value. A refusal leaves it false, so a
    // present member may be read or refused but must not come back as none. For the text "a",
    // optionalInt throws TypeError, giving false, which matches absent being false; for null it
    // must return none, giving true.
    const auto none = [&](auto read) {
        bool isNone = false;
        const bool accepted = accepts([&] { isNone = !read().has_value(); });
        return accepted && isNone;
    };
    FuzzCheck::require(none([&] { return optionalString(object, key); }) == absent,
                       "optionalString: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalInt(object, key); }) == absent,
                       "optionalInt: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalBool(object, key); }) == absent,
                       "optionalBool: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalDate(object, key); }) == absent,
                       "optionalDate: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalObject(object, key); }) == absent,
                       "optionalObject: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalArray(object, key); }) == absent,
                       "optionalArray: none iff absent", key);
    FuzzCheck::require(none([&] { return optionalStringList(object, key); }) == absent,
                       "optionalStringList: none iff absent", key);
}

// Same value and, for numbers, the same integer-or-fraction reading.
bool sameReading(const QJsonValue &a, const QJsonValue &b)
{
    // This settles sizes, keys and values at every depth, so the loops below can walk one side
    // only and look for differences in number kind.
    if (a != b || a.type() != b.type())
        return false;
    // Numbers compare by value, so equality alone would let an integer that came back as a
    // fraction pass.
    if (a.isDouble())
        return isInteger(a) == isInteger(b);
    if (a.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameReading(x.at(i), y.at(i)))
                return false;
        }
    }
    if (a.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        for (auto it = x.begin(); it != x.end(); ++it) {
            if (!sameReading(it.value(), y.value(it.key())))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QJsonObject object;
    try {
        // Only this first parse may refuse. The same call on the written text further down is
        // outside the try, so a TypeError there escapes as a failure.
        object = parseObject(FuzzCheck::bytesOf(data, size));
    } catch (const TypeError &) {
        return 0;
    }
    for (const QString &key : object.keys()) {
        checkRequired(object, key);
        checkOptional(object, key);
    }
    // The loop visits only keys the object has, so this call covers the missing member. An input
    // that does contain this key does no harm, because checkOptional works out absence from the
    // value it looks up.
    checkOptional(object, QStringLiteral("\x01missing"));
    const QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Compact);
    FuzzCheck::require(sameReading(parseObject(written), object),
                       "an object writes a text that reads back equal", QString::fromUtf8(written));
    return 0;
}
