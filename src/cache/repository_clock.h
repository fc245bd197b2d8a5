#pragma once

#include "core/moment.h"

#include <functional>

// Where a repository reads "now" from. Freshness rules compare this clock with
// the rows' stamps, so tests hand in a clock they can set instead of sleeping.
class RepositoryClock {
public:
    using Source = std::function<Moment()>;

    // The local wall clock.
    RepositoryClock();
    explicit RepositoryClock(Source source);

    Moment now() const { return m_source(); }

private:
    Source m_source;
};
