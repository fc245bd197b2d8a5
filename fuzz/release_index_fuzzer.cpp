// The release index ("app-archive.json") as the update check reads it: the
// downloaded bytes through the strict reader into the index, its signed bytes
// and the choice of the newest item. An index that reads writes a form that
// reads back to the same form; a refused one is refused with an updater
// failure or a TypeError naming the member.

#include "core/failures.h"
#include "fuzz_check.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/core/release/release_index.h"

namespace {

QString writtenForm(const ReleaseIndex &index)
{
    return CanonicalJson::encode(index.toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReleaseIndex index;
    try {
        index = ReleaseIndex::fromJson(UpdateJsonReader::parse(FuzzCheck::bytesOf(data, size)));
    } catch (const UpdateError &) {
        return 0;
    } catch (const TypeError &) {
        return 0;
    }
    const QString written = writtenForm(index);
    const ReleaseIndex again = ReleaseIndex::fromJson(UpdateJsonReader::parse(written.toUtf8()));
    FuzzCheck::require(writtenForm(again) == written, "a written index reads back to the same form",
                       written + QStringLiteral("\nbecame\n") + writtenForm(again));
    FuzzCheck::require(again.canonicalSignatureBytes() == index.canonicalSignatureBytes(),
                       "a written index keeps its signed bytes", written);
    try {
        selectReleaseIndexItem(DesktopVersionInfo::fromParts(QStringLiteral("1.0.0"), QStringLiteral("1")),
                               index);
    } catch (const UpdateError &) {
    }
    return 0;
}
