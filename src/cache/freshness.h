#pragma once

#include "core/moment.h"

// The freshness rules of cached rows. The elapsed time from a row's stamp to
// now is counted in whole units with the fraction dropped (toward zero), so a
// stamp in the future always counts as fresh.
namespace Freshness {

// Users and friendships: fresh while fewer than `hours` whole hours have passed.
bool withinWholeHours(const Moment &stamp, const Moment &now, qint64 hours);
// A single match: fresh while at most `minutes` whole minutes have passed.
bool atMostWholeMinutes(const Moment &stamp, const Moment &now, qint64 minutes);

} // namespace Freshness
