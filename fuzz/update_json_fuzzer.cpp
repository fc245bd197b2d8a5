// The updater's strict JSON reader and its canonical writer. A text that
// reads gives a value whose compact text reads back equal, and whose sorted
// canonical bytes read back as the sorted value, itself a fixed point of
// sorting. A refused text is refused with the updater's format error.

#include "fuzz_check.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    UpdateJsonValue value;
    try {
        value = UpdateJsonReader::parse(FuzzCheck::bytesOf(data, size));
    } catch (const UpdateFormatError &) {
        return 0;
    }
    const QString compact = CanonicalJson::encode(value);
    FuzzCheck::require(UpdateJsonReader::parse(compact.toUtf8()) == value,
                       "a value's compact text reads back equal", compact);
    const UpdateJsonValue sorted = CanonicalJson::sortJsonValue(value);
    const QByteArray canonical = CanonicalJson::bytes(value);
    FuzzCheck::require(UpdateJsonReader::parse(canonical) == sorted,
                       "the canonical bytes read back as the sorted value", QString::fromUtf8(canonical));
    FuzzCheck::require(CanonicalJson::bytes(sorted) == canonical, "sorting a sorted value changes nothing",
                       QString::fromUtf8(canonical));
    return 0;
}
