/*
 * Stores a callable instead of a moment, so now() asks the source afresh.
 */
#include "cache/repository_clock.h"

RepositoryClock::RepositoryClock()
    : m_source(&Moment::now)
{
}

RepositoryClock::RepositoryClock(Source source)
    : m_source(std::move(source))
{
}
