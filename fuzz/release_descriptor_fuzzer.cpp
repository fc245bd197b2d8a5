// The release descriptor ("release.json") as the update check reads it: the
// downloaded bytes through the strict reader, the descriptor's rules, its
// signed bytes and the artifact address check. A descriptor that reads writes
// a form that reads back to the same form; a refused one is refused with an
// updater failure or a TypeError naming the member.

#include "core/failures.h"
#include "fuzz_check.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"
#include "updater/core/release/release_descriptor.h"

namespace {

QString writtenForm(const ReleaseDescriptor &descriptor)
{
    return CanonicalJson::encode(descriptor.toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReleaseDescriptor descriptor;
    try {
        descriptor = ReleaseDescriptor::fromJson(UpdateJsonReader::parse(FuzzCheck::bytesOf(data, size)));
    } catch (const UpdateError &) {
        return 0;
    } catch (const TypeError &) {
        return 0;
    }
    const QString written = writtenForm(descriptor);
    const ReleaseDescriptor again = ReleaseDescriptor::fromJson(UpdateJsonReader::parse(written.toUtf8()));
    FuzzCheck::require(writtenForm(again) == written, "a written descriptor reads back to the same form",
                       written + QStringLiteral("\nbecame\n") + writtenForm(again));
    FuzzCheck::require(again.minimumOS == descriptor.minimumOS,
                       "a written descriptor keeps its minimum systems", written);
    FuzzCheck::require(again.canonicalSignatureBytes() == descriptor.canonicalSignatureBytes(),
                       "a written descriptor keeps its signed bytes", written);
    descriptor.minimumOSForPlatform();
    try {
        verifyArtifactUrl(descriptor.artifact.url);
    } catch (const UpdateError &) {
    }
    return 0;
}
