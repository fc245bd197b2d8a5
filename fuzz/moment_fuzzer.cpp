// The ISO-8601 reader and writer of Moment: any text either reads or gives
// none, and every moment, read or built from a count, writes a text that
// reads back as the same moment. A local moment is compared by its written
// text: a wall-clock time that the time zone shows twice reads back as its
// first occurrence, which writes the same text.

#include "core/moment.h"
#include "fuzz_check.h"

#include <cstring>

namespace {

void checkWrittenReadsBack(const Moment &moment)
{
    const QString written = moment.toIsoString();
    const std::optional<Moment> back = Moment::parse(written);
    FuzzCheck::require(back.has_value(), "a written moment reads back", written);
    FuzzCheck::require(back->isUtc() == moment.isUtc(), "a written moment keeps its UTC flag", written);
    if (moment.isUtc())
        FuzzCheck::require(*back == moment, "a written UTC moment reads back equal", written);
    else
        FuzzCheck::require(back->toIsoString() == written,
                           "a written local moment reads back to the same text",
                           written + QStringLiteral(" became ") + back->toIsoString());
    const std::optional<Moment> printed = Moment::parse(moment.toString());
    FuzzCheck::require(printed && printed->toIsoString() == written,
                       "the printed form reads as the written one", moment.toString());
    const __int128 micros = moment.microsecondsSinceEpoch();
    const __int128 millis = moment.millisecondsSinceEpoch();
    const __int128 seconds = moment.secondsSinceEpoch();
    FuzzCheck::require(millis * 1000 <= micros && micros < (millis + 1) * 1000 &&
                           seconds * 1000000 <= micros && micros < (seconds + 1) * 1000000,
                       "whole seconds and milliseconds round toward minus infinity", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzCheck::bytesOf(data, size));
    if (const std::optional<Moment> read = Moment::parse(text))
        checkWrittenReadsBack(*read);
    if (size >= 9) {
        qint64 micros = 0;
        std::memcpy(&micros, data, sizeof micros);
        checkWrittenReadsBack(Moment::fromMicrosecondsSinceEpoch(micros, (data[8] & 1) != 0));
    }
    return 0;
}
